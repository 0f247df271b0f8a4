#include "platform/dav/dav_room.h"

#include <curl/curl.h>
#include <termios.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <mutex>
#include <random>
#include <thread>
#include <vector>

#include "platform/dav/room_address.h"

namespace vm {

namespace {

// Bytes of the room kept on this machine: a copy of a file as the server
// sent it, or a new file before it is sent. An unnamed temporary file, so
// that a large room needs no room in memory and nothing stays behind.
struct Held {
  Held() : file(std::tmpfile()) {}
  ~Held() {
    if (file) std::fclose(file);
  }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;

  bool writeAt(uint64_t offset, const char* data, size_t n) {
    if (!file || std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return false;
    return std::fwrite(data, 1, n, file) == n;
  }
  long readAt(uint64_t offset, char* buf, size_t n) {
    if (!file) return -1;
    if (offset >= size) return 0;
    n = static_cast<size_t>(std::min<uint64_t>(n, size - offset));
    if (std::fseek(file, static_cast<long>(offset), SEEK_SET) != 0) return -1;
    const size_t got = std::fread(buf, 1, n, file);
    if (got < n && std::ferror(file)) return -1;
    return static_cast<long>(got);
  }

  std::FILE* file;
  uint64_t size = 0;  // the bytes that count
  uint64_t pos = 0;   // where a new file is written on
  std::string tag;    // the server's entity tag of a copy; empty when unknown
};

// Entity tags tell states of a file apart; the identity the store compares
// carries a hash of the tag (FNV-1a) beside the size.
uint64_t tagHash(const std::string& tag) {
  uint64_t h = 1469598103934665603ull;
  for (const unsigned char c : tag) h = (h ^ c) * 1099511628211ull;
  return h;
}

class RoomInput final : public InputFile {
 public:
  explicit RoomInput(std::shared_ptr<Held> copy) : copy_(std::move(copy)) {}
  long read(char* buf, size_t n) override {
    const long got = copy_->readAt(pos_, buf, n);
    if (got > 0) pos_ += static_cast<uint64_t>(got);
    return got;
  }
  std::optional<FileIdentity> identity() override {
    // A weak tag may stay the same across a change made within the same
    // tick of the server's clock.
    if (copy_->tag.empty() || isWeakTag(copy_->tag)) return std::nullopt;
    FileIdentity id;
    id.device = 0x524f4f4d;  // no device of a local file system: "ROOM"
    id.inode = tagHash(copy_->tag);
    id.size = copy_->size;
    return id;
  }
  bool seek(uint64_t offset) override {
    if (offset > copy_->size) return false;
    pos_ = offset;
    return true;
  }

