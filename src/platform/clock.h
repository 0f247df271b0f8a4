#pragma once
#include "platform/real.h"

namespace vm {

class Backend;

inline constexpr Real kSecondsPerDay = 86400.0f;

// Seconds between two clock readings. The clock falls back to 0 at midnight,
// so a reading below the start means the wait crossed midnight.
Real secondsBetween(Real start, Real reading);

class Clock {
 public:
  explicit Clock(Backend& backend) : backend_(backend) {}

  Real secondsSinceMidnight();
  // Waits until a reading exceeds the start by more than k seconds; keys
  // pressed meanwhile stay waiting.
  void pauseSeconds(Real k);
  // The same wait, counted from an earlier reading.
  void waitUntilMoreThan(Real start, Real k);

 private:
  Backend& backend_;
};

}  // namespace vm
