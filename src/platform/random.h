#pragma once
#include <cstdint>
#include <random>

#include "platform/real.h"

namespace vm {

class RandomGenerator {
 public:
  // Seeds from a clock reading: different readings give different sequences.
  void seedRandom(Real seed);
  void seedWith(uint64_t seed);
  // Uniform in [0, 1); never 1, also as a single-precision real.
  Real nextRandom();

 private:
  std::mt19937_64 engine_{0};
};

Real floorOf(Real v);

}  // namespace vm