 private:
  std::shared_ptr<Held> copy_;
  uint64_t pos_ = 0;
};

struct Reply {
  bool reached = false;   // a connection to the server was made
  bool answered = false;  // a whole answer came back
  long status = 0;
  std::string error;  // what went wrong on the way, when not answered
  std::string tag;
  std::string lockToken;
};

// What one request hands to the callbacks.
struct Exchange {
  Reply* reply;
  Held* sink = nullptr;  // the body of a 200 goes here
  bool sinkFailed = false;
  Held* upload = nullptr;
  uint64_t uploaded = 0;
};

std::string trimmed(std::string s) {
  while (!s.empty() && (s.back() == '\r' || s.back() == '\n' || s.back() == ' ')) s.pop_back();
  size_t b = 0;
  while (b < s.size() && s[b] == ' ') ++b;
  return s.substr(b);
}

bool headerIs(const std::string& line, const char* name, std::string& value) {
  const size_t n = std::char_traits<char>::length(name);
  if (line.size() <= n || line[n] != ':') return false;
  for (size_t i = 0; i < n; ++i)
    if (std::tolower(static_cast<unsigned char>(line[i])) != name[i]) return false;
  value = trimmed(line.substr(n + 1));
  return true;
}

size_t onHeader(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const std::string line(data, size * count);
  std::string value;
  // Each answer (a 100 Continue, a 401 before the one with credentials)
  // starts afresh.
  if (line.rfind("HTTP/", 0) == 0) {
    const size_t sp = line.find(' ');
    x.reply->status = sp == std::string::npos ? 0 : std::atol(line.c_str() + sp + 1);
    x.reply->tag.clear();
    x.reply->lockToken.clear();
  } else if (headerIs(line, "etag", value)) {
    x.reply->tag = value;
  } else if (headerIs(line, "lock-token", value)) {
    x.reply->lockToken = value;
  }
  return size * count;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const size_t n = size * count;
  if (x.sink && x.reply->status == 200) {
    if (!x.sink->writeAt(x.sink->size, data, n)) {
      x.sinkFailed = true;
      return 0;
    }
    x.sink->size += n;
  }
  return n;
}

size_t onUpload(char* buf, size_t size, size_t count, void* user) {
  auto& x = *static_cast<Exchange*>(user);
  const long got = x.upload->readAt(x.uploaded, buf, size * count);
  if (got < 0) return CURL_READFUNC_ABORT;
  x.uploaded += static_cast<uint64_t>(got);
  return static_cast<size_t>(got);
}

int onSeek(void* user, curl_off_t offset, int origin) {
  auto& x = *static_cast<Exchange*>(user);
  if (origin != SEEK_SET || offset < 0) return CURL_SEEKFUNC_CANTSEEK;
  x.uploaded = static_cast<uint64_t>(offset);
  return CURL_SEEKFUNC_OK;
}

// Failures that leave no doubt: nothing reached the server.
bool neverReached(CURLcode code) {
  return code == CURLE_COULDNT_CONNECT || code == CURLE_COULDNT_RESOLVE_HOST ||
         code == CURLE_COULDNT_RESOLVE_PROXY || code == CURLE_SSL_CONNECT_ERROR ||
         code == CURLE_PEER_FAILED_VERIFICATION || code == CURLE_UNSUPPORTED_PROTOCOL ||
         code == CURLE_URL_MALFORMAT || code == CURLE_LOGIN_DENIED;
}

constexpr const char* kLockBody =
    "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n"
    "<D:lockinfo xmlns:D=\"DAV:\"><D:lockscope><D:exclusive/></D:lockscope>"
    "<D:locktype><D:write/></D:locktype></D:lockinfo>\n";

// A crashed player's lock ends by itself after this long; a save of even a
// very large room is over well within it.
constexpr const char* kLockTimeout = "Timeout: Second-180";

class DavRoom;

class RoomLock final : public FileLock {
 public:
  explicit RoomLock(DavRoom& room) : room_(room) {}
  ~RoomLock() override;

 private:
  DavRoom& room_;
};

class RoomOutput final : public OutputFile {
 public:
  RoomOutput(DavRoom& room, std::string name, std::shared_ptr<Held> held)
      : room_(room), name_(std::move(name)), held_(std::move(held)) {}
  bool write(const char* data, size_t n) override {
    if (!held_->writeAt(held_->pos, data, n)) return false;
    held_->pos += n;
    held_->size = held_->pos;
    return true;
  }
  bool cutTo(uint64_t size) override {
    if (size > held_->size) return false;
    held_->size = held_->pos = size;
    return true;
  }
  bool sync() override { return held_->file && std::fflush(held_->file) == 0; }
  bool close() override { return sync(); }
  bool isAt(const std::string& name) override;

 private:
  DavRoom& room_;
  std::string name_;
  std::shared_ptr<Held> held_;
};

class DavRoom final : public RoomFileSystem {
 public:
  DavRoom(const DavRoomOptions& options, CURL* curl)
      : options_(options),
        shown_(withoutCredentials(options.address)),
        curl_(curl),
        random_(std::random_device{}()) {}
  ~DavRoom() override {
    for (const std::string& token : staleTokens_) unlockRequest(token);
    curl_easy_cleanup(curl_);
  }

  // The copy is revalidated by its tag: a 304 costs no body. A file that
  // changed is read again until the server confirms it unchanged since:
  // a server may take a file's size and tag before it opens the file, and
  // a file put in place between the two then comes as the new file cut to
  // the old one's size, under the old tag. Under the room's lock nothing
  // changes it, and the first answer stands.
  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    result = OpenResult::kFailed;
    std::shared_ptr<Held>& cached = copies_[name];
    std::shared_ptr<Held> candidate = cached;
    for (int tries = 0; tries < kReadTries; ++tries) {
      std::vector<std::string> headers;
      if (candidate && !candidate->tag.empty())
        headers.push_back("If-None-Match: " + candidate->tag);
      // A copy that came back unchanged leaves its temporary file for the
      // next read: a revalidation costs no file of its own.
      std::shared_ptr<Held> fresh = spare_ ? std::move(spare_) : std::make_shared<Held>();
      if (!fresh->file) {
        error_ = name + ": no temporary file for the room's copy";
        return nullptr;
      }
      Exchange x;
      Reply r;
      x.reply = &r;
      x.sink = fresh.get();
      perform("GET", name, headers, x);
      if (x.sinkFailed) {
        error_ = name + ": the room's copy could not be written to a temporary file";
        return nullptr;
      }
      if (!r.answered) {
        failed(name, r);
        return nullptr;
      }
      if (r.status == 404) {
        spare_ = std::move(fresh);
        cached.reset();
        noteBase(name, nullptr);
        result = OpenResult::kMissing;
        return nullptr;
      }
      if (r.status == 304 && candidate) {
        spare_ = std::move(fresh);
        // The server may by now give the strong form of the tag.
        if (!r.tag.empty()) candidate->tag = r.tag;
        return opened(name, candidate, result);
      }
      if (r.status != 200) {
        failed(name, r);
        return nullptr;
      }
      fresh->tag = r.tag;
      candidate = fresh;
      if (depth_ > 0 || fresh->tag.empty()) return opened(name, candidate, result);
    }
    error_ = shown_ + name + ": the room's file kept changing while it was read";
    return nullptr;
  }

