#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "platform/file_system.h"

namespace vm {

namespace {

// Where the file system and the files it hands out note their last failure:
// the file's name as the user knows it, and the reason.
class ErrorNote {
 public:
  explicit ErrorNote(std::string folder) : folder_(std::move(folder)) {}
  // Notes errno, as the failing call left it.
  void fail(const std::string& name) { fail(name, std::strerror(errno)); }
  void fail(const std::string& name, const std::string& reason) {
    text_ = folder_ + name + ": " + reason;
  }
  const std::string& text() const { return text_; }

 private:
  std::string folder_;  // "" for the current directory, else "DIR/"
  std::string text_;
};

class PosixInput : public InputFile {
 public:
  PosixInput(int fd, std::string name, ErrorNote& note)
      : fd_(fd), name_(std::move(name)), note_(note) {}
  ~PosixInput() override { ::close(fd_); }
  long read(char* buf, size_t n) override {
    for (;;) {
      ssize_t r = ::read(fd_, buf, n);
      if (r < 0 && errno == EINTR) continue;
      if (r < 0) note_.fail(name_);
      return static_cast<long>(r);
    }
  }

 private:
  int fd_;
  std::string name_;
  ErrorNote& note_;
};

class PosixOutput : public OutputFile {
 public:
  PosixOutput(int fd, std::string name, ErrorNote& note)
      : fd_(fd), name_(std::move(name)), note_(note) {}
  ~PosixOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const char* data, size_t n) override {
    if (fd_ < 0) return false;
    while (n > 0) {
      ssize_t w = ::write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) note_.fail(name_);
      if (w == 0) note_.fail(name_, "nothing could be written");
      if (w <= 0) return false;
      data += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  bool sync() override {
    if (fd_ < 0) return false;
    for (;;) {
      if (::fsync(fd_) == 0) return true;
      if (errno != EINTR) {
        note_.fail(name_);
        return false;
      }
    }
  }
  bool close() override {
    if (fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    // On Linux the descriptor is gone even when close reports EINTR, so it
    // must not be closed a second time; the error still counts.
    if (::close(fd) == 0) return true;
    note_.fail(name_);
    return false;
  }

 private:
  int fd_;
  std::string name_;
  ErrorNote& note_;
};

class PosixLock : public DirectoryLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }  // closing releases the flock

 private:
  int fd_;
};

class PosixFileSystem : public FileSystem {
 public:
  // dirFd is AT_FDCWD for the current directory, else an open directory that
  // this object owns (or -1 when it could not be opened: every call fails).
  // `folder` is how the user named the directory ("" for the current one).
  PosixFileSystem(int dirFd, const std::string& folder)
      : dir_(dirFd), note_(folder.empty() || folder.back() == '/' ? folder : folder + "/") {
    if (dir_ < 0 && dir_ != AT_FDCWD) folderError_ = folder + ": " + std::strerror(errno);
  }
  ~PosixFileSystem() override {
    if (dir_ >= 0) ::close(dir_);
  }

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    // O_NONBLOCK only matters for a FIFO left at the name: without it the
    // open would wait for a writer forever. Regular files ignore it.
    int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      const int error = errno;
      // A link whose target is gone (a drive not mounted just now, say) also
      // gives ENOENT; only a name that is not there at all is missing.
      struct stat link;
      const bool missing = errno == ENOENT &&
                           ::fstatat(dir_, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 &&
                           errno == ENOENT;
      result = missing ? OpenResult::kMissing : OpenResult::kFailed;
      if (!missing) note_.fail(name, std::strerror(error));
      return nullptr;
    }
    struct stat st;
    const bool statted = ::fstat(fd, &st) == 0;
    if (!statted || !S_ISREG(st.st_mode)) {
      if (!statted)
        note_.fail(name);
      else
        note_.fail(name, S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : "not a regular file");
      ::close(fd);
      result = OpenResult::kFailed;
      return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      note_.fail(name);
      ::close(fd);
      result = OpenResult::kFailed;
      return nullptr;
    }
    result = OpenResult::kOk;
    return std::make_unique<PosixInput>(fd, name, note_);
  }

  std::unique_ptr<OutputFile> createFresh(const std::string& name) override {
    // Unlinking a symlink removes the link, never its target; O_EXCL with
    // O_NOFOLLOW then refuses anything that appeared at the name meanwhile.
    if (::unlinkat(dir_, name.c_str(), 0) != 0 && errno != ENOENT) {
      note_.fail(name);
      return nullptr;
    }
    int fd =
        ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) {
      note_.fail(name);
      return nullptr;
    }
    return std::make_unique<PosixOutput>(fd, name, note_);
  }

  bool remove(const std::string& name) override {
    if (::unlinkat(dir_, name.c_str(), 0) == 0 || errno == ENOENT) return true;
    note_.fail(name);
    return false;
  }

  bool replace(const std::string& from, const std::string& to) override {
    if (::renameat(dir_, from.c_str(), dir_, to.c_str()) == 0) return true;
    note_.fail(from + " -> " + to);
    return false;
  }

  bool syncDirectory() override {
    int fd = openDirectory();
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    if (!ok) note_.fail(".");
    return ::close(fd) == 0 && ok;
  }

  std::unique_ptr<DirectoryLock> lockDirectory() override {
    // A descriptor of its own: flock belongs to the open file description,
    // so the lock is not shared with anything else this process has open.
    int fd = openDirectory();
    if (fd < 0) return nullptr;
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        note_.fail(".");
        ::close(fd);
        return nullptr;
      }
    }
    return std::make_unique<PosixLock>(fd);
  }

  std::string lastError() const override {
    return folderError_.empty() ? note_.text() : folderError_;
  }

 private:
  int openDirectory() {
    const int fd = ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) note_.fail(".");
    return fd;
  }

  int dir_;
  ErrorNote note_;
  // Why the directory itself could not be opened: the reason of every failure.
  std::string folderError_;
};

}  // namespace

std::unique_ptr<FileSystem> makePosixFileSystem() {
  return std::make_unique<PosixFileSystem>(AT_FDCWD, "");
}

std::unique_ptr<FileSystem> makePosixFileSystem(const std::string& directory) {
  return std::make_unique<PosixFileSystem>(
      ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC), directory);
}

}  // namespace vm
