#include "platform/core/random.h"

#include <cmath>
#include <numbers>

namespace eng {

int Random::Range(int min, int max) {
  if (max <= min) return min;
  std::uniform_int_distribution<int> d(min, max - 1);
  return d(engine_);
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  // 24 bits of a draw over [0, 2^24], so both ends are reachable.
  std::uniform_int_distribution<uint32_t> d(0, 1u << 24);
  float t = static_cast<float>(d(engine_)) / static_cast<float>(1u << 24);
  return min + (max - min) * t;
}

Quat Random::RotationUniform() {
  // Shoemake's method: uniform over the unit quaternion sphere.
  std::uniform_real_distribution<double> u(0.0, 1.0);
  double u1 = u(engine_), u2 = u(engine_), u3 = u(engine_);
  double a = std::sqrt(1 - u1), b = std::sqrt(u1);
  double t2 = 2 * std::numbers::pi * u2, t3 = 2 * std::numbers::pi * u3;
  return glm::normalize(Quat(static_cast<float>(b * std::cos(t3)), static_cast<float>(a * std::sin(t2)),
                             static_cast<float>(a * std::cos(t2)), static_cast<float>(b * std::sin(t3))));
}

}  // namespace eng
