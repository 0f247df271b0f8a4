#pragma once
// The files of this machine, through the POSIX calls.
#include <cstdint>
#include <memory>
#include <optional>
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

// A file's group and its mode (st_mode: type and permission bits).
struct FileOwnership {
  uint32_t group = 0;
  uint32_t mode = 0;
};

// What a lock file gets so that everyone who may change the file it guards
// can lock it: the group, when it must be set, and the group's bits to add.
struct LockFileSharing {
  std::optional<uint32_t> group;
  uint32_t groupBits = 0;
  friend bool operator==(const LockFileSharing&, const LockFileSharing&) = default;
};

// The guarded file's group and its group read and write bits; without that
// file, the group of a folder that hands its group down (set-group-ID) and
// read and write for it when the folder lets the group write; else nothing.
LockFileSharing lockFileSharing(const std::optional<FileOwnership>& guarded,
                                const FileOwnership& folder);

}  // namespace vm
