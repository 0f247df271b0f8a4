#pragma once
// Another file system, with the program kept live through long work on it:
// a count or a copy over a huge answer file, or a save that waits for
// another program's save.
#include <chrono>
#include <optional>

#include "platform/backend.h"
#include "platform/file_system.h"

namespace vm {

class ResponsiveFileSystem : public ForwardingFileSystem {
 public:
  // How long reading goes on after an end was asked for (a count for the
  // browser over a huge file, say); longer work is abandoned. A change of
  // the answer file that holds its lock is finished whatever it takes, so
  // the survey just typed is kept on a slow or busy machine too; a second
  // signal still ends the program at once.
  static constexpr auto kEndGrace = std::chrono::milliseconds(500);

  ResponsiveFileSystem(FileSystem& inner, Backend& backend)
      : ForwardingFileSystem(inner), backend_(backend) {}

  // Before every read of a file it hands out, the backend takes its events;
  // an end asked for ends the work (ProgramEnd) once kEndGrace has passed.
  std::unique_ptr<InputFile> openRead(const std::string& name, OpenResult& result) override;
  // Between the tries of a lock that another program holds the backend
  // waits for events (the window stays live), and an end asked for ends the
  // wait at once: nothing is at stake yet. While the lock is held no end
  // cuts the reads short.
  std::unique_ptr<FileLock> lock(const std::string& name, const LockWait& keepWaiting) override;

  // Called before each read: throws ProgramEnd when the end has waited long
  // enough.
  void beforeRead();

 private:
  Backend& backend_;
  std::optional<std::chrono::steady_clock::time_point> endSeen_;
  int locksHeld_ = 0;
};

}  // namespace vm
