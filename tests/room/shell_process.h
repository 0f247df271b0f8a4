#pragma once
// The room tests' programs and servers, each a shell command in a process
// of its own.
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <string>

extern char** environ;

namespace vm::test {

// Starts `cmd` under /bin/sh -c; its process id, or -1.
inline pid_t spawnShell(const std::string& cmd) {
  const char* argv[] = {"sh", "-c", cmd.c_str(), nullptr};
  pid_t pid = -1;
  if (posix_spawn(&pid, "/bin/sh", nullptr, nullptr, const_cast<char**>(argv), environ) != 0)
    return -1;
  return pid;
}

// Waits for the process `pid` to end: its exit status, or -1 when it did
// not exit (a signal) or is none.
inline int finish(pid_t pid) {
  int status = 0;
  if (pid <= 0 || waitpid(pid, &status, 0) != pid) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace vm::test
