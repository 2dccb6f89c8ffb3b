#include "content/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <numbers>

namespace content::sounds {
namespace {
constexpr int kRate = 22050;

// Renders f(t) in [-1, 1] for the given seconds with a short fade at both ends.
template <class F>
eng::AudioClipPtr Render(const char* name, double seconds, F f) {
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  const auto n = static_cast<size_t>(seconds * kRate);
  clip->samples.resize(n);
  const double fade = 0.005 * kRate;
  for (size_t i = 0; i < n; ++i) {
    double env = std::min({1.0, i / fade, (n - i) / fade});
    double v = std::clamp(f(static_cast<double>(i) / kRate) * env, -1.0, 1.0);
    clip->samples[i] = static_cast<int16_t>(v * 32000);
  }
  return clip;
}

// A table sine: clips are built at start-up, where thousands of libm calls show.
double Tone(double hz, double t) {
  constexpr int kSize = 4096;
  static const auto table = [] {
    std::array<float, kSize> v{};
    for (int i = 0; i < kSize; ++i) v[i] = static_cast<float>(std::sin(2 * std::numbers::pi * i / kSize));
    return v;
  }();
  double phase = hz * t;
  phase -= std::floor(phase);
  return table[static_cast<int>(phase * kSize) & (kSize - 1)];
}

// A small deterministic noise source (the same clip every run).
double Noise(double t) {
  auto i = static_cast<uint32_t>(t * kRate);
  i = (i ^ 61u) ^ (i >> 16);
  i *= 9u;
  i ^= i >> 4;
  i *= 0x27d4eb2du;
  i ^= i >> 15;
  return static_cast<double>(i) / 4294967295.0 * 2 - 1;
}
}  // namespace

eng::AudioClipPtr Click() {
  return Render("click", 0.05, [](double t) { return Tone(1800, t) * std::exp(-t * 90); });
}

eng::AudioClipPtr Music() {
  // Two bars of eighth notes over a low drone, 4 s, looped by its source. Written
  // sample by sample with a running decay: it is made at start-up.
  static const double kNotes[] = {261.6, 329.6, 392.0, 329.6, 293.7, 349.2, 440.0, 349.2};
  constexpr int kBeat = kRate / 2;
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = "music";
  clip->sampleRate = kRate;
  clip->samples.resize(static_cast<size_t>(kBeat) * 8);
  const double decay = std::exp(-4.0 / kRate);
  size_t i = 0;
  for (double hz : kNotes) {
    double env = 1;
    for (int k = 0; k < kBeat; ++k, ++i, env *= decay) {
      const double t = static_cast<double>(i) / kRate;
      const double v = 0.25 * Tone(hz, t) * env + 0.1 * Tone(hz / 2, t);
      clip->samples[i] = static_cast<int16_t>(v * 32000);
    }
  }
  return clip;
}

eng::AudioClipPtr Completion() {
  return Render("completion", 0.9, [](double t) {
    double hz = t < 0.3 ? 523.3 : t < 0.6 ? 659.3 : 784.0;
    return 0.5 * Tone(hz, t) * std::exp(-(t - 0.3 * std::floor(t / 0.3)) * 6);
  });
}

eng::AudioClipPtr PinPoint() {
  return Render("pinpoint", 0.15, [](double t) { return 0.6 * Tone(1200 - 2000 * t, t) * std::exp(-t * 25); });
}

eng::AudioClipPtr Snapshot() {
  return Render("snapshot", 0.2, [](double t) { return 0.7 * Noise(t) * std::exp(-t * (t < 0.08 ? 30 : 60)); });
}

eng::AudioClipPtr Needle() {
  return Render("needle", 0.25, [](double t) { return 0.4 * Tone(300 + 600 * t, t) * std::exp(-t * 10); });
}

eng::AudioClipPtr Pick() {
  return Render("pick", 0.1, [](double t) { return 0.5 * Tone(900, t) * std::exp(-t * 40); });
}

eng::AudioClipPtr Spray() {
  return Render("spray", 0.3, [](double t) { return 0.35 * Noise(t) * (0.6 + 0.4 * Tone(13, t)); });
}

}  // namespace content::sounds
