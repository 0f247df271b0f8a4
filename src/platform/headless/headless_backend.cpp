/*
 * Moves a virtual clock by one millisecond for each empty poll and each clock reading, while
 * taking a key costs no time. The clock moves before the observer is told, and a key it pushes
 * during an empty poll comes out at the next one.
 */
#include "platform/headless/headless_backend.h"

#include <cmath>

namespace vm {

namespace {
constexpr uint64_t kDayMs = 86400000;
}

HeadlessBackend::HeadlessBackend(double startSeconds)
    : startMs_(static_cast<uint64_t>(std::llround(startSeconds * 1000.0)) % kDayMs) {}

void HeadlessBackend::openDisplay(const Framebuffer& fb) {
  live_ = &fb;
}

void HeadlessBackend::closeDisplay() {
  // The copy outlives the caller's framebuffer; closing twice keeps it.
  if (live_) last_ = *live_;
  live_ = nullptr;
}

const Framebuffer* HeadlessBackend::screen() const {
  if (live_) return live_;
  return last_ ? &*last_ : nullptr;
}

std::string HeadlessBackend::pollKey() {
  if (!keys_.empty()) {
    std::string key = std::move(keys_.front());
    keys_.pop_front();
    emptyPolls_ = 0;
    return key;
  }
  ++emptyPolls_;
  advance();
  if (observer_) observer_->onEmptyPoll(*this);
  return {};
}

double HeadlessBackend::clockSeconds() {
  advance();
  if (observer_) observer_->onClockReading(*this);
  return static_cast<double>((startMs_ + elapsedMs_) % kDayMs) / 1000.0;
}

}  // namespace vm
