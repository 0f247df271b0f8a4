#include "platform/posix/settings_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "platform/messages.h"
#include "platform/posix/data_folder.h"

namespace vm {

namespace {

std::string failure(const std::string& path, int error) {
  return fillIn(message("cannot write %s: %s"), {path, std::strerror(error)});
}

bool writeAll(int fd, std::string_view text) {
  while (!text.empty()) {
    const ssize_t n = ::write(fd, text.data(), text.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    text.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

std::optional<std::string> readSmallFile(const std::string& path, size_t maxBytes) {
  // Non-blocking: a pipe in the file's place must not hold up the start.
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
  if (fd < 0) return std::nullopt;
  std::optional<std::string> text;
  struct stat st;
  if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && static_cast<size_t>(st.st_size) <= maxBytes) {
    text.emplace();
    // A file that grew since it was looked at is refused all the same.
    char buffer[4096];
    for (;;) {
      const ssize_t n = ::read(fd, buffer, sizeof buffer);
      if (n < 0 && errno == EINTR) continue;
      if (n < 0) {
        text.reset();
        break;
      }
      if (n == 0) break;
      text->append(buffer, static_cast<size_t>(n));
      if (text->size() > maxBytes) {
        text.reset();
        break;
      }
    }
  }
  ::close(fd);
  return text;
}

std::string replaceFile(const std::string& folder, const std::string& name, std::string_view text) {
  if (std::string problem = makeDataFolder(folder); !problem.empty()) return problem;
  const std::string path = folder + "/" + name;
  // A name of its own for each writer: two games that end at once each
  // write a whole file, and the last rename wins.
  std::string temp = path + ".XXXXXX";
  const int fd = ::mkostemp(temp.data(), O_CLOEXEC);
  if (fd < 0) return failure(path, errno);
  int error = 0;
  if (!writeAll(fd, text) || ::fsync(fd) != 0) error = errno ? errno : EIO;
  if (::close(fd) != 0 && error == 0) error = errno;
  if (error == 0 && ::rename(temp.c_str(), path.c_str()) != 0) error = errno;
  if (error != 0) {
    ::unlink(temp.c_str());
    return failure(path, error);
  }
  return {};
}

}  // namespace vm
