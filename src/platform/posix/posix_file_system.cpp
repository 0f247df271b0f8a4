#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <time.h>

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstring>

#include "platform/file_system.h"
#include "platform/messages.h"
#include "platform/posix/posix_file_system.h"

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
  std::string shownName(const std::string& name) const { return folder_ + name; }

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
  std::optional<FileIdentity> identity() override {
    struct stat st;
    timespec now{};
    if (::fstat(fd_, &st) != 0 || clock_gettime(CLOCK_REALTIME, &now) != 0) return std::nullopt;
    const auto ns = [](const timespec& t) { return int64_t{t.tv_sec} * 1000000000 + t.tv_nsec; };
    const FileIdentity id{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                          static_cast<uint64_t>(st.st_size), ns(st.st_mtim), ns(st.st_ctim)};
    // A change made within the same tick of the kernel's file clock (a few
    // milliseconds) as the last one keeps the times; so does one within the
    // same second where the file system keeps whole seconds only.
    const bool wholeSeconds = st.st_mtim.tv_nsec == 0 && st.st_ctim.tv_nsec == 0;
    const int64_t quiet = wholeSeconds ? int64_t{2000000000} : int64_t{50000000};
    if (ns(now) - std::max(id.modifiedNs, id.changedNs) < quiet) return std::nullopt;
    return id;
  }
  bool seek(uint64_t offset) override {
    if (::lseek(fd_, static_cast<off_t>(offset), SEEK_SET) >= 0) return true;
    note_.fail(name_);
    return false;
  }

 private:
  int fd_;
  std::string name_;
  ErrorNote& note_;
};

