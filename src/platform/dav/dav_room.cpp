#include "platform/dav/dav_room.h"

#include <curl/curl.h>
#include <termios.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <mutex>
#include <string_view>
#include <thread>
#include <vector>

#include "platform/messages.h"
#include "platform/room_address.h"
#include "platform/webdav_room.h"

namespace vm {

namespace {

// What one request hands to the callbacks.
struct Exchange {
  const HttpRequest* request;
  HttpAnswer* answer;
  uint64_t uploaded = 0;
  std::atomic<bool> stop{false};  // the program ends: give the transfer up
  bool credentialsSent = false;
};

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  // libcurl passes one header line without a terminating zero, so the length must come from size *
  // count.
  const std::string line(data, size * count);
  // Each answer (a 100 Continue, a 401 before the one with credentials)
  // starts afresh.
  if (line.rfind("HTTP/", 0) == 0) {
    const size_t sp = line.find(' ');
    // In "HTTP/1.1 207 Multi-Status" the first space is at 8; atol starts at 9 and stops at the
    // next space, giving 207.
    x.answer->status = sp == std::string::npos ? 0 : std::atol(line.c_str() + sp + 1);
    x.answer->headers.clear();
    return size * count;
  }
  const size_t colon = line.find(':');
  // The blank line that ends the headers lands here too. It must still count as taken, because a
  // smaller return value makes libcurl abort the transfer.
  if (colon == std::string::npos || colon == 0) return size * count;
  std::string name = line.substr(0, colon);
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  x.answer->headers.emplace_back(std::move(name), trimmed(line.substr(colon + 1)));
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const size_t n = size * count;
  // The status line has already been parsed, so takeBody can tell an error page from the file.
  // Returning 0 for a non-empty block ends the transfer with a write error, which exchange reports
  // as reached but not answered.
  if (x.request->takeBody && !x.request->takeBody(x.answer->status, data, n)) return 0;
  return n;
}

size_t onUpload(char* buf, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const long got = x.request->readBody(x.uploaded, buf, size * count);
  if (got < 0) return CURL_READFUNC_ABORT;
  x.uploaded += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

// libcurl rewinds through this when it must send a body again, for instance after a 401; without
// it such a PUT would fail.
int onSeek(void* user, curl_off_t offset, int origin) {
  auto& x = *static_cast<Exchange*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  x.uploaded = static_cast<uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// The request's own headers, as they leave: whether a password went with
// them (from ~/.netrc or asked), so that a 401 can tell "refused" from
// "wanted".
int onDebug(CURL*, curl_infotype type, char* data, size_t size, void* user) {
  if (type != CURLINFO_HEADER_OUT) return 0;
  auto& x = *static_cast<Exchange*>(user);
  const std::string_view head(data, size);
  for (size_t at = 0; at < head.size();) {
    size_t end = head.find('\n', at);
    if (end == std::string_view::npos) end = head.size();
    const std::string_view line = head.substr(at, end - at);
    constexpr std::string_view kAuth = "authorization:";
    if (line.size() >= kAuth.size()) {
      bool same = true;
      for (size_t i = 0; i < kAuth.size() && same; ++i)
        same = std::tolower(static_cast<unsigned char>(line[i])) == kAuth[i];
      if (same) x.credentialsSent = true;
    }
    at = end + 1;
  }
  return 0;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
  return static_cast<Exchange*>(user)->stop.load() ? 1 : 0;
}

HttpFailure failureOf(CURLcode code) {
  switch (code) {
    case CURLE_COULDNT_CONNECT:
    case CURLE_COULDNT_RESOLVE_HOST:
    case CURLE_COULDNT_RESOLVE_PROXY:
      return HttpFailure::kNoConnection;
    case CURLE_OPERATION_TIMEDOUT:
      return HttpFailure::kTimedOut;
    case CURLE_PEER_FAILED_VERIFICATION:
    case CURLE_SSL_CACERT_BADFILE:
    case CURLE_SSL_ISSUER_ERROR:
      return HttpFailure::kCertificate;
    case CURLE_FILESIZE_EXCEEDED:
      return HttpFailure::kTooLarge;
    case CURLE_ABORTED_BY_CALLBACK:
      return HttpFailure::kStopped;
    default:
      return HttpFailure::kOther;
  }
}

// Failures that leave no doubt: nothing reached the server.
bool neverReached(CURLcode code) {
  // Any code not listed, a timeout for example, counts as reached, since the server may already
  // have acted on the request.
  return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
         code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_SSL_CONNECT_ERROR ||
         code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_UNSUPPORTED_PROTOCOL ||
         code == CURLE_URL_MALFORMAT || code == CURLE_LOGIN_DENIED;
}

// The requests of a room through libcurl, on one connection that stays
// open between them; the user name and password from ~/.netrc, or asked
// once when the server wants them.
class CurlTransport final : public HttpTransport {
 public:
  CurlTransport(const DavRoomOptions& options, CURL* curl)
      : options_(options), shown_(withoutCredentials(options.address)), curl_(curl) {
    mayAuthenticate_ = credentialsMayGo(options.address, options.plainHttpPassword);
    caFile_ = options.caFile;
    if (caFile_.empty()) caFile_ = environment("CURL_CA_BUNDLE");
    if (caFile_.empty()) caFile_ = environment("SSL_CERT_FILE");
    if (options.caFile.empty()) caFolder_ = environment("SSL_CERT_DIR");
  }
  ~CurlTransport() override {
    if (multi_) curl_multi_cleanup(multi_);
    curl_easy_cleanup(curl_);
  }

  HttpAnswer exchange(const HttpRequest& q) override {
    HttpAnswer a;
    for (;;) {
      a = HttpAnswer();
      Exchange x{&q, &a};
      curl_easy_reset(curl_);
      curl_easy_setopt(curl_, CURLOPT_URL, q.url.c_str());
      curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
      // libcurl would take an entry for any port and scheme of the machine:
      // each request is asked about on its own, and no redirect is followed
      // to where the answer was not asked about.
      const bool netrc =
          mayAuthenticate_ && netrcServes(options_.address, q.url, options_.netrcPort);
      curl_easy_setopt(curl_, CURLOPT_FOLLOWLOCATION, 0L);
      curl_easy_setopt(curl_, CURLOPT_NETRC,
                       static_cast<long>(netrc ? CURL_NETRC_OPTIONAL : CURL_NETRC_IGNORED));
      if (!caFile_.empty()) curl_easy_setopt(curl_, CURLOPT_CAINFO, caFile_.c_str());
      if (!caFolder_.empty()) curl_easy_setopt(curl_, CURLOPT_CAPATH, caFolder_.c_str());
      curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      if (credentials_) {
        curl_easy_setopt(curl_, CURLOPT_USERNAME, credentials_->user.c_str());
        curl_easy_setopt(curl_, CURLOPT_PASSWORD, credentials_->password.c_str());
      }
      long connectMs = 10000;
      if (q.deadline.count() > 0) {
        curl_easy_setopt(curl_, CURLOPT_TIMEOUT_MS, static_cast<long>(q.deadline.count()));
        connectMs = std::min<long>(connectMs, static_cast<long>(q.deadline.count()));
      }
      curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT_MS, connectMs);
      curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, options_.stallSeconds);
      if (q.bodyLimit > 0)
        curl_easy_setopt(curl_, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(q.bodyLimit));
      curl_easy_setopt(curl_, CURLOPT_NOPROGRESS, 0L);
      curl_easy_setopt(curl_, CURLOPT_XFERINFOFUNCTION, onProgress);
      curl_easy_setopt(curl_, CURLOPT_XFERINFODATA, &x);
      curl_easy_setopt(curl_, CURLOPT_DEBUGFUNCTION, onDebug);
      curl_easy_setopt(curl_, CURLOPT_DEBUGDATA, &x);
      curl_easy_setopt(curl_, CURLOPT_VERBOSE, 1L);
      curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, onHeader);
      curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &x);
      curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, onBody);
      curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &x);
      std::vector<std::string> headers = q.headers;
      if (q.method == "HEAD") {
        curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
      } else if (q.method == "PUT") {
        curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl_, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(curl_, CURLOPT_READDATA, &x);
        curl_easy_setopt(curl_, CURLOPT_SEEKFUNCTION, onSeek);
        curl_easy_setopt(curl_, CURLOPT_SEEKDATA, &x);
        curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE, static_cast<curl_off_t>(q.bodySize));
        // The body follows at once: under the lock the server has no reason
        // to refuse it, and waiting for a "100 Continue" that a proxy may
        // never pass on would cost a second on every save.
        headers.push_back("Expect:");
      } else if (q.method != "GET") {
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, q.method.c_str());
        if (q.readBody) {
          body_.assign(static_cast<size_t>(q.bodySize), '\0');
          if (q.readBody(0, body_.data(), body_.size()) != static_cast<long>(body_.size())) {
            a.error = message("the request's body could not be read");
            return a;
          }
          curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body_.data());
          curl_easy_setopt(curl_, CURLOPT_POSTFIELDSIZE_LARGE,
                           static_cast<curl_off_t>(body_.size()));
        }
      }
      curl_slist* list = nullptr;
      for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
      curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
      const CURLcode code = perform(x);
      curl_slist_free_all(list);
      a.answered = code == CURLE_OK;
      a.reached = a.answered || !neverReached(code);
      if (!a.answered) {
        a.error = curl_easy_strerror(code);
        a.failure = failureOf(code);
      }
      if (a.answered) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &a.status);
      a.credentialsSent = x.credentialsSent;
      a.netrcWithheld = mayAuthenticate_ && !netrc;
      if (a.answered && a.status == 401 && !mayAuthenticate_) {
        a.credentialsWithheld = true;
        break;
      }
      // A password asked when ~/.netrc had none that the server took, and
      // asked again when the server refused it, up to kAsks times in all.
      if (a.answered && a.status == 401 && asked_ < kAsks && options_.ask) {
        ++asked_;
        credentials_ = options_.ask(shown_);
        if (credentials_) continue;
        asked_ = kAsks;
      }
      // Taken: the next refusal may ask again.
      if (a.answered && a.status != 401 && credentials_) asked_ = 0;
      break;
    }
    return a;
  }

  void pause(std::chrono::microseconds time) override {
    const auto end = std::chrono::steady_clock::now() + time;
    for (;;) {
      const auto now = std::chrono::steady_clock::now();
      if (now >= end) return;
      std::this_thread::sleep_for(std::min<std::chrono::steady_clock::duration>(end - now, kTick));
      if (tick_) tick_();
    }
  }

  void whileWaiting(std::function<bool()> tick) override { tick_ = std::move(tick); }

 private:
  // How often the caller's tick comes while a transfer goes on: often
  // enough for a window's frames.
  static constexpr auto kTick = std::chrono::milliseconds(10);

  // The transfer, on a thread of its own while the caller's thread ticks
  // (the window stays live) and asks whether to give it up; with neither,
  // on the caller's. A transfer given up ends at once, also while it waits
  // for a server that sends nothing: its thread sleeps where the caller's
  // can wake it.
  CURLcode perform(Exchange& x) {
    const std::function<bool()>& giveUp = x.request->giveUp;
    if (!tick_ && !giveUp) return curl_easy_perform(curl_);
    if (!multi_) multi_ = curl_multi_init();
    if (!multi_) return CURLE_OUT_OF_MEMORY;
    auto done = std::async(std::launch::async, [this, &x] { return transfer(x); });
    while (done.wait_for(kTick) != std::future_status::ready)
      if (!x.stop && ((tick_ && !tick_()) || (giveUp && giveUp()))) {
        x.stop = true;
        curl_multi_wakeup(multi_);
      }
    return done.get();
  }

  // The transfer through the multi handle, which keeps the connection for
  // the next one; CURLE_ABORTED_BY_CALLBACK once it was given up.
  CURLcode transfer(Exchange& x) {
    if (curl_multi_add_handle(multi_, curl_) != CURLM_OK) return CURLE_FAILED_INIT;
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    for (;;) {
      int running = 0;
      if (curl_multi_perform(multi_, &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      bool ended = false;
      int left = 0;
      while (CURLMsg* m = curl_multi_info_read(multi_, &left))
        if (m->msg == CURLMSG_DONE && m->easy_handle == curl_) {
          result = m->data.result;
          ended = true;
        }
      if (ended || x.stop) break;
      curl_multi_poll(multi_, nullptr, 0, 1000, nullptr);
    }
    curl_multi_remove_handle(multi_, curl_);
    return result;
  }

  static std::string environment(const char* name) {
    const char* value = std::getenv(name);
    return value ? value : "";
  }

  DavRoomOptions options_;
  bool mayAuthenticate_ = false;
  std::string caFile_;
  std::string caFolder_;
  std::function<bool()> tick_;
  std::string shown_;
  CURL* curl_;
  CURLM* multi_ = nullptr;  // for the transfers that a tick may give up
  std::string body_;        // a small body (LOCK's), kept while it is sent
  std::optional<RoomCredentials> credentials_;
  static constexpr int kAsks = 3;
  int asked_ = 0;
};

}  // namespace

