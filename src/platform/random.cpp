#include "platform/random.h"

#include <bit>
#include <cmath>

namespace vm {

void RandomGenerator::seedRandom(Real seed) {
  seedWith(std::bit_cast<uint32_t>(seed));
}

void RandomGenerator::seedWith(uint64_t seed) {
  engine_.seed(seed);
}

Real RandomGenerator::nextRandom() {
  // 24 random bits fill the mantissa exactly, so the largest value is
  // 1 - 2^-24, which is below 1 in single precision.
  return static_cast<Real>(engine_() >> 40) * 0x1p-24f;
}

Real floorOf(Real v) {
  return std::floor(v);
}

}  // namespace vm
