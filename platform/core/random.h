// The engine's one seedable random generator.
//   Range(int min, int max): [min, max), and min when max <= min.
//   Range(float min, float max): [min, max], both bounds included.
// Does NOT: seed itself from the clock: the same seed gives the same draws.
#pragma once

#include <cstdint>
#include <random>

#include "platform/core/math.h"

namespace eng {

class Random {
 public:
  explicit Random(uint64_t seed = 1) : engine_(seed) {}
  void Seed(uint64_t seed) { engine_.seed(seed); }

  [[nodiscard]] int Range(int min, int max);
  [[nodiscard]] float Range(float min, float max);
  // A uniformly distributed rotation.
  [[nodiscard]] Quat RotationUniform();

 private:
  std::mt19937_64 engine_;
};

}  // namespace eng
