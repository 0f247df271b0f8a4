#include "platform/posix/replacing_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <random>

namespace vm {

namespace {

// The signals that end a program politely; a named copy goes with them.
constexpr int kEndSignals[] = {SIGINT, SIGTERM, SIGHUP};

// The named copy being written (one at a time), for the signal handler:
// its path, and whether it is there to be removed.
char gNamedCopy[PATH_MAX];
volatile sig_atomic_t gNamedCopyThere = 0;

extern "C" void removeCopyAndEnd(int signal) {
  if (gNamedCopyThere) ::unlink(gNamedCopy);
  // Ended by the signal itself, as without the handler: the caller's shell
  // sees the usual status.
  std::signal(signal, SIG_DFL);
  ::raise(signal);
}

// Keeps the ending signals waiting while a name is taken or given up, so
// that none falls between the step and its note.
class EndSignalsHeld {
 public:
  EndSignalsHeld() {
    sigset_t set;
    sigemptyset(&set);
    for (int s : kEndSignals) sigaddset(&set, s);
    sigprocmask(SIG_BLOCK, &set, &old_);
  }
  ~EndSignalsHeld() { sigprocmask(SIG_SETMASK, &old_, nullptr); }

 private:
  sigset_t old_;
};

std::string folderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

std::string baseOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// What `>` gives a new file.
mode_t newFileMode() {
  const mode_t mask = ::umask(0);
  ::umask(mask);
  return 0666 & ~mask;
}

std::string reason(const std::string& path, int error) {
  return path + ": " + std::strerror(error);
}

class PosixReplacingFile : public ReplacingFile {
 public:
  // `path` is the file replaced; `shown` names it in messages.
  PosixReplacingFile(std::string path, std::string shown, int fd, int folder, std::string named,
                     bool direct)
      : path_(std::move(path)),
        shown_(std::move(shown)),
        fd_(fd),
        folder_(folder),
        named_(std::move(named)),
        direct_(direct) {}

  ~PosixReplacingFile() override {
    if (fd_ >= 0) ::close(fd_);
    if (!named_.empty()) {
      EndSignalsHeld held;
      if (gNamedCopyThere) ::unlinkat(folder_, named_.c_str(), 0);
      gNamedCopyThere = 0;
      for (size_t i = 0; i < std::size(kEndSignals); ++i)
        sigaction(kEndSignals[i], &oldActions_[i], nullptr);
    }
    if (folder_ >= 0) ::close(folder_);
  }

  // Set up once the named copy exists (under EndSignalsHeld).
  void watchNamedCopy() {
    std::snprintf(gNamedCopy, sizeof gNamedCopy, "%s/%s", folderOf(path_).c_str(), named_.c_str());
    gNamedCopyThere = 1;
    for (size_t i = 0; i < std::size(kEndSignals); ++i) {
      sigaction(kEndSignals[i], nullptr, &oldActions_[i]);
      // An ignored signal (nohup) stays ignored.
      if (oldActions_[i].sa_handler == SIG_IGN) continue;
      struct sigaction a {};
      a.sa_handler = removeCopyAndEnd;
      sigemptyset(&a.sa_mask);
      sigaction(kEndSignals[i], &a, nullptr);
    }
  }

  bool write(const char* data, size_t n) override {
    while (n > 0) {
      const ssize_t w = ::write(fd_, data, n);
      if (w < 0 && errno == EINTR) continue;
      if (w <= 0) return fail(w < 0 ? errno : ENOSPC);
      data += w;
      n -= static_cast<size_t>(w);
    }
    return true;
  }

  bool commit() override {
    if (direct_) {
      const int fd = fd_;
      fd_ = -1;
      return ::close(fd) == 0 || fail(errno);
    }
    // On the disk before it takes the earlier file's place: a power cut
    // leaves one of the two whole.
    if (::fsync(fd_) != 0 && errno != EINVAL) return fail(errno);
    const std::string target = baseOf(path_);
    EndSignalsHeld held;
    if (named_.empty()) {
      // The unnamed file gets a name of its own for a moment: a link cannot
      // take the place of an existing file, a rename can.
      const std::string linked = uniqueName(target);
      const std::string self = "/proc/self/fd/" + std::to_string(fd_);
      if (::linkat(AT_FDCWD, self.c_str(), folder_, linked.c_str(), AT_SYMLINK_FOLLOW) != 0 &&
          ::linkat(fd_, "", folder_, linked.c_str(), AT_EMPTY_PATH) != 0)
        return fail(errno);
      if (::renameat(folder_, linked.c_str(), folder_, target.c_str()) != 0) {
        const int error = errno;
        ::unlinkat(folder_, linked.c_str(), 0);
        return fail(error);
      }
    } else {
      if (::renameat(folder_, named_.c_str(), folder_, target.c_str()) != 0) return fail(errno);
      gNamedCopyThere = 0;
    }
    const int fd = fd_;
    fd_ = -1;
    ::close(fd);
    return true;
  }

