#include "platform/webdav_room.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <map>
#include <optional>
#include <random>
#include <set>
#include <utility>
#include <vector>

#include "platform/messages.h"
#include "platform/room_address.h"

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
    if (std::fwrite(data, 1, n, file) != n) return false;
    extent = std::max<uint64_t>(extent, offset + n);
    return true;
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
  uint64_t size = 0;    // the bytes that count
  uint64_t pos = 0;     // where a new file is written on
  uint64_t extent = 0;  // the bytes the file holds, those that count or not
  std::string tag;      // the server's entity tag of a copy; empty when unknown
};

// What became of the body of an answer on its way into a copy.
struct SinkState {
  bool failed = false;    // the temporary file took no more
  bool tooLarge = false;  // over the room's limit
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
  DavRoom(const std::string& address, const std::string& answerFile,
          std::unique_ptr<HttpTransport> transport, const WebDavBounds& bounds)
      : address_(address),
        answerFile_(answerFile),
        shown_(withoutCredentials(address)),
        transport_(std::move(transport)),
        bounds_(bounds),
        random_(std::random_device{}()) {}
  ~DavRoom() override {
    beginOperation(RoomOperation::kRead);
    for (const std::string& token : staleTokens_) unlockRequest(token);
  }

  // The copy is revalidated by its tag: a 304 costs no body. A file that
  // changed is read again until the server confirms it unchanged since:
  // a server may take a file's size and tag before it opens the file, and
  // a file put in place between the two then comes as the new file cut to
  // the old one's size, under the old tag. Under the room's lock nothing
  // changes it, and the first answer stands.
  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    // Under the lock the read is a part of the change.
    std::optional<RoomOperationScope> read;
    if (depth_ == 0) read.emplace(*this, RoomOperation::kRead);
    result = OpenResult::kFailed;
    std::shared_ptr<Held>& cached = copies_[name];
    std::shared_ptr<Held> candidate = cached;
    for (int tries = 0; tries < kReadTries; ++tries) {
      std::vector<std::string> headers;
      if (candidate && !candidate->tag.empty())
        headers.push_back("If-None-Match: " + candidate->tag);
      // A copy that came back unchanged leaves its temporary file for the
      // next read: a revalidation costs no file of its own.
      std::shared_ptr<Held> fresh = takeSpare();
      if (!fresh->file) {
        error_ = name + ": no temporary file for the room's copy";
        return nullptr;
      }
      SinkState sink;
      HttpAnswer r = send("GET", name, std::move(headers), fresh.get(), &sink);
      if (sink.failed) {
        error_ = name + ": the room's copy could not be written to a temporary file";
        return nullptr;
      }
      if (sink.tooLarge) {
        r.answered = false;
        r.failure = HttpFailure::kTooLarge;
      }
      if (!r.answered) {
        failed(name, r);
        return nullptr;
      }
      if (r.status == 404) {
        spare_ = std::move(fresh);
        const bool wasThere = cached || !missingSeen_.contains(name);
        cached.reset();
        missingSeen_.insert(name);
        noteBase(name, nullptr);
        if (wasThere) tellChanged(name, nullptr, false);
        result = OpenResult::kMissing;
        return nullptr;
      }
      const std::string tag = r.header("etag");
      if (r.status == 304 && candidate) {
        spare_ = std::move(fresh);
        // The server may by now give the strong form of the tag.
        if (!tag.empty()) candidate->tag = tag;
        return opened(name, candidate, result, candidate != cached);
      }
      if (r.status != 200) {
        failed(name, r);
        return nullptr;
      }
      fresh->tag = tag;
      candidate = fresh;
      if (depth_ > 0 || fresh->tag.empty()) return opened(name, candidate, result, true);
    }
    error_ = shown_ + name + ": the room's file kept changing while it was read";
    return nullptr;
  }

  std::unique_ptr<OutputFile> createFresh(const std::string& name, const std::string&) override {
    auto held = takeSpare();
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
    lastBytes_ = held->size;
    const HttpAnswer r = send("PUT", to, putHeaders(token_, base->second.exists, base->second.tag),
                              nullptr, nullptr, held.get());
    lastWrite_ = putOutcome(r.reached, r.answered, r.status);
    if (lastWrite_ != RoomWrite::kStored) {
      failed(to, r);
      return false;
    }
    // Still under the lock, the file is the one just sent, unless the
    // server only said so: its tag makes it the copy that the next read
    // revalidates.
    const HttpAnswer h = send("HEAD", to, {});
    const std::string length = h.header("content-length");
    int64_t size = -1;
    if (!length.empty() && length.find_first_not_of("0123456789") == std::string::npos &&
        length.size() < 19)
      size = std::stoll(length);
    const std::string tag = h.answered && h.status == 200 ? h.header("etag") : std::string();
    switch (checkPut(h.answered, h.status, tag, size, base->second.exists, base->second.tag,
                     held->size)) {
      case PutCheck::kConfirmed:
        break;
      case PutCheck::kNotStored:
        lastWrite_ = RoomWrite::kUnconfirmed;
        error_ = shown_ + to + ": " +
                 message(
                     "the server said it stored the file, but the room's file is not the one "
                     "sent");
        return false;
      case PutCheck::kUnknown:
        lastWrite_ = RoomWrite::kUncertain;
        failed(to, h);
        return false;
    }
    held->tag = tag;
    retire(std::exchange(copies_[to], held));
    missingSeen_.erase(to);
    noteBase(to, held.get());
    tellChanged(to, held, true);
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
    // The change, from the wait for the lock to its release, is one
    // operation; it ends with the release (or here, without the lock).
    beginOperation(RoomOperation::kChange);
    releaseStale();
    auto rest = std::chrono::milliseconds(5);
    for (;;) {
      const HttpAnswer r =
          send("LOCK", answerFile_,
               {kLockTimeout, "Depth: 0", "Content-Type: application/xml; charset=utf-8"}, nullptr,
               nullptr, nullptr, kLockBody);
      const std::string token = r.header("lock-token");
      if (r.answered && (r.status == 200 || r.status == 201) && !token.empty()) {
        token_ = token;
        depth_ = 1;
        bases_.clear();
        return std::make_unique<RoomLock>(*this);
      }
      if (!(r.answered && r.status == 423)) {
        failed(answerFile_, r);
        endOperation();
        return nullptr;
      }
      const std::optional<std::chrono::milliseconds> left = timeLeft();
      if (!keepWaiting() || (left && *left <= std::chrono::milliseconds(0))) {
        error_ = answerFile_ + ": another player's save held the room's lock too long";
        endOperation();
        return nullptr;
      }
      // Spread out, so that players who wait do not all ask at once.
      std::uniform_int_distribution<int> spread(0, static_cast<int>(rest.count()));
      auto pause = rest + std::chrono::milliseconds(spread(random_));
      if (left) pause = std::min(pause, *left);
      transport_->pause(pause);
      rest = std::min(rest * 2, std::chrono::milliseconds(100));
    }
  }

  // The rest between two tries is the transport's: in the browser a sleep
  // of the thread would hold the page's only thread without end.
  void restBeforeRetry(std::chrono::microseconds rest) override { transport_->pause(rest); }

  void whileWaiting(std::function<bool()> tick) override {
    transport_->whileWaiting(std::move(tick));
  }

  void onCopyChanged(CopyChanged changed) override { changed_ = std::move(changed); }
  void readsGiveWay(std::function<bool()> giveUp) override { giveWay_ = std::move(giveUp); }

  std::string lastError() const override { return error_; }
  RoomWrite lastWrite() const override { return lastWrite_; }
  uint64_t lastWriteBytes() const override { return lastBytes_; }
  std::string shownAddress() const override { return shown_; }
  std::vector<std::string> unreleasedLocks() const override { return staleTokens_; }
  void releaseLocks(const std::vector<std::string>& locks) override {
    const RoomOperationScope release(*this, RoomOperation::kRead);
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
    endOperation();
    for (Untold& u : std::exchange(untold_, {})) tellChanged(u.name, std::move(u.copy), u.ours);
  }

  void beginOperation(RoomOperation kind) override {
    auto end = transport_->now() +
               (kind == RoomOperation::kChange ? bounds_.saveDeadline : bounds_.readDeadline);
    if (!operationEnds_.empty()) end = std::min(end, operationEnds_.back());
    operationEnds_.push_back(end);
  }
  void endOperation() override {
    if (!operationEnds_.empty()) operationEnds_.pop_back();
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
  // A change of the copy not told yet (see tellChanged).
  struct Untold {
    std::string name;
    std::shared_ptr<Held> copy;  // nullptr: the file was missing
    bool ours = false;
  };

  static constexpr int kReadTries = 8;

  // What is left of the operation under way; nullopt outside any.
  std::optional<std::chrono::milliseconds> timeLeft() {
    if (operationEnds_.empty()) return std::nullopt;
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(operationEnds_.back() -
                                                                            transport_->now());
    return std::max(left, std::chrono::milliseconds(0));
  }

  // `changed`: the copy is not the one held before.
  std::unique_ptr<InputFile> opened(const std::string& name, std::shared_ptr<Held> copy,
                                    OpenResult& result, bool changed) {
    if (copies_[name] != copy) retire(std::exchange(copies_[name], copy));
    missingSeen_.erase(name);
    noteBase(name, copy.get());
    if (changed) tellChanged(name, copy, false);
    result = OpenResult::kOk;
    return std::make_unique<RoomInput>(std::move(copy));
  }

  // A temporary file for the next bytes from or to the room: the spare,
  // whose bytes no longer count, or a new one.
  std::shared_ptr<Held> takeSpare() {
    if (!spare_) return std::make_shared<Held>();
    std::shared_ptr<Held> held = std::move(spare_);
    held->size = held->pos = 0;
    held->tag.clear();
    return held;
  }

  // A copy that a newer one replaced becomes the spare once nothing reads
  // it any more (the larger of two): writing over a temporary file's bytes
  // costs less than writing new ones, and giving a large file's blocks back
  // takes milliseconds, which a save would spend holding the room's lock.
  // Where the temporary files are memory (the browser) it is given back.
  void retire(std::shared_ptr<Held> old) {
    if (!bounds_.keepSpareFile || !old || old.use_count() != 1 || !old->file) return;
    if (!spare_ || spare_->extent < old->extent) spare_ = std::move(old);
  }

  // What the copy became under the room's lock is told once the lock is
  // released, in order: what is done with it (the device keeps a copy of
  // the whole file) then keeps no other player waiting.
  void tellChanged(const std::string& name, std::shared_ptr<Held> copy, bool ours) {
    if (!changed_) return;
    if (depth_ > 0) {
      untold_.push_back(Untold{name, std::move(copy), ours});
      return;
    }
    if (!copy) {
      changed_(name, nullptr, ours);
      return;
    }
    RoomInput file(std::move(copy));
    changed_(name, &file, ours);
  }

  void noteBase(const std::string& name, const Held* copy) {
    if (depth_ == 0) return;
    bases_[name] = Base{copy != nullptr, copy ? copy->tag : std::string()};
  }

  void failed(const std::string& name, const HttpAnswer& r) {
    const std::string where = shown_ + name + ": ";
    if (!r.answered)
      error_ = where + unansweredReason(r);
    else if (r.status == 401 && r.credentialsWithheld)
      error_ = where + message(
                           "the server wants a password, which goes over plain http only with "
                           "--plain-http-password");
    else if (r.status == 401 && r.credentialsSent)
      error_ = where + message("the server refused the user name or password");
    else if (r.status == 401 && r.netrcWithheld)
      error_ =
          where + fillIn(message("the server wants a user name and password (a ~/.netrc "
                                 "entry serves port %s only with --netrc-port %s)"),
                         {std::to_string(roomPort(address_)), std::to_string(roomPort(address_))});
    else if (r.status == 401)
      error_ = where + message("the server wants a user name and password (~/.netrc)");
    else if (r.status == 423)
      error_ = where + message("another player holds the room's lock");
    else if (r.status == 412)
      error_ = where + message("another player changed the room's file meanwhile");
    else if (r.status == 413)
      error_ = where + message("the room is full: the server takes no larger file (413)");
    else if (r.status >= 500)
      error_ = where +
               fillIn(message("server error: the server answered %s"), {std::to_string(r.status)});
    else
      error_ = where + fillIn(message("the server answered %s"), {std::to_string(r.status)});
  }

  std::string unansweredReason(const HttpAnswer& r) const {
    switch (r.failure) {
      case HttpFailure::kNoConnection:
        return message("no network: the room's server cannot be reached");
      case HttpFailure::kTimedOut:
        return message("no answer in time from the room's server");
      case HttpFailure::kCertificate:
        return message(
            "the server's certificate is not trusted (--room-ca FILE trusts the server's own)");
      case HttpFailure::kTooLarge:
        return fillIn(message("the room's file is larger than a room's limit of %s MiB"),
                      {std::to_string(bounds_.bodyLimit >> 20)});
      case HttpFailure::kStopped:
        return message("given up as the program ends");
      case HttpFailure::kNone:
      case HttpFailure::kOther:
        break;
    }
    return r.error;
  }

  bool unlockRequest(const std::string& token) {
    return send("UNLOCK", answerFile_, {"Lock-Token: " + token}).answered;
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

  // One request for the file `name` of the room: the body of a 200 goes
  // into `sink`, the body sent comes from `upload` or `body`.
  HttpAnswer send(const char* method, const std::string& name, std::vector<std::string> headers,
                  Held* sink = nullptr, SinkState* sinkState = nullptr, Held* upload = nullptr,
                  const char* body = nullptr) {
    HttpRequest q;
    q.method = method;
    q.url = address_ + name;
    q.headers = std::move(headers);
    q.deadline = depth_ > 0 ? bounds_.saveDeadline : bounds_.readDeadline;
    // Each request has what is left of its operation, and none is begun
    // once that is gone: the player waits for the operation, not for each.
    if (const std::optional<std::chrono::milliseconds> left = timeLeft()) {
      if (*left <= std::chrono::milliseconds(0)) {
        HttpAnswer late;
        late.failure = HttpFailure::kTimedOut;
        late.error = message("no answer in time from the room's server");
        return late;
      }
      q.deadline = std::min(q.deadline, *left);
    }
    // Under the lock a request is never given up for a key: the save's
    // steps belong together.
    if (depth_ == 0) q.giveUp = giveWay_;
    q.bodyLimit = bounds_.bodyLimit;
    if (upload) {
      q.headers.push_back("Content-Type: application/octet-stream");
      q.bodySize = upload->size;
      q.readBody = [upload](uint64_t offset, char* buf, size_t n) {
        return upload->readAt(offset, buf, n);
      };
    } else if (body) {
      const std::string_view text(body);
      q.bodySize = text.size();
      q.readBody = [text](uint64_t offset, char* buf, size_t n) {
        if (offset >= text.size()) return 0L;
        const size_t k = std::min(n, static_cast<size_t>(text.size() - offset));
        std::copy_n(text.data() + offset, k, buf);
        return static_cast<long>(k);
      };
    }
    if (sink) {
      sink->size = 0;
      q.takeBody = [sink, sinkState, limit = bounds_.bodyLimit](long status, const char* data,
                                                                size_t n) {
        if (status != 200) return true;
        if (limit > 0 && (sink->size > limit || n > limit - sink->size)) {
          sinkState->tooLarge = true;
          return false;
        }
        if (!sink->writeAt(sink->size, data, n)) {
          sinkState->failed = true;
          return false;
        }
        sink->size += n;
        return true;
      };
    }
    return transport_->exchange(q);
  }

  std::string address_;
  std::string answerFile_;
  std::string shown_;
  std::unique_ptr<HttpTransport> transport_;
  WebDavBounds bounds_;
  std::mt19937 random_;
  std::map<std::string, std::shared_ptr<Held>> copies_;
  // Files found missing since they were last there: told once.
  std::set<std::string> missingSeen_;
  CopyChanged changed_;
  std::vector<Untold> untold_;
  // A temporary file whose bytes no longer count, for the next read or new
  // file (see retire).
  std::shared_ptr<Held> spare_;
  std::map<std::string, std::shared_ptr<Held>> pending_;
  std::map<std::string, Base> bases_;
  std::string token_;
  int depth_ = 0;
  std::vector<std::string> staleTokens_;
  // Where each operation under way ends, the innermost last.
  std::vector<std::chrono::steady_clock::time_point> operationEnds_;
  std::function<bool()> giveWay_;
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

std::unique_ptr<RoomFileSystem> makeWebDavRoom(const std::string& address,
                                               const std::string& answerFile,
                                               std::unique_ptr<HttpTransport> transport,
                                               std::string& error, const WebDavBounds& bounds) {
  error = roomAddressProblem(address);
  if (!error.empty()) return nullptr;
  if (answerFile.empty()) {
    error = message("a room needs the name of its answer file");
    return nullptr;
  }
  if (!transport) {
    error = message("no way to reach the room's server");
    return nullptr;
  }
  return std::make_unique<DavRoom>(address, answerFile, std::move(transport), bounds);
}

}  // namespace vm
