#pragma once
#include <cstdint>
#include <optional>

namespace vm {

// Tests that compare a real run with a scripted one fix the random seed (and
// so the star field) through VISAMESTARI_SEED; a person never sets it. False
// when it is set but is not a whole number.
bool seedFromEnvironment(std::optional<uint64_t>& seed);

}  // namespace vm
