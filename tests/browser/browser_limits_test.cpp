// The browser over a line far longer than any screen can show.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>

#include "support/fault_file_system.h"
#include "support/replay_harness.h"
#include "support/sanitizer.h"

namespace vm {
namespace {

using test::TempDir;

// A record whose name is 1 GiB long (a hole in a sparse file, so it costs no
// disk): both views read it, key after key, in a few MB. Where the address
// space is limited (ulimit -v) the program would otherwise end with an
// allocation failure; the sanitizers' own reservations rule that limit out,
// so there the peak memory alone tells.
TEST(BrowserLimits, AGigabyteLineIsReadInAFewMegabytes) {
  TempDir dir;
  const std::string rest = test::taggedRecord("x").substr(3) + "\r\n";
  const off_t nameLength = off_t(1) << 30;
  const int fd = ::open(dir.file("vastot.dat").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
  ASSERT_GE(fd, 0);
  const std::string tail = "\r\n" + rest;
  ASSERT_EQ(::pwrite(fd, tail.data(), tail.size(), nameLength), static_cast<ssize_t>(tail.size()));
  ::close(fd);

  const int pid = test::startChild([&] {
#if !VM_TEST_UNDER_ASAN
    const rlimit limit{512 << 20, 512 << 20};
    if (::setrlimit(RLIMIT_AS, &limit) != 0) return 99;
#endif
    // The chooser, the player's pages and back, then the view by question.
    return test::runScript(dir,
                           test::kIntroKeys + "2{Enter}{Enter}{Esc}{Esc}3{Enter}{Esc}{Esc}{Esc}")
        .status;
  });
  ASSERT_GT(pid, 0);
  int status = 0;
  rusage usage{};
  ASSERT_EQ(::wait4(pid, &status, 0, &usage), pid);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
  EXPECT_LT(usage.ru_maxrss, 128 * 1024) << "KiB at the peak";
  std::printf("peak memory: %ld KiB\n", usage.ru_maxrss);
}

}  // namespace
}  // namespace vm
