#pragma once
// The file operations that the answer file needs. The game logic only sees
// these interfaces; the POSIX implementation and the test doubles sit behind.
#include <chrono>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <utility>

namespace vm {

enum class OpenResult { kOk, kMissing, kFailed };

// What tells one state of a file from another without reading it: where it
// is, its size and when it last changed. Equal identities are the same file,
// unchanged in between.
struct FileIdentity {
  uint64_t device = 0;
  uint64_t inode = 0;
  uint64_t size = 0;
  int64_t modifiedNs = 0;
  int64_t changedNs = 0;
  friend bool operator==(const FileIdentity&, const FileIdentity&) = default;
};

class InputFile {
 public:
  virtual ~InputFile() = default;
  // Up to n bytes into buf: the count read, 0 at the end, -1 on an error.
  virtual long read(char* buf, size_t n) = 0;
  // The opened file's identity as it is now; nullopt where there is any
  // doubt that a change would show in it (a file that changed only a moment
  // ago may change again within the same tick of the file system's clock).
  virtual std::optional<FileIdentity> identity() { return std::nullopt; }
  // Reads on from byte `offset` of the file; false where it cannot.
  virtual bool seek(uint64_t offset) {
    (void)offset;
    return false;
  }
};

// An input file around another that passes every call on; the ones that
// wrap a file override what they change. Deriving from it keeps the record
// index's fast path (identity and seek) through every wrapper: one that
// forwarded only read would make each key read the file from its start.
class ForwardingInputFile : public InputFile {
 public:
  explicit ForwardingInputFile(std::unique_ptr<InputFile> inner) : inner_(std::move(inner)) {}
  long read(char* buf, size_t n) override { return inner_->read(buf, n); }
  std::optional<FileIdentity> identity() override { return inner_->identity(); }
  bool seek(uint64_t offset) override { return inner_->seek(offset); }

 protected:
  std::unique_ptr<InputFile> inner_;
};

class OutputFile {
 public:
  virtual ~OutputFile() = default;
  // Writes all n bytes or reports failure.
  virtual bool write(const char* data, size_t n) = 0;
  // Keeps only the first `size` bytes written; what is written next goes
  // behind them.
  virtual bool cutTo(uint64_t size) = 0;
  // Flushes to the disk (fsync).
  virtual bool sync() = 0;
  // Closes; false when the close reported an error. Destroying an output file
  // that was not closed closes it without checking.
  virtual bool close() = 0;
  // Whether `name` in the directory is still this file (the one created),
  // closed or not; false once anything else has taken the name.
  virtual bool isAt(const std::string& name) = 0;
};

// Held while a save runs, so that two programs in one directory take turns.
// Destroying it releases the lock.
class FileLock {
 public:
  virtual ~FileLock() = default;
};

// A lock around another that counts itself in `held` while it lives: for a
// file system that acts otherwise while one of its locks is held.
class CountedLock : public FileLock {
 public:
  CountedLock(std::unique_ptr<FileLock> inner, int& held) : inner_(std::move(inner)), held_(held) {
    ++held_;
  }
  ~CountedLock() override { --held_; }

 private:
  std::unique_ptr<FileLock> inner_;
  int& held_;
};

// Asked between tries while another program holds a lock: false gives up.
using LockWait = std::function<bool()>;

// The clock that a wait for another program is measured on: one that only
// moves forward.
using WaitClock = std::chrono::steady_clock;

class FileSystem {
 public:
  virtual ~FileSystem() = default;
  // Opens a file of the directory for reading; kMissing only when no file of
  // that name exists. Anything but a regular file (a directory, say) is kFailed.
  virtual std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) = 0;
  // Creates a fresh file, never writing through whatever (a symlink, say) was
  // left at that name; nullptr on failure. It gets the permission bits and,
  // where the owner may set it, the group of the file `permissionsOf` when
  // that exists, else those of any new file (0666 less the umask).
  virtual std::unique_ptr<OutputFile> createFresh(const std::string& name,
                                                  const std::string& permissionsOf) = 0;
  // Removes a name; true also when nothing was there.
  virtual bool remove(const std::string& name) = 0;
  // Puts `from` in the place of `to` in one atomic step. A symlink at `to` is
  // replaced itself; its target is left alone.
  virtual bool replace(const std::string& from, const std::string& to) = 0;
  // Makes the directory's entries (a rename) durable.
  virtual bool syncDirectory() = 0;
  // An exclusive advisory lock through the file `name` of the directory,
  // created when missing and never removed (so every program locks the same
  // file). While another program holds it, `keepWaiting` is asked between
  // tries. nullptr when it gave up, or when no lock can be had here at all.
  virtual std::unique_ptr<FileLock> lock(const std::string& name, const LockWait& keepWaiting) = 0;
  // Readies the lock file `name` for everyone who may change `like`: when
  // missing it is made with the group of `like` (or, without it, of a folder
  // that hands its group down) and that group's read and write bits as `like`
  // (or the folder) gives them, whatever this user's umask; a lock file of
  // this user's own that lacks them gets them. Only ever adds bits, and
  // nothing where files have no owners. What cannot be made or opened is
  // left to lock(), which says why.
  virtual void shareLockFile(const std::string& name, const std::string& like) {
    (void)name;
    (void)like;
  }
  // What the last operation that failed (of this object or of a file it
  // handed out) ran into, as one line that names the file and the reason
  // ("vastot.tmp: No space left on device"); empty when nothing is known.
  virtual std::string lastError() const { return {}; }
  // `name` of this directory as messages name it: with the folder as the
  // user gave it ("DIR/vastot.lck"), as lastError names files.
  virtual std::string shownName(const std::string& name) const { return name; }
  // The time of a wait for a lock, and a rest of `rest` between two tries:
  // the machine's steady clock and a sleep, unless the file system keeps a
  // time of its own (a test's, in which seconds of waiting take none).
  virtual WaitClock::time_point waitClockNow() { return WaitClock::now(); }
  virtual void restBeforeRetry(std::chrono::microseconds rest) {
    std::this_thread::sleep_for(rest);
  }
};

// A file system around another that passes every operation on; the ones
// that wrap it override what they change.
class ForwardingFileSystem : public FileSystem {
 public:
  explicit ForwardingFileSystem(FileSystem& inner) : inner_(inner) {}

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    return inner_.openRead(name, result);
  }
  std::unique_ptr<OutputFile> createFresh(const std::string& name,
                                          const std::string& permissionsOf) override {
    return inner_.createFresh(name, permissionsOf);
  }
  bool remove(const std::string& name) override { return inner_.remove(name); }
  bool replace(const std::string& from, const std::string& to) override {
    return inner_.replace(from, to);
  }
  bool syncDirectory() override { return inner_.syncDirectory(); }
  std::unique_ptr<FileLock> lock(const std::string& name, const LockWait& keepWaiting) override {
    return inner_.lock(name, keepWaiting);
  }
  void shareLockFile(const std::string& name, const std::string& like) override {
    inner_.shareLockFile(name, like);
  }
  std::string lastError() const override { return inner_.lastError(); }
  std::string shownName(const std::string& name) const override { return inner_.shownName(name); }
  WaitClock::time_point waitClockNow() override { return inner_.waitClockNow(); }
  void restBeforeRetry(std::chrono::microseconds rest) override { inner_.restBeforeRetry(rest); }

 protected:
  FileSystem& inner_;
};

}  // namespace vm
