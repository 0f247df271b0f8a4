#pragma once
// The files of this machine, through the POSIX calls.
#include <memory>
#include <string>

#include "platform/file_system.h"

namespace vm {

// The real file system, relative to the current working directory. A write
// past a file size limit (ulimit -f) is then a failed write, not the end of
// the program.
std::unique_ptr<FileSystem> makePosixFileSystem();
// The real file system, relative to `directory` (opened once, here). When it
// cannot be opened every operation fails; nothing is ever taken as missing.
std::unique_ptr<FileSystem> makePosixFileSystem(const std::string& directory);

}  // namespace vm
