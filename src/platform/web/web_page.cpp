/*
 * Turns the page's queued requests into PageRequest values, and hands outcomes and notices back in
 * the plain C types of the bridge.
 */
#include "platform/web/web_page.h"

#include <cstdlib>

#include "platform/web/web_bridge.h"

namespace vm {

PageRequest takePageRequest() {
  // Runs until a known kind comes or the queue is empty (0): any other kind, such as -1, is
  // answered "failed" here and the next is taken, so no caller has to end it.
  for (;;) {
    char* data = nullptr;
    size_t size = 0;
    const int kind = vm_page_take_request(&data, &size);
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
    answerPageRequest("failed", 0, 0, "the page asked for something unknown");
  }
}

void answerPageRequest(const char* outcome, uint64_t count, uint64_t other, const std::string& why,
                       const std::string& bytes) {
  vm_page_answer_request(outcome, static_cast<double>(count), static_cast<double>(other),
                         why.c_str(), bytes.empty() ? nullptr : bytes.data(), bytes.size());
}

void tellPageSurvey(bool underWay) {
  vm_page_survey(underWay ? 1 : 0);
}

void tellPageFailure(const std::string& line) {
  vm_page_failure(line.c_str());
}

}  // namespace vm
