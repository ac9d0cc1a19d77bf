// The game's pseudo-random numbers: a small generator of its own, so that a
// seed gives the same board with any compiler and standard library.
#pragma once

#include <cstdint>
#include <cstring>

namespace kobi {

class Random {
 public:
  void Seed(uint64_t seed) { state_ = seed; }
  uint64_t state() const { return state_; }

  // Seeds from a clock reading (seconds since midnight with a fraction).
  void SeedFromClock(double clock) {
    uint64_t bits = 0;
    std::memcpy(&bits, &clock, sizeof bits);
    Seed(bits);
  }

  // Uniform in [0, 1).
  double Next() { return static_cast<double>(NextBits() >> 11) * 0x1.0p-53; }

 private:
  // splitmix64
  uint64_t NextBits() {
    uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }

  uint64_t state_ = 0;
};

}  // namespace kobi
