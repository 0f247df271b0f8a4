/*
 * Carries the room's HTTP requests through the browser's fetch() and hands the answers back as an
 * HttpAnswer. FetchTransport::exchange gathers the headers and the whole body, waits in
 * vm_room_fetch, then copies status, headers and body out of Module.vmRoomAnswer and drops it.
 * That slot holds one answer, so exchanges must not overlap, and the small readers are valid only
 * between a fetch and the drop.
 */
#include "platform/web/web_room.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/http_exchange.h"
#include "platform/webdav_room.h"

namespace {

// One request through fetch(), its answer kept in Module.vmRoomAnswer for
// the calls below. The browser's own cache stays out of it: the room's
// copy is revalidated by the program, and a 304 must come back as one.
// 1 when an answer came, 0 when none did (within kRoomFetchMs).
EM_ASYNC_JS(int, vm_room_fetch,
            (const char* method, const char* url, const char* headers, const uint8_t* body,
             double bodySize, int hasBody),
            {
              const kRoomFetchMs = 30000;
              const init = {
                method : UTF8ToString(method),
                headers : {},
                cache : "no-store",
                credentials : "same-origin"
              };
              for (const line of UTF8ToString(headers).split("\n")) {
                const colon = line.indexOf(":");
                // The text ends with a newline, so the last piece is empty; the test passes over
                // it, as it does a line without a name.
                if (colon > 0)
                  init.headers[line.slice(0, colon).trim()] = line.slice(colon + 1).trim();
              }
              if (hasBody) init.body = HEAPU8.slice(body, body + bodySize);
              const abort = new AbortController();
              init.signal = abort.signal;
              const timer = setTimeout(
                  function() { abort.abort(); }, kRoomFetchMs);
              try {
                // fetch() rejects only when no answer comes: a 404 or 423 is an answer like any
                // other and returns 1.
                const r = await fetch(UTF8ToString(url), init);
                // The body is read before the timer is cleared, so the time limit covers the whole
                // download and not just the headers.
                const bytes = new Uint8Array(await r.arrayBuffer());
                let text = "";
                r.headers.forEach(function(value, name) { text += name + ": " + value + "\n"; });
                Module.vmRoomAnswer = {status : r.status, headers : text, body : bytes, error : ""};
                return 1;
              } catch (e) {
                // The same shape as a real answer, so the readers below work after a failure too.
                Module.vmRoomAnswer =
                    {status : 0, headers : "", body : new Uint8Array(0), error : String(e)};
                return 0;
              } finally {
                clearTimeout(timer);
              }
            });

EM_JS(int, vm_room_status, (), { return Module.vmRoomAnswer.status; });
EM_JS(double, vm_room_body_size, (), { return Module.vmRoomAnswer.body.length; });
EM_JS(void, vm_room_body_copy, (uint8_t * to, double offset, double n),
      { HEAPU8.set(Module.vmRoomAnswer.body.subarray(offset, offset + n), to); });
// which: 0 the headers ("name: value" lines), 1 the error. The bytes it
// needs, with the closing zero; written only when they fit in `cap`.
EM_JS(int, vm_room_text, (int which, char* out, int cap), {
  const a = Module.vmRoomAnswer;
  const text = which == 0 ? a.headers : a.error;
  const n = lengthBytesUTF8(text) + 1;
  if (n <= cap) stringToUTF8(text, out, cap);
  return n;
});
EM_JS(void, vm_room_drop, (), { Module.vmRoomAnswer = null; });

EM_JS(void, vm_room_waiting, (double waiting, const char* why), {
  if (Module.onRoomWaiting) Module.onRoomWaiting(waiting, UTF8ToString(why));
});

// A text that needs 300 bytes with its zero leaves the first buffer of 256 unwritten; the second
// call gets 300, and the result is cut to 299 characters.
std::string answerText(int which) {
  std::string text(256, '\0');
  int n = vm_room_text(which, text.data(), static_cast<int>(text.size()));
  if (n > static_cast<int>(text.size())) {
    text.assign(static_cast<size_t>(n), '\0');
    n = vm_room_text(which, text.data(), n);
  }
  text.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
  return text;
}

class FetchTransport final : public vm::HttpTransport {
 public:
  vm::HttpAnswer exchange(const vm::HttpRequest& q) override {
    vm::HttpAnswer a;
    std::string headers;
    for (const std::string& h : q.headers) headers += h + "\n";
    // The page's requests take their body whole.
    std::vector<uint8_t> body;
    if (q.readBody) {
      body.resize(static_cast<size_t>(q.bodySize));
      for (uint64_t at = 0; at < body.size();) {
        const long got = q.readBody(at, reinterpret_cast<char*>(body.data() + at),
                                    static_cast<size_t>(body.size() - at));
        // The size was promised in bodySize, so an early end is as much a failure as an error.
        // Nothing has been sent at this point.
        if (got <= 0) {
          a.error = "the request's body could not be read";
          return a;
        }
        at += static_cast<uint64_t>(got);
      }
    }
    // Whether there is a body is told apart from its size: an empty file is still sent, as a body
    // of zero bytes.
    const int came = vm_room_fetch(q.method.c_str(), q.url.c_str(), headers.c_str(), body.data(),
                                   static_cast<double>(body.size()), q.readBody ? 1 : 0);
    // The browser does not say whether a request that failed reached the
    // server: it may have been stored.
    a.reached = true;
    if (!came) {
      // Read before the drop, which sets the slot to null.
      a.error = answerText(1);
      vm_room_drop();
      return a;
    }
    a.status = vm_room_status();
    const std::string text = answerText(0);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      // Only the first colon divides, so a value may hold others. In "etag: 5f" the colon is at 4,
      // the blank at 5 is skipped and the value starts at 6. fetch() gives the names in lower
      // case.
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      a.headers.emplace_back(line.substr(0, colon), line.substr(v));
    }
    // Taken back below if the receiver refuses a piece; the status and headers stay filled in
    // either way.
    a.answered = true;
    const auto size = static_cast<uint64_t>(vm_room_body_size());
    if (q.takeBody) {
      // The body crosses in pieces of at most 64 KiB: 150000 bytes go as 65536, 65536 and 18928.
      std::vector<char> piece(65536);
      for (uint64_t at = 0; at < size;) {
        const uint64_t n = std::min<uint64_t>(piece.size(), size - at);
        vm_room_body_copy(reinterpret_cast<uint8_t*>(piece.data()), static_cast<double>(at),
                          static_cast<double>(n));
        // The receiver gets the status with each piece, so it can accept and ignore the body of an
        // error page instead of storing it as the file.
        if (!q.takeBody(a.status, piece.data(), static_cast<size_t>(n))) {
          a.answered = false;
          a.error = "the answer's body could not be kept";
          break;
        }
        at += n;
      }
    }
    vm_room_drop();
    return a;
  }

  // The browser's timers count whole milliseconds.
  void pause(std::chrono::microseconds time) override {
    // Rounded up, so that a short rest does not become none: 1 microsecond gives 1 ms, 1500 give 2
    // ms. The sleep also lets the browser run meanwhile.
    emscripten_sleep(static_cast<unsigned>((time.count() + 999) / 1000));
  }
};

}  // namespace

namespace vm {

std::unique_ptr<RoomFileSystem> makeWebRoom(const std::string& address,
                                            const std::string& answerFile, std::string& error) {
  return makeWebDavRoom(address, answerFile, std::make_unique<FetchTransport>(), error);
}

void tellPageRoomWaiting(size_t waiting, const std::string& why) {
  vm_room_waiting(static_cast<double>(waiting), why.c_str());
}

}  // namespace vm
