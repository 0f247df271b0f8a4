/*
 * Measures waits on a clock that restarts at midnight, letting the backend idle between readings.
 */
#include "platform/clock.h"

#include <cmath>

#include "platform/backend.h"

namespace vm {

Real secondsBetween(Real start, Real reading) {
  Real d = reading - start;
  // From 86390 to 5 the difference is -86385; adding a day gives 15.
  if (d < 0) d += kSecondsPerDay;
  return d;
}

Real Clock::secondsSinceMidnight() {
  double s = std::fmod(backend_.clockSeconds(), 86400.0);
  if (s < 0) s += 86400.0;
  return static_cast<Real>(s);
}

void Clock::pauseSeconds(Real k) {
  waitUntilMoreThan(secondsSinceMidnight(), k);
}

void Clock::waitUntilMoreThan(Real start, Real k) {
  for (;;) {
    const Real passed = secondsBetween(start, secondsSinceMidnight());
    if (passed > k) return;
    // Asked before each idle, so a close ends even a long wait.
    if (backend_.quitRequested()) throw ProgramEnd{};
    backend_.idleFor(k - passed);
  }
}

}  // namespace vm
