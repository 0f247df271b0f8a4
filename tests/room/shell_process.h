#pragma once
// The room tests' programs and servers, each a shell command in a process
// of its own.
#include <spawn.h>
#include <sys/types.h>
#include <sys/wait.h>

#include <chrono>
#include <string>
#include <thread>

#include "support/replay_harness.h"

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

// Starts the scripted server `script` (a Python program of the tests that
// writes the port it listens on into `portFile` once it listens) with the
// shell words `args` after the port file, and waits up to 20 s for that
// file. Its process id, or -1; the file is missing when it did not start.
inline pid_t startScriptedServer(const std::string& script, const std::string& portFile,
                                 const std::string& args = "") {
  const pid_t pid = spawnShell("exec python3 '" + script + "' '" + portFile + "'" + args);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (pid > 0 && !fileExists(portFile) && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  return pid;
}

}  // namespace vm::test
