#pragma once
// One HTTP request and its answer, as a room on a WebDAV server needs them:
// the room's protocol is written once over this, and each build brings the
// way it reaches the network (a library on the desktop, the page's own
// requests in the browser).
#include <chrono>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace vm {

struct HttpRequest {
  std::string method;
  std::string url;
  std::vector<std::string> headers;  // "Name: value"
  // The body: `bodySize` bytes, given by `readBody` from an offset (the
  // count given, or -1 when they cannot be read). No body when not set.
  uint64_t bodySize = 0;
  std::function<long(uint64_t offset, char* buf, size_t n)> readBody;
  // Takes the body of the final answer (of status `status`), piece by
  // piece; false gives the exchange up. The body is dropped when not set.
  std::function<bool(long status, const char* data, size_t n)> takeBody;
  // An answer's body longer than this is refused: at its header when that
  // gives the length, else as it arrives (0: no bound).
  uint64_t bodyLimit = 0;
  // The whole exchange, from the connection to the answer's last byte, is
  // given up after this long (0: the transport's own bound).
  std::chrono::milliseconds deadline{0};
  // Asked as often as the transport's tick comes while the exchange goes on
  // (see HttpTransport::whileWaiting): true gives it up (kStopped). Not set:
  // the exchange runs to its answer or its deadline.
  std::function<bool()> giveUp;
};

// Why an exchange was not answered, as far as the transport can tell.
enum class HttpFailure {
  kNone,
  kNoConnection,  // the server could not be reached at all
  kTimedOut,      // no whole answer within the deadline
  kCertificate,   // the server's certificate is not trusted
  kTooLarge,      // the answer's body is over the request's bodyLimit
  kStopped,       // the program's end or the request's giveUp stopped it
  kOther,
};

struct HttpAnswer {
  bool reached = false;   // a connection to the server was made
  bool answered = false;  // a whole answer came back
  long status = 0;
  std::string error;  // what went wrong on the way, when not answered
  HttpFailure failure = HttpFailure::kNone;
  bool credentialsSent = false;  // the request carried a user name and password
  // The server wanted a password that was not sent: it would have gone over
  // plain http to another machine.
  bool credentialsWithheld = false;
  // The room is on a port of its machine other than its scheme's own, and
  // no ~/.netrc entry was looked up for it (the player did not name it).
  bool netrcWithheld = false;
  // The final answer's headers, names in lower case, values trimmed.
  std::vector<std::pair<std::string, std::string>> headers;

  // The value of header `name` (lower case); empty when there is none.
  std::string header(std::string_view name) const {
    for (const auto& h : headers)
      if (h.first == name) return h.second;
    return {};
  }
};

class HttpTransport {
 public:
  virtual ~HttpTransport() = default;
  // Sends `request` and waits for its answer, for a bounded time.
  virtual HttpAnswer exchange(const HttpRequest& request) = 0;
  // Waits `time` without using the processor (the browser's turn goes on).
  virtual void pause(std::chrono::microseconds time) = 0;
  // While an exchange or a pause goes on, `tick` is called every few
  // milliseconds on the calling thread (the window is redrawn, a close is
  // noticed); false from it stops the exchange. A transport whose waits
  // hand the turn on by themselves (the browser's) need not call it.
  virtual void whileWaiting(std::function<bool()> tick) { (void)tick; }
  // The time that the room's operations are measured on: the machine's
  // steady clock, unless the transport keeps one of its own (a test's).
  virtual std::chrono::steady_clock::time_point now() { return std::chrono::steady_clock::now(); }
};

}  // namespace vm