  std::unique_ptr<OutputFile> createFresh(const std::string& name, const std::string&) override {
    auto held = std::make_shared<Held>();
    if (!held->file) {
      error_ = name + ": no temporary file for the new file";
      return nullptr;
    }
    pending_[name] = held;
    return std::make_unique<RoomOutput>(*this, name, held);
  }

  // Only a new file not yet sent is ever removed: the room's own files are
  // never deleted (the server does not allow it either).
  bool remove(const std::string& name) override {
    pending_.erase(name);
    return true;
  }

  bool replace(const std::string& from, const std::string& to) override {
    lastWrite_ = RoomWrite::kFailed;
    lastBytes_ = 0;
    const auto p = pending_.find(from);
    if (p == pending_.end()) {
      error_ = from + ": no such new file";
      return false;
    }
    const std::shared_ptr<Held> held = p->second;
    pending_.erase(p);
    const auto base = bases_.find(to);
    if (token_.empty() || base == bases_.end()) {
      // Without the lock, and the tag of the file read under it, another
      // player's save could be written over.
      error_ = to + ": not read under the room's lock";
      return false;
    }
    std::vector<std::string> headers;
    if (!base->second.exists) {
      headers.push_back("If: (" + token_ + ")");
      headers.push_back("If-None-Match: *");
    } else if (base->second.tag.empty()) {
      headers.push_back("If: (" + token_ + ")");
    } else {
      // The tag goes in the If header beside the token: If-Match never
      // matches the weak tag that the server gives right after a change.
      headers.push_back("If: (" + token_ + " [" + base->second.tag + "])");
    }
    Exchange x;
    Reply r;
    x.reply = &r;
    x.upload = held.get();
    lastBytes_ = held->size;
    perform("PUT", to, headers, x);
    lastWrite_ = putOutcome(r.reached, r.answered, r.status);
    if (lastWrite_ != RoomWrite::kStored) {
      failed(to, r);
      return false;
    }
    // Still under the lock, the file is the one just sent: its tag makes
    // it the copy that the next read revalidates.
    Exchange h;
    Reply hr;
    h.reply = &hr;
    perform("HEAD", to, {}, h);
    held->tag = hr.answered && hr.status == 200 ? hr.tag : std::string();
    copies_[to] = held;
    noteBase(to, held.get());
    return true;
  }

  bool syncDirectory() override { return true; }

  // Every change of the room locks its answer file itself, whatever the
  // name of the local lock file: the server then refuses a write by anyone
  // else. A lock asked for while one is held is the same lock.
  std::unique_ptr<FileLock> lock(const std::string&, const LockWait& keepWaiting) override {
    lastWrite_ = RoomWrite::kNone;
    if (depth_ > 0) {
      ++depth_;
      return std::make_unique<RoomLock>(*this);
    }
    releaseStale();
    auto rest = std::chrono::milliseconds(5);
    for (;;) {
      Exchange x;
      Reply r;
      x.reply = &r;
      perform("LOCK", options_.answerFile, {kLockTimeout, "Depth: 0"}, x, kLockBody);
      if (r.answered && (r.status == 200 || r.status == 201) && !r.lockToken.empty()) {
        token_ = r.lockToken;
        depth_ = 1;
        bases_.clear();
        return std::make_unique<RoomLock>(*this);
      }
      if (!(r.answered && r.status == 423)) {
        failed(options_.answerFile, r);
        return nullptr;
      }
      if (!keepWaiting()) {
        error_ = options_.answerFile + ": another player's save held the room's lock too long";
        return nullptr;
      }
      // Spread out, so that players who wait do not all ask at once.
      std::uniform_int_distribution<int> spread(0, static_cast<int>(rest.count()));
      std::this_thread::sleep_for(rest + std::chrono::milliseconds(spread(random_)));
      rest = std::min(rest * 2, std::chrono::milliseconds(100));
    }
  }

