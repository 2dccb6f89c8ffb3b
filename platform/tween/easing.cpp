// The standard easing curves (Robert Penner's set), and their names.
#include <array>
#include <cctype>
#include <cmath>
#include <numbers>
#include <string>

#include "platform/tween/tween.h"

namespace eng {
namespace {

constexpr float kBack = 1.70158f;             // overshoot of about 10%
constexpr float kBackInOut = kBack * 1.525f;  // the same overshoot on each half
// Radians per unit of 10 * t: one full swing takes 3 such units, so 0.3 of the tween.
constexpr float kElasticPeriod = 2 * std::numbers::pi_v<float> / 3;
constexpr float kElasticInOutPeriod = 2 * std::numbers::pi_v<float> / 4.5f;

// Four parabolas of the same steepness, each touching 1 where the next begins. As n is d squared,
// the first lands at t = 1 / d; the others are centred on their low points 0.75, 0.9375 and
// 0.984375. At t = 0.5 the second gives 7.5625 * 0.04545^2 + 0.75, about 0.766.
float OutBounce(float t) {
  constexpr float n = 7.5625f, d = 2.75f;
  if (t < 1 / d) return n * t * t;
  if (t < 2 / d) {
    t -= 1.5f / d;
    return n * t * t + 0.75f;
  }
  if (t < 2.5f / d) {
    t -= 2.25f / d;
    return n * t * t + 0.9375f;
  }
  t -= 2.625f / d;
  return n * t * t + 0.984375f;
}

float Cube(float t) { return t * t * t; }

// t strictly inside (0, 1).
float Inner(Ease ease, float t) {
  switch (ease) {
    case Ease::Linear: return t;
    case Ease::InQuad: return t * t;
    case Ease::OutQuad: return t * (2 - t);
    case Ease::InOutQuad: return t < 0.5f ? 2 * t * t : 1 - (2 - 2 * t) * (2 - 2 * t) / 2;
    case Ease::InCubic: return Cube(t);
    case Ease::OutCubic: return 1 - Cube(1 - t);
    case Ease::InOutCubic: return t < 0.5f ? 4 * Cube(t) : 1 - Cube(2 - 2 * t) / 2;
    // Tends to 2^-10 near t = 0, not to 0; Evaluate supplies the exact ends.
    case Ease::InExpo: return std::exp2(10 * t - 10);
    case Ease::OutExpo: return 1 - std::exp2(-10 * t);
    case Ease::InOutExpo: return t < 0.5f ? std::exp2(20 * t - 10) / 2 : (2 - std::exp2(10 - 20 * t)) / 2;
    // Negative until t is about 0.63, lowest near -0.1 at t = 0.42, so a caller must accept values
    // outside 0 to 1.
    case Ease::InBack: return (kBack + 1) * Cube(t) - kBack * t * t;
    case Ease::OutBack: {
      float u = t - 1;
      return 1 + (kBack + 1) * Cube(u) + kBack * u * u;
    }
    case Ease::InOutBack: {
      float u = 2 * t;
      if (t < 0.5f) return u * u * ((kBackInOut + 1) * u - kBackInOut) / 2;
      u -= 2;
      return (u * u * ((kBackInOut + 1) * u + kBackInOut) + 2) / 2;
    }
    case Ease::InBounce: return 1 - OutBounce(1 - t);
    case Ease::OutBounce: return OutBounce(t);
    // Each half runs OutBounce at double speed and half height, the first one mirrored: t = 0.25
    // gives (1 - 0.766) / 2, about 0.117.
    case Ease::InOutBounce: return t < 0.5f ? (1 - OutBounce(1 - 2 * t)) / 2 : (1 + OutBounce(2 * t - 1)) / 2;
    case Ease::InElastic: return -std::exp2(10 * t - 10) * std::sin((10 * t - 10.75f) * kElasticPeriod);
    // The 0.75 is a quarter swing: the sine starts at -1, which cancels the + 1 and starts the
    // curve at 0.
    case Ease::OutElastic: return std::exp2(-10 * t) * std::sin((10 * t - 0.75f) * kElasticPeriod) + 1;
    case Ease::InOutElastic: {
      // At t = 0.5 this is sin(-pi / 2) = -1, so both branches meet at 0.5.
      float s = std::sin((20 * t - 11.125f) * kElasticInOutPeriod);
      return t < 0.5f ? -std::exp2(20 * t - 10) * s / 2 : std::exp2(10 - 20 * t) * s / 2 + 1;
    }
  }
  // Reached only by a value that is no enumerator; it moves linearly.
  return t;
}

// Indexed by the enum's value in both directions, so the order must follow Ease.
constexpr std::array<std::string_view, kEaseCount> kNames = {
    "linear",          "easeInQuad",     "easeOutQuad",    "easeInOutQuad",    "easeInCubic",
    "easeOutCubic",    "easeInOutCubic", "easeInExpo",     "easeOutExpo",      "easeInOutExpo",
    "easeInBack",      "easeOutBack",    "easeInOutBack",  "easeInBounce",     "easeOutBounce",
    "easeInOutBounce", "easeInElastic",  "easeOutElastic", "easeInOutElastic",
};

// Lower case without separators or the "ease" prefix: "easeOutExpo" -> "outexpo".
std::string Canonical(std::string_view name) {
  std::string s;
  s.reserve(name.size());
  for (char c : name) {
    if (c == '-' || c == '_' || c == ' ') continue;
    s.push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
  }
  // Runs after separators are gone and case is folded, so "Ease-Out_Exponential" also ends as
  // "outexpo".
  if (s.starts_with("ease")) s.erase(0, 4);
  constexpr std::string_view kLong = "exponential";
  if (s.ends_with(kLong)) s.replace(s.size() - kLong.size(), kLong.size(), "expo");
  return s;
}

}  // namespace

float Evaluate(Ease ease, float t) {
  if (!(t > 0)) return 0;  // NaN lands here too
  if (t >= 1) return 1;
  return Inner(ease, t);
}

std::string_view EaseName(Ease ease) {
  // A negative value would wrap to a huge index, so one upper bound check is enough.
  auto i = static_cast<size_t>(ease);
  return i < kNames.size() ? kNames[i] : std::string_view("unknown");
}

std::optional<Ease> EaseFromName(std::string_view name) {
  std::string wanted = Canonical(name);
  // A bare "ease" or nothing but separators ends up empty here.
  if (wanted.empty()) return std::nullopt;
  for (size_t i = 0; i < kNames.size(); ++i)
    if (Canonical(kNames[i]) == wanted) return static_cast<Ease>(i);
  return std::nullopt;
}

}  // namespace eng
