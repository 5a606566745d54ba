#pragma once
// Seeded random numbers. The generator and the mapping to a range are our own, so a seed
// gives the same sequence on every standard library.
#include <cstdint>

namespace eng {

class Random {
 public:
  explicit Random(std::uint64_t seed = 0) { reseed(seed); }
  void reseed(std::uint64_t seed);
  // Uniform integer in [min, max_exclusive); returns min when the range is empty.
  int range(int min, int max_exclusive);
  // Uniform float in [min, max].
  float range(float min, float max);
  std::uint64_t next_u64();

 private:
  std::uint64_t s_[4];
};

}  // namespace eng
