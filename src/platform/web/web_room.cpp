#include "platform/web/web_room.h"

#include <emscripten.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "platform/http_exchange.h"
#include "platform/messages.h"
#include "platform/web/web_bridge.h"
#include "platform/webdav_room.h"

namespace {

// The page's fetch() keeps its last answer until vm_page_room_done: its
// headers and error are read as texts, its body in pieces.
std::string answerText(int which) {
  std::string text(256, '\0');
  int n = vm_page_room_text(which, text.data(), static_cast<int>(text.size()));
  if (n > static_cast<int>(text.size())) {
    text.assign(static_cast<size_t>(n), '\0');
    n = vm_page_room_text(which, text.data(), n);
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
        if (got <= 0) {
          a.error = vm::message("the request's body could not be read");
          return a;
        }
        at += static_cast<uint64_t>(got);
      }
    }
    double answerSize = 0;
    // The page cannot ask giveUp while the request goes on: a key is what
    // gives such a request up, and the page sees the key itself. The
    // request's deadline (what is left of the operation that the player
    // waits for) the page keeps itself: -1 says it ran out, -2 that a key
    // gave it up, 0 that the server was not reached.
    const int status =
        vm_page_room_fetch(q.method.c_str(), q.url.c_str(), headers.c_str(), body.data(),
                           static_cast<double>(body.size()), q.readBody ? 1 : 0, q.giveUp ? 1 : 0,
                           static_cast<double>(q.deadline.count()), &answerSize);
    // The browser does not say whether a request that failed reached the
    // server: it may have been stored.
    a.reached = true;
    if (status <= 0) {
      a.error = answerText(1);
      a.failure = status == -1   ? vm::HttpFailure::kTimedOut
                  : status == -2 ? vm::HttpFailure::kStopped
                                 : vm::HttpFailure::kNoConnection;
      vm_page_room_done();
      return a;
    }
    a.status = status;
    const std::string text = answerText(0);
    for (size_t at = 0; at < text.size();) {
      size_t end = text.find('\n', at);
      if (end == std::string::npos) end = text.size();
      const std::string line = text.substr(at, end - at);
      at = end + 1;
      const size_t colon = line.find(':');
      if (colon == std::string::npos) continue;
      size_t v = colon + 1;
      while (v < line.size() && line[v] == ' ') ++v;
      a.headers.emplace_back(line.substr(0, colon), line.substr(v));
    }
    a.answered = true;
    const auto size = static_cast<uint64_t>(answerSize);
    if (q.takeBody) {
      std::vector<char> piece(65536);
      for (uint64_t at = 0; at < size;) {
        const uint64_t n = std::min<uint64_t>(piece.size(), size - at);
        vm_page_room_body(reinterpret_cast<uint8_t*>(piece.data()), static_cast<double>(at),
                          static_cast<double>(n));
        if (!q.takeBody(a.status, piece.data(), static_cast<size_t>(n))) {
          a.answered = false;
          a.error = vm::message("the answer's body could not be kept");
          break;
        }
        at += n;
      }
    }
    vm_page_room_done();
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
  // The page's temporary files are its memory: a room's bytes are not
  // kept twice.
  WebDavBounds bounds;
  bounds.keepSpareFile = false;
  return makeWebDavRoom(address, answerFile, std::make_unique<FetchTransport>(), error, bounds);
}

void tellPageRoomLost(uint64_t seen, uint64_t now, const std::string& line) {
  vm_page_room_lost(static_cast<double>(seen), static_cast<double>(now), line.c_str());
}

void tellPageRoomWaiting(size_t waiting, bool full, const std::string& why) {
  vm_page_room_waiting(static_cast<double>(waiting), full ? 1 : 0, why.c_str());
}

}  // namespace vm
