#pragma once
// A file system held in memory: the answer file logic runs against it in
// tests and fuzzing exactly as against the disk.
#include <map>
#include <string>

#include "platform/file_system.h"

namespace vm {

class MemoryFileSystem : public FileSystem {
 public:
  std::map<std::string, std::string> files;
  // Names that exist but cannot be opened for reading (a directory, say).
  std::map<std::string, bool> unreadable;
  // Bytes handed out per read call, to exercise buffer boundaries.
  size_t readChunk = 1 << 16;

  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override;
  std::unique_ptr<OutputFile> createFresh(const std::string& name,
                                          const std::string& permissionsOf) override;
  bool remove(const std::string& name) override;
  bool replace(const std::string& from, const std::string& to) override;
  bool syncDirectory() override { return true; }
  std::unique_ptr<FileLock> lock(const std::string& name, const LockWait& keepWaiting) override;
};

}  // namespace vm
