#include "platform/posix/terminal.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>

#include "support/fault_file_system.h"
#include "support/replay_harness.h"

namespace vm {
namespace {

// Whether `fd` is open on /dev/null.
bool onDevNull(int fd) {
  struct stat null = {};
  struct stat st = {};
  return ::stat("/dev/null", &null) == 0 && ::fstat(fd, &st) == 0 && S_ISCHR(st.st_mode) &&
         st.st_rdev == null.st_rdev;
}

// In a child whose standard streams `closed` (bit k for descriptor k) are
// closed and the others a file each: the closed ones are then /dev/null, the
// open ones untouched, and the next file opened takes none of their numbers,
// so what goes to stderr never lands in it. The child's exit code says which
// of these failed (0: none).
TEST(OpenClosedStandardStreams, ClosedOnesGoToDevNullOpenOnesStayAsTheyAre) {
  test::TempDir dir;
  for (const int closed : {0b111, 0b100, 0b010, 0b001, 0b101, 0b000}) {
    SCOPED_TRACE("closed: " + std::to_string(closed));
    const std::string later = dir.file("later" + std::to_string(closed));
    const int pid = test::startChild([&] {
      ino_t kept[3] = {};
      for (int fd = 0; fd <= 2; ++fd) {
        if (closed & (1 << fd)) continue;
        const std::string own = dir.file("own" + std::to_string(fd));
        const int opened = ::open(own.c_str(), O_RDWR | O_CREAT | O_TRUNC, 0600);
        if (opened != fd && (::dup2(opened, fd) != fd || ::close(opened) != 0)) return 90;
        struct stat st {};
        ::fstat(fd, &st);
        kept[fd] = st.st_ino;
      }
      for (int fd = 0; fd <= 2; ++fd)
        if (closed & (1 << fd)) ::close(fd);
      if (!openClosedStandardStreams()) return 91;
      for (int fd = 0; fd <= 2; ++fd) {
        struct stat st {};
        if (closed & (1 << fd) ? !onDevNull(fd) : ::fstat(fd, &st) != 0 || st.st_ino != kept[fd])
          return 10 + fd;
      }
      const int next = ::open(later.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      if (next <= 2) return 20;
      if (std::fputs("visamestari: vastot.tmp: Is a directory\n", stderr) < 0 ||
          std::fflush(stderr) != 0)
        return 21;
      ::close(next);
      return 0;
    });
    ASSERT_GT(pid, 0);
    const int status = test::waitChild(pid);
    ASSERT_TRUE(WIFEXITED(status)) << status;
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_EQ(test::readFile(later), "");
  }
}

}  // namespace
}  // namespace vm
