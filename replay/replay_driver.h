#pragma once
// Drives the program on the headless backend from a key script: hands keys
// over when the program waits, writes shots, and guards against hangs.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/headless/headless_backend.h"
#include "replay/script.h"

namespace vm::replay {

// Ends a replay from inside the program's loops with an exit status.
struct ReplayStop {
  int status;
};

class ReplayDriver : public HeadlessBackend::Observer {
 public:
  ReplayDriver(std::vector<ScriptEvent> events, std::string shotsDir, double maxSeconds);

  // Puts the keys typed ahead ({now} before the first key) into the buffer.
  void start(HeadlessBackend& backend);
  // Writes the shots still due when the program has ended.
  void finish(HeadlessBackend& backend);

  void onEmptyPoll(HeadlessBackend& backend) override;
  void onClockReading(HeadlessBackend& backend) override;

 private:
  void handOver(HeadlessBackend& backend);
  void writeShot(HeadlessBackend& backend, const std::string& name);
  void checkHang(HeadlessBackend& backend);

  std::vector<ScriptEvent> events_;
  size_t next_ = 0;
  std::string shotsDir_;
  uint64_t maxMs_;
  uint64_t waitStartMs_ = 0;
  uint64_t lastWaitingMs_ = 0;
};

}  // namespace vm::replay
