#pragma once
#include <string>

namespace vm {

// Runs `program` with `argv` in place of this process (execv): the same
// process, its environment and open files. Returns only when that failed,
// with the reason.
std::string runInstead(const std::string& program, char** argv);

}  // namespace vm
