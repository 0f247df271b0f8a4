/*
 * Replaces the running program, or reports why it couldn't.
 */
#include "platform/posix/run_instead.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace vm {

// `argv` must end with a null pointer; PATH is not searched.
std::string runInstead(const std::string& program, char** argv) {
  ::execv(program.c_str(), argv);
  return std::strerror(errno);
}

}  // namespace vm