std::unique_ptr<RoomFileSystem> makeDavRoom(const DavRoomOptions& options, std::string& error) {
  error = roomAddressProblem(options.address);
  if (!error.empty()) return nullptr;
  if (withoutCredentials(options.address) != options.address &&
      !credentialsMayGo(options.address, options.plainHttpPassword)) {
    error = message(
        "a password goes over plain http only to this machine: use https, or "
        "--plain-http-password");
    return nullptr;
  }
  static std::once_flag once;
  static CURLcode init = CURLE_OK;
  std::call_once(once, [] { init = curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = init == CURLE_OK ? curl_easy_init() : nullptr;
  if (!curl) {
    error = message("libcurl could not be started");
    return nullptr;
  }
  return makeWebDavRoom(options.address, options.answerFile,
                        std::make_unique<CurlTransport>(options, curl), error, options.bounds);
}

std::optional<RoomCredentials> askRoomCredentialsOnTerminal(const std::string& shownAddress) {
  std::FILE* tty = std::fopen("/dev/tty", "r+");
  if (!tty) return std::nullopt;
  const auto readLine = [&](std::string& out) {
    char buf[512];
    if (!std::fgets(buf, sizeof buf, tty)) return false;
    out = buf;
    while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
    return true;
  };
  RoomCredentials c;
  std::fputs(fillIn(message("Room %s\nUser name: "), {shownAddress}).c_str(), tty);
  std::fflush(tty);
  bool ok = readLine(c.user);
  if (ok) {
    std::fputs(message("Password: "), tty);
    std::fflush(tty);
    termios old{};
    const int fd = fileno(tty);
    const bool quiet = tcgetattr(fd, &old) == 0;
    if (quiet) {
      termios silent = old;
      silent.c_lflag &= ~static_cast<tcflag_t>(ECHO);
      tcsetattr(fd, TCSAFLUSH, &silent);
    }
    ok = readLine(c.password);
    if (quiet) tcsetattr(fd, TCSAFLUSH, &old);
    std::fprintf(tty, "\n");
  }
  std::fclose(tty);
  if (!ok) return std::nullopt;
  return c;
}

}  // namespace vm
