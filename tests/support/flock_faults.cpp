#include "support/flock_faults.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>

namespace {
bool gFlockFails = false;
}

namespace vm::test {

void setFlockFails(bool fails) {
  gFlockFails = fails;
}

}  // namespace vm::test

// Defined in the test program itself, this flock is the one that the code
// under test calls; otherwise it is the system call itself.
extern "C" int flock(int fd, int operation) {
  if (gFlockFails) {
    errno = ENOLCK;
    return -1;
  }
  return static_cast<int>(::syscall(SYS_flock, fd, operation));
}