  std::string lastError() const override { return error_; }
  RoomWrite lastWrite() const override { return lastWrite_; }
  uint64_t lastWriteBytes() const override { return lastBytes_; }
  std::string shownAddress() const override { return shown_; }
  std::vector<std::string> unreleasedLocks() const override { return staleTokens_; }
  void releaseLocks(const std::vector<std::string>& locks) override {
    for (const std::string& token : locks)
      if (std::find(staleTokens_.begin(), staleTokens_.end(), token) == staleTokens_.end())
        staleTokens_.push_back(token);
    releaseStale();
  }

  void unlock() {
    if (--depth_ > 0) return;
    if (!unlockRequest(token_)) staleTokens_.push_back(token_);
    token_.clear();
    bases_.clear();
  }

  const std::shared_ptr<Held>* pendingHeld(const std::string& name) const {
    const auto p = pending_.find(name);
    return p == pending_.end() ? nullptr : &p->second;
  }

 private:
  struct Base {
    bool exists = false;
    std::string tag;
  };

  static constexpr int kReadTries = 8;

  std::unique_ptr<InputFile> opened(const std::string& name, std::shared_ptr<Held> copy,
                                    OpenResult& result) {
    copies_[name] = copy;
    noteBase(name, copy.get());
    result = OpenResult::kOk;
    return std::make_unique<RoomInput>(std::move(copy));
  }

  void noteBase(const std::string& name, const Held* copy) {
    if (depth_ == 0) return;
    bases_[name] = Base{copy != nullptr, copy ? copy->tag : std::string()};
  }

  void failed(const std::string& name, const Reply& r) {
    const std::string where = shown_ + name + ": ";
    if (!r.answered)
      error_ = where + r.error;
    else if (r.status == 401)
      error_ = where + "the server wants a user name and password (~/.netrc)";
    else if (r.status == 423)
      error_ = where + "another player holds the room's lock";
    else if (r.status == 412)
      error_ = where + "another player changed the room's file meanwhile";
    else
      error_ = where + "the server answered " + std::to_string(r.status);
  }

  bool unlockRequest(const std::string& token) {
    Exchange x;
    Reply r;
    x.reply = &r;
    perform("UNLOCK", options_.answerFile, {"Lock-Token: " + token}, x);
    return r.answered;
  }

  // Locks whose release never reached the server (it was down) are
  // released as soon as it answers again, instead of blocking the room
  // until they time out.
  void releaseStale() {
    std::vector<std::string> still;
    for (const std::string& token : staleTokens_)
      if (!unlockRequest(token)) still.push_back(token);
    staleTokens_ = std::move(still);
  }

