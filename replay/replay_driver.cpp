/*
 * Walks through the script's events with one index, next_, which only moves forward. The backend
 * calls in at each empty poll and clock reading; enough empty polls in a row count as waiting, and
 * then due shots are written and the next key is handed over. Ending a replay early is done by
 * throwing ReplayStop through the program.
 */
#include "replay/replay_driver.h"

#include <cstdio>
#include <filesystem>
#include <fstream>

#include "platform/headless/shot.h"

namespace vm::replay {

ReplayDriver::ReplayDriver(std::vector<ScriptEvent> events, std::string shotsDir, double maxSeconds)
    : events_(std::move(events)),
      shotsDir_(std::move(shotsDir)),
      maxMs_(static_cast<uint64_t>(maxSeconds * 1000.0)) {}

void ReplayDriver::start(HeadlessBackend& backend) {
  while (next_ < events_.size() && events_[next_].kind == ScriptEvent::Kind::kKey &&
         events_[next_].timing == ScriptEvent::Timing::kNow)
    backend.pushKey(events_[next_++].key);
}

// next_ must be at a key event when this is called.
void ReplayDriver::handOver(HeadlessBackend& backend) {
  backend.pushKey(events_[next_++].key);
  // Keys typed ahead follow the one just handed over at once.
  while (next_ < events_.size() && events_[next_].kind == ScriptEvent::Kind::kKey &&
         events_[next_].timing == ScriptEvent::Timing::kNow)
    backend.pushKey(events_[next_++].key);
}

void ReplayDriver::writeShot(HeadlessBackend& backend, const std::string& name) {
  const Framebuffer* fb = backend.screen();
  // With no screen yet the shot is skipped, but the caller still moves past it.
  if (!fb) return;
  std::error_code ec;
  std::filesystem::create_directories(shotsDir_, ec);
  const std::string base = (std::filesystem::path(shotsDir_) / name).string();
  bool ok = writePng(*fb, base + ".png");
  std::ofstream txt(base + ".txt", std::ios::binary);
  txt << readBackScreen(*fb);
  // Closing flushes the text, so a late write error shows in the test below.
  txt.close();
  if (!ok || !txt) {
    std::fprintf(stderr, "visamestari-replay: cannot write the shot %s\n", base.c_str());
    throw ReplayStop{2};
  }
}

void ReplayDriver::onEmptyPoll(HeadlessBackend& backend) {
  const uint64_t polls = backend.emptyPollsInARow();
  if (polls < kWaitingPolls) {
    checkHang(backend);
    return;
  }
  // Only the poll that reaches the threshold sets the start, so {wait 2} runs for 2000 ms from
  // there.
  if (polls == kWaitingPolls) waitStartMs_ = backend.elapsedMs();
  lastWaitingMs_ = backend.elapsedMs();
  if (backend.keysWaiting()) return;
  while (next_ < events_.size()) {
    const ScriptEvent& e = events_[next_];
    if (e.kind == ScriptEvent::Kind::kShot) {
      writeShot(backend, e.shotName);
      // Moving on at once keeps later polls in the same wait from writing the shot again.
      ++next_;
      continue;
    }
    if (e.timing == ScriptEvent::Timing::kAfterWait &&
        static_cast<double>(backend.elapsedMs() - waitStartMs_) < e.waitSeconds * 1000.0)
      return;
    handOver(backend);
    return;
  }
  throw ReplayStop{3};
}

void ReplayDriver::onClockReading(HeadlessBackend& backend) {
  checkHang(backend);
}

void ReplayDriver::checkHang(HeadlessBackend& backend) {
  if (backend.emptyPollsInARow() >= kWaitingPolls) return;
  // Time is measured from the last poll that counted as waiting, or from 0 before the first one.
  if (backend.elapsedMs() - lastWaitingMs_ > maxMs_) throw ReplayStop{4};
}

void ReplayDriver::finish(HeadlessBackend& backend) {
  // Stops at the first key left over; shots behind it are not written.
  while (next_ < events_.size() && events_[next_].kind == ScriptEvent::Kind::kShot)
    writeShot(backend, events_[next_++].shotName);
}

}  // namespace vm::replay
