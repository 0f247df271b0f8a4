#pragma once
// Golden screens: a shot compared pixel for pixel with a PNG kept in
// tests/golden. Run the tests with VISAMESTARI_REBASELINE=1 to write the
// current shots as the new goldens instead.
#include <string>

#include "support/replay_harness.h"

namespace vm::test {

// Empty when the shot matches its golden (or was re-baselined); otherwise
// a description of the first differences.
std::string compareWithGolden(const ReplayResult& run, const std::string& shot,
                              const std::string& golden);

}  // namespace vm::test