  void perform(const char* method, const std::string& name, std::vector<std::string> headers,
               Exchange& x, const char* body = nullptr) {
    for (int attempt = 0; attempt < 2; ++attempt) {
      *x.reply = Reply();
      x.uploaded = 0;
      if (x.sink) x.sink->size = 0;
      curl_easy_reset(curl_);
      const std::string url = options_.address + name;
      curl_easy_setopt(curl_, CURLOPT_URL, url.c_str());
      curl_easy_setopt(curl_, CURLOPT_PROTOCOLS_STR, "http,https");
      curl_easy_setopt(curl_, CURLOPT_NOSIGNAL, 1L);
      curl_easy_setopt(curl_, CURLOPT_NETRC, static_cast<long>(CURL_NETRC_OPTIONAL));
      curl_easy_setopt(curl_, CURLOPT_HTTPAUTH, static_cast<long>(CURLAUTH_BASIC));
      if (credentials_) {
        curl_easy_setopt(curl_, CURLOPT_USERNAME, credentials_->user.c_str());
        curl_easy_setopt(curl_, CURLOPT_PASSWORD, credentials_->password.c_str());
      }
      curl_easy_setopt(curl_, CURLOPT_CONNECTTIMEOUT, 10L);
      curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_LIMIT, 1L);
      curl_easy_setopt(curl_, CURLOPT_LOW_SPEED_TIME, options_.stallSeconds);
      curl_easy_setopt(curl_, CURLOPT_HEADERFUNCTION, onHeader);
      curl_easy_setopt(curl_, CURLOPT_HEADERDATA, &x);
      curl_easy_setopt(curl_, CURLOPT_WRITEFUNCTION, onBody);
      curl_easy_setopt(curl_, CURLOPT_WRITEDATA, &x);
      const std::string m = method;
      if (m == "HEAD") {
        curl_easy_setopt(curl_, CURLOPT_NOBODY, 1L);
      } else if (m == "PUT") {
        curl_easy_setopt(curl_, CURLOPT_UPLOAD, 1L);
        curl_easy_setopt(curl_, CURLOPT_READFUNCTION, onUpload);
        curl_easy_setopt(curl_, CURLOPT_READDATA, &x);
        curl_easy_setopt(curl_, CURLOPT_SEEKFUNCTION, onSeek);
        curl_easy_setopt(curl_, CURLOPT_SEEKDATA, &x);
        curl_easy_setopt(curl_, CURLOPT_INFILESIZE_LARGE,
                         static_cast<curl_off_t>(x.upload ? x.upload->size : 0));
        headers.push_back("Content-Type: application/octet-stream");
        // The body follows at once: under the lock the server has no reason
        // to refuse it, and waiting for a "100 Continue" that a proxy may
        // never pass on would cost a second on every save.
        headers.push_back("Expect:");
      } else if (m != "GET") {
        curl_easy_setopt(curl_, CURLOPT_CUSTOMREQUEST, method);
        if (body) {
          curl_easy_setopt(curl_, CURLOPT_POSTFIELDS, body);
          headers.push_back("Content-Type: application/xml; charset=utf-8");
        }
      }
      curl_slist* list = nullptr;
      for (const std::string& h : headers) list = curl_slist_append(list, h.c_str());
      curl_easy_setopt(curl_, CURLOPT_HTTPHEADER, list);
      const CURLcode code = curl_easy_perform(curl_);
      curl_slist_free_all(list);
      Reply& r = *x.reply;
      r.answered = code == CURLE_OK;
      r.reached = r.answered || !neverReached(code);
      if (!r.answered) r.error = curl_easy_strerror(code);
      if (r.answered) curl_easy_getinfo(curl_, CURLINFO_RESPONSE_CODE, &r.status);
      // A password asked once, when ~/.netrc had none that the server took.
      if (r.answered && r.status == 401 && !asked_ && options_.ask) {
        asked_ = true;
        credentials_ = options_.ask(shown_);
        if (credentials_) continue;
      }
      return;
    }
  }

  DavRoomOptions options_;
  std::string shown_;
  CURL* curl_;
  std::mt19937 random_;
  std::map<std::string, std::shared_ptr<Held>> copies_;
  std::shared_ptr<Held> spare_;  // an empty temporary file, for the next read
  std::map<std::string, std::shared_ptr<Held>> pending_;
  std::map<std::string, Base> bases_;
  std::string token_;
  int depth_ = 0;
  std::vector<std::string> staleTokens_;
  std::optional<RoomCredentials> credentials_;
  bool asked_ = false;
  RoomWrite lastWrite_ = RoomWrite::kNone;
  uint64_t lastBytes_ = 0;
  std::string error_;
};

RoomLock::~RoomLock() {
  room_.unlock();
}

bool RoomOutput::isAt(const std::string& name) {
  const std::shared_ptr<Held>* held = room_.pendingHeld(name);
  return held && *held == held_ && name == name_;
}

}  // namespace

std::unique_ptr<RoomFileSystem> makeDavRoom(const DavRoomOptions& options, std::string& error) {
  error = roomAddressProblem(options.address);
  if (!error.empty()) return nullptr;
  if (options.answerFile.empty()) {
    error = "a room needs the name of its answer file";
    return nullptr;
  }
  static std::once_flag once;
  static CURLcode init = CURLE_OK;
  std::call_once(once, [] { init = curl_global_init(CURL_GLOBAL_DEFAULT); });
  CURL* curl = init == CURLE_OK ? curl_easy_init() : nullptr;
  if (!curl) {
    error = "libcurl could not be started";
    return nullptr;
  }
  return std::make_unique<DavRoom>(options, curl);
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
  std::fprintf(tty, "Huone / room %s\nKäyttäjä / user: ", shownAddress.c_str());
  std::fflush(tty);
  bool ok = readLine(c.user);
  if (ok) {
    std::fprintf(tty, "Salasana / password: ");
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