class PosixOutput : public OutputFile {
 public:
  // `dir` is the directory the file was created in, for isAt.
  PosixOutput(int fd, std::string name, ErrorNote& note, int dir, const struct stat& st)
      : fd_(fd), name_(std::move(name)), note_(note), dir_(dir), dev_(st.st_dev), ino_(st.st_ino) {}
  ~PosixOutput() override {
    if (fd_ >= 0) ::close(fd_);
  }
  bool write(const char* data, size_t n) override {
    if (fd_ < 0) return false;
    while (n > 0) {
      ssize_t w = ::write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w < 0) note_.fail(name_);
      if (w == 0) note_.fail(name_, message("nothing could be written"));
      if (w <= 0) return false;
      data += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }
  bool cutTo(uint64_t size) override {
    if (fd_ < 0) return false;
    for (;;) {
      if (::ftruncate(fd_, static_cast<off_t>(size)) == 0) break;
      if (errno != EINTR) {
        note_.fail(name_);
        return false;
      }
    }
    if (::lseek(fd_, static_cast<off_t>(size), SEEK_SET) >= 0) return true;
    note_.fail(name_);
    return false;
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
  bool isAt(const std::string& name) override {
    struct stat st;
    return ::fstatat(dir_, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == dev_ &&
           st.st_ino == ino_;
  }

 private:
  int fd_;
  std::string name_;
  ErrorNote& note_;
  int dir_;
  dev_t dev_;
  ino_t ino_;
};

class PosixLock : public FileLock {
 public:
  explicit PosixLock(int fd) : fd_(fd) {}
  ~PosixLock() override { ::close(fd_); }  // closing releases either kind of lock

 private:
  int fd_;
};

enum class Try { kLocked, kBusy, kFailed };

// A record lock over the whole file, for file systems without flock (NFS
// without its lock manager answers flock with ENOLCK). The open file
// description's own kind where the kernel has it, so that, as with flock,
// the lock belongs to this descriptor and not to the whole process.
Try tryRecordLock(int fd) {
  struct flock fl {};
  fl.l_type = F_WRLCK;
  fl.l_whence = SEEK_SET;
  int r = ::fcntl(fd, F_OFD_SETLK, &fl);
  if (r != 0 && errno == EINVAL) r = ::fcntl(fd, F_SETLK, &fl);
  if (r == 0) return Try::kLocked;
  return errno == EAGAIN || errno == EACCES || errno == EINTR ? Try::kBusy : Try::kFailed;
}

Try tryLock(int fd) {
  if (::flock(fd, LOCK_EX | LOCK_NB) == 0) return Try::kLocked;
  if (errno == EWOULDBLOCK || errno == EINTR) return Try::kBusy;
  if (errno == ENOLCK || errno == EINVAL || errno == EOPNOTSUPP) return tryRecordLock(fd);
  return Try::kFailed;
}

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
        note_.fail(name,
                   S_ISDIR(st.st_mode) ? std::strerror(EISDIR) : message("not a regular file"));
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

  std::unique_ptr<OutputFile> createFresh(const std::string& name,
                                          const std::string& permissionsOf) override {
    struct stat model;
    const bool hasModel =
        ::fstatat(dir_, permissionsOf.c_str(), &model, 0) == 0 && S_ISREG(model.st_mode);
    // Unlinking a symlink removes the link, never its target; O_EXCL with
    // O_NOFOLLOW then refuses anything that appeared at the name meanwhile.
    if (::unlinkat(dir_, name.c_str(), 0) != 0 && errno != ENOENT) {
      note_.fail(name);
      return nullptr;
    }
    // Private until the model's bits are set, so that the copy of a private
    // file is never readable by others, not even for a moment.
    int fd = ::openat(dir_, name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                      hasModel ? 0600 : 0666);
    if (fd < 0) {
      note_.fail(name);
      return nullptr;
    }
    struct stat st;
    if (::fstat(fd, &st) != 0) {
      note_.fail(name);
      ::close(fd);
      return nullptr;
    }
    if (hasModel) {
      mode_t mode = model.st_mode & 0777;
      // Only an owner in that group (or root) may hand the file to it. The
      // group's bits must not go to whatever other group the copy got.
      if (st.st_gid != model.st_gid && ::fchown(fd, static_cast<uid_t>(-1), model.st_gid) != 0)
        mode &= ~static_cast<mode_t>(070);
      // Should this fail, the copy stays private, which loses nothing.
      (void)::fchmod(fd, mode);
    }
    return std::make_unique<PosixOutput>(fd, name, note_, dir_, st);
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

  std::unique_ptr<FileLock> lock(const std::string& name, const LockWait& keepWaiting) override {
    // A file rather than the directory: a directory that may be written but
    // not read (mode 0333) cannot be opened to be locked. flock needs no
    // write permission, so a lock file of another user still serves.
    // O_NONBLOCK only keeps a FIFO left at the name from holding the open.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(dir_, name.c_str(), O_RDWR | O_CREAT | kFlags, 0666);
    if (fd < 0 && (errno == EACCES || errno == EROFS)) {
      // A lock file that is there serves read-only too; one that is not, and
      // cannot be made, fails for the first reason, not for its absence.
      const int cannotMake = errno;
      fd = ::openat(dir_, name.c_str(), O_RDONLY | kFlags);
      if (fd < 0 && errno == ENOENT) errno = cannotMake;
    }
    if (fd < 0) {
      note_.fail(name);
      return nullptr;
    }
    // Owned from here, so that a wait that ends the program closes it.
    auto held = std::make_unique<PosixLock>(fd);
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
      note_.fail(name, message("not a regular file"));
      return nullptr;
    }
    for (;;) {
      switch (tryLock(fd)) {
        case Try::kLocked:
          return held;
        case Try::kFailed:
          note_.fail(name);
          return nullptr;
        case Try::kBusy:
          if (!keepWaiting()) return nullptr;
          break;
      }
    }
  }

  std::string shownName(const std::string& name) const override { return note_.shownName(name); }

  void shareLockFile(const std::string& name, const std::string& like) override {
    struct stat model, folder;
    if (::fstatat(dir_, ".", &folder, 0) != 0) return;
    const bool hasModel = ::fstatat(dir_, like.c_str(), &model, 0) == 0 && S_ISREG(model.st_mode);
    const LockFileSharing sharing = lockFileSharing(
        hasModel ? std::optional<FileOwnership>({model.st_gid, model.st_mode}) : std::nullopt,
        {folder.st_gid, folder.st_mode});
    if (!sharing.group && sharing.groupBits == 0) return;
    // Made here when missing, so that its bits are not left to the umask of
    // whichever player saves first; lock() then finds it.
    constexpr int kFlags = O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    int fd = ::openat(dir_, name.c_str(), O_RDONLY | O_CREAT | O_EXCL | kFlags, 0666);
    if (fd < 0 && errno == EEXIST) fd = ::openat(dir_, name.c_str(), O_RDONLY | kFlags);
    if (fd < 0) return;
    struct stat st;
    // Only the owner may change them: another's lock file is as it is.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid()) {
      mode_t bits = sharing.groupBits;
      // The group's bits must not go to whatever other group the file has.
      if (sharing.group && st.st_gid != *sharing.group &&
          ::fchown(fd, static_cast<uid_t>(-1), *sharing.group) != 0)
        bits = 0;
      const mode_t mode = (st.st_mode & 07777) | bits;
      if (mode != (st.st_mode & 07777)) (void)::fchmod(fd, mode);
    }
    ::close(fd);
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

namespace {

void writeErrorsInsteadOfSignals() {
  // Past a file size limit the kernel would end the program with SIGXFSZ in
  // the middle of a save; ignored, the write fails with EFBIG instead.
  std::signal(SIGXFSZ, SIG_IGN);
}

}  // namespace

LockFileSharing lockFileSharing(const std::optional<FileOwnership>& guarded,
                                const FileOwnership& folder) {
  constexpr uint32_t kGroupReadWrite = S_IRGRP | S_IWGRP;
  if (guarded) {
    const uint32_t bits = guarded->mode & kGroupReadWrite;
    if (bits == 0) return {};
    return {guarded->group, bits};
  }
  if ((folder.mode & S_ISGID) && (folder.mode & S_IWGRP)) return {folder.group, kGroupReadWrite};
  return {};
}

std::unique_ptr<FileSystem> makePosixFileSystem() {
  writeErrorsInsteadOfSignals();
  return std::make_unique<PosixFileSystem>(AT_FDCWD, "");
}

std::unique_ptr<FileSystem> makePosixFileSystem(const std::string& directory) {
  writeErrorsInsteadOfSignals();
  // O_PATH: the names in a directory that may be written but not read are
  // still reachable through it.
  return std::make_unique<PosixFileSystem>(
      ::open(directory.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC), directory);
}

}  // namespace vm
