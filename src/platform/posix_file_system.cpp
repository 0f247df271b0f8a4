#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_system.h"

namespace vm {

namespace {

class PosixInput : public InputFile {
 public:
  explicit PosixInput(int fd) : fd_(fd) {}
  ~PosixInput() override { ::close(fd_); }
  long read(char* buf, size_t n) override {
    for (;;) {
      ssize_t r = ::read(fd_, buf, n);
      if (r < 0 && errno == EINTR) continue;
      return static_cast<long>(r);
    }
  }

 private:
  int fd_;
};

class PosixOutput : public OutputFile {
 public:
  explicit PosixOutput(int fd) : fd_(fd) {}
  ~PosixOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const char* data, size_t n) override {
    if (fd_ < 0) return false;
    while (n > 0) {
      ssize_t w = ::write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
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
      if (errno != EINTR) return false;
    }
  }
  bool close() override {
    if (fd_ < 0) return false;
    int fd = fd_;
    fd_ = -1;
    // On Linux the descriptor is gone even when close reports EINTR, so it
    // must not be closed a second time; the error still counts.
    return ::close(fd) == 0;
  }

 private:
  int fd_;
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
  explicit PosixFileSystem(int dirFd) : dir_(dirFd) {}
  ~PosixFileSystem() override {
    if (dir_ >= 0) ::close(dir_);
  }

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override {
    // O_NONBLOCK only matters for a FIFO left at the name: without it the
    // open would wait for a writer forever. Regular files ignore it.
    int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) {
      // A link whose target is gone (a drive not mounted just now, say) also
      // gives ENOENT; only a name that is not there at all is missing.
      struct stat link;
      const bool missing = errno == ENOENT &&
                           ::fstatat(dir_, name.c_str(), &link, AT_SYMLINK_NOFOLLOW) != 0 &&
                           errno == ENOENT;
      result = missing ? OpenResult::kMissing : OpenResult::kFailed;
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      ::close(fd);
      result = OpenResult::kFailed;
      return nullptr;
    }
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0 || ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK) != 0) {
      ::close(fd);
      result = OpenResult::kFailed;
      return nullptr;
    }
    result = OpenResult::kOk;
    return std::make_unique<PosixInput>(fd);
  }

  std::unique_ptr<OutputFile> createFresh(const std::string& name) override {
    // Unlinking a symlink removes the link, never its target; O_EXCL with
    // O_NOFOLLOW then refuses anything that appeared at the name meanwhile.
    if (::unlinkat(dir_, name.c_str(), 0) != 0 && errno != ENOENT) return nullptr;
    int fd =
        ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0644);
    if (fd < 0) return nullptr;
    return std::make_unique<PosixOutput>(fd);
  }

  bool remove(const std::string& name) override {
    return ::unlinkat(dir_, name.c_str(), 0) == 0 || errno == ENOENT;
  }

  bool replace(const std::string& from, const std::string& to) override {
    return ::renameat(dir_, from.c_str(), dir_, to.c_str()) == 0;
  }

  bool syncDirectory() override {
    int fd = openDirectory();
    if (fd < 0) return false;
    bool ok = ::fsync(fd) == 0;
    return ::close(fd) == 0 && ok;
  }

  std::unique_ptr<DirectoryLock> lockDirectory() override {
    // A descriptor of its own: flock belongs to the open file description,
    // so the lock is not shared with anything else this process has open.
    int fd = openDirectory();
    if (fd < 0) return nullptr;
    while (::flock(fd, LOCK_EX) != 0) {
      if (errno != EINTR) {
        ::close(fd);
        return nullptr;
      }
    }
    return std::make_unique<PosixLock>(fd);
  }

 private:
  int openDirectory() { return ::openat(dir_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC); }

  int dir_;
};

}  // namespace

std::unique_ptr<FileSystem> makePosixFileSystem() {
  return std::make_unique<PosixFileSystem>(AT_FDCWD);
}

std::unique_ptr<FileSystem> makePosixFileSystem(const std::string& directory) {
  return std::make_unique<PosixFileSystem>(
      ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
}

}  // namespace vm
