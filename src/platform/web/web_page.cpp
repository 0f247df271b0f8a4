/*
 * Passes the page's queued requests to the program and the program's answers back, through fields
 * of the JavaScript Module object. takePageRequest shifts a request off Module.vmRequests and
 * parks it in Module.vmServing, and answerPageRequest settles the parked one by calling its done
 * callback. There is one such slot, so a request must be answered before the next is taken, or its
 * callback is lost. The check result and the survey flag are plain values left for the page to
 * read.
 */
#include "platform/web/web_page.h"

#include <emscripten.h>

#include <cstdlib>

namespace {

// The kind of the oldest queued request (0 for none), its bytes copied to
// memory of the program's own that the caller frees.
EM_JS(int, vm_page_take, (char** data, size_t* size), {
  const queue = Module.vmRequests;
  if (!queue || queue.length == 0) return 0;
  const r = queue.shift();
  Module.vmServing = r;
  HEAPU32[data >> 2] = 0;
  HEAPU32[size >> 2] = 0;
  if (r.bytes && r.bytes.length > 0) {
    const at = _malloc(r.bytes.length);
    if (!at) {
      // Emptying the slot first makes the second answer, which takePageRequest gives for the -1
      // below, find nothing to settle: done runs once.
      Module.vmServing = null;
      r.done({outcome : "failed", count : 0, other : 0, why : "out of memory", bytes : null});
      return -1;
    }
    HEAPU8.set(r.bytes, at);
    // HEAPU32 is indexed in 4-byte words, so address 1024 is index 256.
    HEAPU32[data >> 2] = at;
    HEAPU32[size >> 2] = r.bytes.length;
  }
  r.bytes = null;
  return r.kind == "download" ? 1 : r.kind == "replace" ? 2 : r.kind == "add" ? 3 : -1;
});

EM_JS(void, vm_page_answer,
      (const char* outcome, double count, double other, const char* why, const char* bytes,
       size_t size),
      {
        const r = Module.vmServing;
        Module.vmServing = null;
        if (!r) return;
        r.done({
          outcome : UTF8ToString(outcome),
          count : count,
          other : other,
          why : UTF8ToString(why),
          bytes : bytes ? HEAPU8.slice(bytes, bytes + size) : null
        });
      });

EM_JS(void, vm_page_checked, (const char* fault, double records, double line),
      { Module.vmChecked = {fault : UTF8ToString(fault), records : records, line : line}; });

EM_JS(void, vm_page_survey, (int underWay), { Module.vmSurveyUnderWay = underWay != 0; });

}  // namespace

namespace vm {

PageRequest takePageRequest() {
  for (;;) {
    char* data = nullptr;
    size_t size = 0;
    const int kind = vm_page_take(&data, &size);
    if (kind == 0) return {};
    PageRequest r;
    if (data) {
      r.bytes.assign(data, size);
      std::free(data);
    }
    if (kind == 1) r.kind = PageRequest::Kind::kDownload;
    if (kind == 2) r.kind = PageRequest::Kind::kReplace;
    if (kind == 3) r.kind = PageRequest::Kind::kAdd;
    if (r.kind != PageRequest::Kind::kNone) return r;
    // Settled here, before the next turn of the loop puts another request in the slot.
    answerPageRequest("failed", 0, 0, "the page asked for something unknown");
  }
}

void answerPageRequest(const char* outcome, uint64_t count, uint64_t other, const std::string& why,
                       const std::string& bytes) {
  // Empty bytes go as a null pointer, so the page receives null, not an array of length 0.
  vm_page_answer(outcome, static_cast<double>(count), static_cast<double>(other), why.c_str(),
                 bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void answerPageCheck(const char* fault, uint64_t records, uint64_t line) {
  vm_page_checked(fault, static_cast<double>(records), static_cast<double>(line));
}

void tellPageSurvey(bool underWay) {
  vm_page_survey(underWay ? 1 : 0);
}

}  // namespace vm