  std::string error() const override { return error_; }

  // A name that no file in the folder has, for the copy beside `target`.
  static std::string uniqueName(const std::string& target) {
    // Drawn afresh each time, so that a forked process never repeats the
    // names of its parent.
    std::random_device device;
    const uint64_t draw = uint64_t{device()} << 32 | device();
    char tail[24];
    std::snprintf(tail, sizeof tail, ".%016llx", static_cast<unsigned long long>(draw));
    return "." + target + tail;
  }

 private:
  bool fail(int error) {
    error_ = reason(shown_, error);
    return false;
  }

  std::string path_;
  std::string shown_;
  int fd_;
  int folder_;
  std::string named_;  // the copy's name in the folder; empty for an unnamed one
  bool direct_;
  std::string error_;
  struct sigaction oldActions_[std::size(kEndSignals)]{};
};

// Gives the new file the target's mode and group, or what `>` would give.
void takeOverPermissions(int fd, const struct stat* target) {
  struct stat st;
  if (::fstat(fd, &st) != 0) return;  // the file stays private, which loses nothing
  mode_t mode = newFileMode();
  if (target) {
    mode = target->st_mode & 0777;
    if (st.st_uid != target->st_uid) (void)!::fchown(fd, target->st_uid, static_cast<gid_t>(-1));
    // The group's bits are for the target's group only.
    if (st.st_gid != target->st_gid && ::fchown(fd, static_cast<uid_t>(-1), target->st_gid) != 0)
      mode &= ~static_cast<mode_t>(070);
  }
  (void)::fchmod(fd, mode);
}

}  // namespace

std::unique_ptr<ReplacingFile> openReplacingFile(const std::string& given, std::string& error,
                                                 ReplacementCopy copy) {
  struct stat target;
  bool exists = ::lstat(given.c_str(), &target) == 0;
  std::string path = given;
  // Through a symlink to an ordinary file, that file is replaced and the
  // link kept.
  if (exists && S_ISLNK(target.st_mode)) {
    char real[PATH_MAX];
    if (::stat(given.c_str(), &target) == 0 && S_ISREG(target.st_mode) &&
        ::realpath(given.c_str(), real))
      path = real;
    else
      exists = ::lstat(given.c_str(), &target) == 0;
  }
  if (exists && !S_ISREG(target.st_mode)) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_NOCTTY | O_CLOEXEC, 0666);
    if (fd < 0) {
      error = reason(given, errno);
      return nullptr;
    }
    return std::make_unique<PosixReplacingFile>(path, given, fd, -1, "", true);
  }
  const std::string folderPath = folderOf(path);
  const int folder = ::open(folderPath.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC);
  if (folder < 0) {
    error = reason(given, errno);
    return nullptr;
  }
  int fd = -1;
  if (copy == ReplacementCopy::kUnnamedWhereItCan) {
    fd = ::open(folderPath.c_str(), O_TMPFILE | O_WRONLY | O_CLOEXEC, 0600);
    // Where the file system has no unnamed files, a named one serves.
    if (fd < 0 && errno != EOPNOTSUPP && errno != EISDIR && errno != EINVAL) {
      error = reason(given, errno);
      ::close(folder);
      return nullptr;
    }
  }
  std::unique_ptr<PosixReplacingFile> file;
  if (fd >= 0) {
    file = std::make_unique<PosixReplacingFile>(path, given, fd, folder, "", false);
  } else {
    EndSignalsHeld held;
    std::string named;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
      named = PosixReplacingFile::uniqueName(baseOf(path));
      fd = ::openat(folder, named.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC,
                    0600);
      if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
      error = reason(given, errno);
      ::close(folder);
      return nullptr;
    }
    file = std::make_unique<PosixReplacingFile>(path, given, fd, folder, named, false);
    file->watchNamedCopy();
  }
  takeOverPermissions(fd, exists ? &target : nullptr);
  return file;
}

}  // namespace vm
