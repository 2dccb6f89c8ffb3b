#include "platform/core/random.h"

#include <cmath>
#include <numbers>

namespace eng {
namespace {

// The standard distributions are each C++ library's own: the same engine and seed give
// other numbers on the web build's library. The draws are written out here instead, as
// the desktop's library makes them, so a seed plays the same game on every build.

// The high and low halves of a * b.
uint64_t MulHigh(uint64_t a, uint64_t b, uint64_t& low) {
  const uint64_t aLo = a & 0xffffffffu, aHi = a >> 32, bLo = b & 0xffffffffu, bHi = b >> 32;
  const uint64_t ll = aLo * bLo, lh = aLo * bHi, hl = aHi * bLo, hh = aHi * bHi;
  const uint64_t mid = (ll >> 32) + (lh & 0xffffffffu) + (hl & 0xffffffffu);
  low = (mid << 32) | (ll & 0xffffffffu);
  return hh + (lh >> 32) + (hl >> 32) + (mid >> 32);
}

// Uniform in [0, range), range > 0: a draw scaled by multiplication, drawn again in the
// rare case that would favour some values (Lemire, "Fast Random Integer Generation in
// an Interval", 2019).
uint64_t Below(std::mt19937_64& engine, uint64_t range) {
  uint64_t low = 0;
  uint64_t high = MulHigh(engine(), range, low);
  if (low < range) {
    const uint64_t threshold = (0 - range) % range;
    while (low < threshold) high = MulHigh(engine(), range, low);
  }
  return high;
}

// Uniform in [0, 1): 64 bits over 2^64, the rare draw that rounds to 1 just below it.
double Unit(std::mt19937_64& engine) {
  const double u = static_cast<double>(engine()) / 18446744073709551616.0;
  return u < 1.0 ? u : std::nextafter(1.0, 0.0);
}

}  // namespace

int Random::Range(int min, int max) {
  if (max <= min) return min;
  const auto range = static_cast<uint64_t>(static_cast<int64_t>(max) - min);
  return static_cast<int>(static_cast<int64_t>(min) + static_cast<int64_t>(Below(engine_, range)));
}

float Random::Range(float min, float max) {
  if (max <= min) return min;
  // 24 bits of a draw over [0, 2^24], so both ends are reachable.
  const auto d = static_cast<uint32_t>(Below(engine_, (1u << 24) + 1));
  float t = static_cast<float>(d) / static_cast<float>(1u << 24);
  return min + (max - min) * t;
}

Quat Random::RotationUniform() {
  // Shoemake's method: uniform over the unit quaternion sphere.
  double u1 = Unit(engine_), u2 = Unit(engine_), u3 = Unit(engine_);
  double a = std::sqrt(1 - u1), b = std::sqrt(u1);
  double t2 = 2 * std::numbers::pi * u2, t3 = 2 * std::numbers::pi * u3;
  return glm::normalize(Quat(static_cast<float>(b * std::cos(t3)), static_cast<float>(a * std::sin(t2)),
                             static_cast<float>(a * std::cos(t2)), static_cast<float>(b * std::sin(t3))));
}

}  // namespace eng
