#include "content/sounds.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <functional>
#include <numbers>
#include <vector>

namespace content::sounds {
namespace {
constexpr int kRate = 22050;
constexpr double kTau = 2 * std::numbers::pi;

// A table sine: clips are built at start-up, where thousands of libm calls show.
double Sine(double phase) {
  constexpr int kSize = 4096;
  static const auto table = [] {
    std::array<float, kSize> v{};
    for (int i = 0; i < kSize; ++i) v[i] = static_cast<float>(std::sin(kTau * i / kSize));
    return v;
  }();
  phase -= std::floor(phase);
  return table[static_cast<int>(phase * kSize) & (kSize - 1)];
}
double Tone(double hz, double t) { return Sine(hz * t); }

// exp(-x) for x >= 0 from a table: the music sums millions of decaying samples.
double Decay(double x) {
  constexpr int kSize = 4096;
  constexpr double kTop = 24;
  static const auto table = [] {
    std::array<float, kSize + 1> v{};
    for (int i = 0; i <= kSize; ++i) v[i] = static_cast<float>(std::exp(-kTop * i / kSize));
    return v;
  }();
  if (x <= 0) return 1;
  if (x >= kTop) return 0;
  const double at = x / kTop * kSize;
  const int i = static_cast<int>(at);
  return table[i] + (table[i + 1] - table[i]) * (at - i);
}

// A small deterministic noise source (the same clip every run).
double Noise(uint32_t i) {
  i = (i ^ 61u) ^ (i >> 16);
  i *= 9u;
  i ^= i >> 4;
  i *= 0x27d4eb2du;
  i ^= i >> 15;
  return static_cast<double>(i) / 4294967295.0 * 2 - 1;
}
double Noise(double t) { return Noise(static_cast<uint32_t>(t * kRate)); }

// A seeded generator of its own, so the composition is the same on every library.
class Dice {
 public:
  explicit Dice(uint32_t seed) : state_(seed) {}
  uint32_t Next() {
    state_ = state_ * 1664525u + 1013904223u;
    return state_ >> 8;
  }
  int Below(int n) { return static_cast<int>(Next() % static_cast<uint32_t>(n)); }
  bool Chance(int percent) { return Below(100) < percent; }

 private:
  uint32_t state_;
};

double Hz(int midi) { return 440.0 * std::pow(2.0, (midi - 69) / 12.0); }

eng::AudioClipPtr FromFloats(const char* name, const std::vector<float>& v, double peak = 0.85) {
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  float top = 1e-6f;
  for (float s : v) top = std::max(top, std::abs(s));
  const double k = peak / top * 32000;
  clip->samples.resize(v.size());
  for (size_t i = 0; i < v.size(); ++i)
    clip->samples[i] = static_cast<int16_t>(std::clamp(v[i] * k, -32000.0, 32000.0));
  return clip;
}

// A clip of `seconds` whose samples are made when a mixer first plays it: a headless
// run only keeps time, so it never pays for the synthesis.
eng::AudioClipPtr OnFirstPlay(const char* name, double seconds, double peak, std::function<std::vector<float>()> make) {
  auto clip = std::make_shared<eng::AudioClip>();
  clip->name = name;
  clip->sampleRate = kRate;
  clip->length = static_cast<size_t>(seconds * kRate);
  clip->make = [name, peak, make = std::move(make)] { return FromFloats(name, make(), peak)->samples; };
  return clip;
}

// Renders f(t) for the given seconds with a short fade at both ends, at its own level.
template <class F>
eng::AudioClipPtr Render(const char* name, double seconds, double peak, F f) {
  return OnFirstPlay(name, seconds, peak, [seconds, f] {
    const auto n = static_cast<size_t>(seconds * kRate);
    std::vector<float> v(n);
    const double fade = 0.003 * kRate;
    for (size_t i = 0; i < n; ++i) {
      const double env = std::min({1.0, i / fade, (n - i) / fade});
      v[i] = static_cast<float>(f(static_cast<double>(i) / kRate) * env);
    }
    return v;
  });
}

// ---- The music: a seeded composition in four sections, rendered into a loop ----

// Notes are summed into a buffer that wraps round, so what rings past the end sounds
// at the start and the loop has no seam.
class Track {
 public:
  explicit Track(size_t samples) : mix_(samples, 0.0f) {}

  // voice(t, hz) from the note's start, for `seconds`.
  template <class Voice>
  void Note(double start, double seconds, double hz, double level, Voice voice) {
    size_t at = static_cast<size_t>(start * kRate) % mix_.size();
    const auto n = static_cast<size_t>(seconds * kRate);
    for (size_t i = 0; i < n; ++i, ++at) {
      if (at == mix_.size()) at = 0;
      mix_[at] += static_cast<float>(level * voice(static_cast<double>(i) / kRate, hz));
    }
  }

  // Two soft echoes (a small room), wrapped like the notes, then a gentle low pass.
  std::vector<float> Finish() const {
    const size_t n = mix_.size();
    const size_t d1 = static_cast<size_t>(0.19 * kRate), d2 = static_cast<size_t>(0.41 * kRate);
    std::vector<float> out(n);
    for (size_t i = 0; i < n; ++i) out[i] = mix_[i] + 0.22f * mix_[(i + n - d1) % n] + 0.1f * mix_[(i + n - d2) % n];
    float low = out[n - 1];
    for (int pass = 0; pass < 2; ++pass)  // the second pass starts from the loop's own end
      for (size_t i = 0; i < n; ++i) {
        low += 0.55f * (out[i] - low);
        if (pass == 1) out[i] = low;
      }
    return out;
  }

 private:
  std::vector<float> mix_;
};

// A soft electric piano: a sine whose brightness (a second sine modulating it) fades.
double Piano(double t, double hz) {
  const double bright = 1.6 * Decay(t * 5);
  const double body = Sine(hz * t + bright * Sine(hz * t) / kTau);
  return (body + 0.18 * Tone(hz * 2, t) * Decay(t * 3)) * Decay(t * 1.6) * std::min(1.0, t * 200);
}
// A round bass: a sine and its octave, plucked.
double Bass(double t, double hz) {
  return (Tone(hz, t) + 0.3 * Tone(hz * 2, t)) * Decay(t * 2.2) * std::min(1.0, t * 120);
}
// A bell-like lead: sine with a soft third partial and a slow vibrato.
double Bell(double t, double hz) {
  const double vib = 1 + 0.004 * Tone(5.2, t) * std::min(1.0, t * 2);
  return (Tone(hz * vib, t) + 0.22 * Tone(hz * 3 * vib, t) * Decay(t * 6)) * Decay(t * 2.4) * std::min(1.0, t * 150);
}
// A warm pad: three slightly detuned sines that swell in and out.
double Pad(double t, double hz, double seconds) {
  const double env = std::min({1.0, t / 0.6, (seconds - t) / 0.8});
  return std::max(env, 0.0) * (Tone(hz, t) + Tone(hz * 1.004, t) + 0.5 * Tone(hz * 2.003, t)) / 2.5;
}
double Kick(double t, double) {
  const double phase = 45 * t + (120 - 45) / 22.0 * (1 - Decay(t * 22));
  return Sine(phase) * Decay(t * 14);
}
double Hat(double t, double) {
  const double n = Noise(t) - Noise(t - 1.0 / kRate);  // differenced: the highs only
  return 0.5 * n * Decay(t * 90);
}
double Shaker(double t, double) { return Noise(t + 0.37) * Decay(t * 28) * std::min(1.0, t * 300); }

struct Section {
  std::array<int, 8> chords;  // the root of each bar, in semitones above C
  std::array<bool, 8> minor;
  bool drums, hats, pad;
  int melodyOctave;   // 0 or 12
  int melodyDensity;  // percent of eighth notes sounded
};

// Four sections of eight bars: the tune, a lift, the tune again and a bridge back.
const Section kSections[] = {
    {{0, 7, 9, 5, 0, 7, 9, 5}, {false, false, true, false, false, false, true, false}, false, false, true, 0, 45},
    {{9, 5, 0, 7, 9, 5, 0, 7}, {true, false, false, false, true, false, false, false}, true, true, false, 12, 55},
    {{0, 4, 5, 7, 0, 7, 9, 5}, {false, true, false, false, false, false, true, false}, true, true, true, 0, 50},
    {{2, 7, 4, 9, 2, 7, 5, 7}, {true, false, true, true, true, false, false, false}, true, false, true, 12, 35},
};

// The C major pentatonic scale's notes near a pitch, and the chord's own tones.
std::array<int, 3> ChordTones(int root, bool minor) { return {root, root + (minor ? 3 : 4), root + 7}; }

int Nearest(int pitch, int pitchClass) {
  int best = pitch;
  for (int d = 0; d < 12; ++d) {
    if (((pitch + d) % 12 + 12) % 12 == pitchClass) return pitch + d;
    if (((pitch - d) % 12 + 12) % 12 == pitchClass) return pitch - d;
  }
  return best;
}

std::vector<float> Compose() {
  constexpr double kBeat = 60.0 / 92;  // 92 beats a minute
  constexpr double kBar = 4 * kBeat;
  constexpr int kBars = 32;
  Track track(static_cast<size_t>(kBars * kBar * kRate));
  Dice dice(20240611u);
  static constexpr int kPentatonic[] = {0, 2, 4, 7, 9};

  // A two-bar rhythm for the tune, used by every section and varied a little each time.
  std::array<bool, 16> motif{};
  for (int i = 0; i < 16; ++i) motif[i] = i % 4 == 0 || dice.Chance(40);

  int bar = 0;
  int lead = 72;  // the tune's last pitch
  for (const Section& s : kSections) {
    for (int b = 0; b < 8; ++b, ++bar) {
      const double t0 = bar * kBar;
      const int root = s.chords[b];
      const auto tones = ChordTones(root, s.minor[b]);
      const bool intro = bar < 4;
      // Chords: on the bar, and in the lift a push on the "and" of two.
      for (int tone : tones) track.Note(t0, 2.2, Hz(60 + tone), 0.1, Piano);
      if (s.drums && !intro) {
        for (int tone : tones) track.Note(t0 + 1.5 * kBeat, kBeat * 1.5, Hz(60 + tone), 0.06, Piano);
      }
      if (s.pad) {
        for (int tone : tones)
          track.Note(t0, kBar, Hz(48 + tone), 0.05, [&](double t, double hz) { return Pad(t, hz, kBar); });
      }
      // Bass: root on one, fifth or octave on three, a passing note before the next bar.
      const int bassRoot = 36 + root;
      track.Note(t0, kBeat * 1.8, Hz(bassRoot), 0.28, Bass);
      track.Note(t0 + 2 * kBeat, kBeat * 1.4, Hz(bassRoot + (dice.Chance(50) ? 7 : 12)), 0.22, Bass);
      if (dice.Chance(60)) track.Note(t0 + 3.5 * kBeat, kBeat * 0.5, Hz(bassRoot + 7), 0.16, Bass);
      // Drums.
      if (s.drums && !intro) {
        track.Note(t0, 0.4, 0, 0.5, Kick);
        track.Note(t0 + 2 * kBeat, 0.4, 0, 0.45, Kick);
        if (dice.Chance(35)) track.Note(t0 + 2.5 * kBeat, 0.4, 0, 0.3, Kick);
        track.Note(t0 + kBeat, 0.25, 0, 0.12, Shaker);
        track.Note(t0 + 3 * kBeat, 0.25, 0, 0.12, Shaker);
      }
      if (s.hats || (s.drums && b >= 4))
        for (int e = 0; e < 8; ++e) track.Note(t0 + e * kBeat / 2, 0.08, 0, e % 2 ? 0.05 : 0.08, Hat);
      // The tune: the motif's rhythm; chord tones on the beats, the pentatonic between.
      if (intro && b < 2) continue;
      for (int e = 0; e < 8; ++e) {
        const int step = (b % 2) * 8 + e;
        const bool sounded = motif[step] ? dice.Chance(s.melodyDensity + 40) : dice.Chance(s.melodyDensity / 4);
        if (!sounded) continue;
        int pitch;
        if (e % 2 == 0) {
          pitch = Nearest(lead + dice.Below(5) - 2, ((tones[dice.Below(3)] % 12) + 12) % 12);
        } else {
          const int pc = kPentatonic[dice.Below(5)];
          pitch = Nearest(lead + dice.Below(5) - 2, pc);
        }
        pitch = std::clamp(pitch, 67 + s.melodyOctave - 12, 84 + s.melodyOctave - 12);
        lead = pitch;
        const double length = kBeat * (motif[(step + 1) % 16] ? 0.5 : 1.0);
        track.Note(t0 + e * kBeat / 2, length + 0.6, Hz(pitch + s.melodyOctave), 0.16, Bell);
      }
    }
  }
  return track.Finish();
}

}  // namespace

eng::AudioClipPtr Click() {
  // A soft pop: a short falling sine with a tick of noise on its front.
  return Render("click", 0.06, 0.6, [](double t) {
    return Sine(900 * t - 2500 * t * t) * Decay(t * 70) + 0.3 * Noise(t) * Decay(t * 600);
  });
}

eng::AudioClipPtr Music() {
  // About 83 s: 32 bars of four beats at 92 a minute.
  return OnFirstPlay("music", 32 * 4 * (60.0 / 92), 0.7, Compose);
}

eng::AudioClipPtr Completion() {
  // A rising bell arpeggio that rings out: C, E, G, then the high C over them.
  return Render("completion", 1.6, 0.7, [](double t) {
    static constexpr double kStarts[] = {0, 0.11, 0.22, 0.36};
    static constexpr int kNotes[] = {72, 76, 79, 84};
    double v = 0;
    for (int i = 0; i < 4; ++i)
      if (t >= kStarts[i]) v += Bell(t - kStarts[i], Hz(kNotes[i])) * (i == 3 ? 1.2 : 0.8);
    return v;
  });
}

eng::AudioClipPtr PinPoint() {
  // A bright little ping: two partials, the upper one gone quickly.
  return Render("pinpoint", 0.35, 0.55, [](double t) {
    return (Tone(1568, t) + 0.5 * Tone(3136 * 1.01, t) * Decay(t * 30)) * Decay(t * 14) * std::min(1.0, t * 400);
  });
}

eng::AudioClipPtr Snapshot() {
  // A shutter: the blade's click, a short whirr, the second click.
  return Render("snapshot", 0.3, 0.75, [](double t) {
    const double first = Noise(t) * Decay(t * 160);
    const double whirr = t < 0.12 ? 0.15 * Noise(t * 0.5) * Tone(60, t) : 0;
    const double second = t > 0.13 ? Noise(t + 0.5) * Decay((t - 0.13) * 120) * 0.8 : 0;
    return first + whirr + second;
  });
}

eng::AudioClipPtr Needle() {
  // A quick rising zip with a pinch at its top.
  return Render("needle", 0.28, 0.5, [](double t) {
    const double phase = 400 * t + 2200 * t * t;
    return (Sine(phase) + 0.3 * Sine(phase * 2)) * std::min(1.0, t * 40) * Decay(t * 9) +
           (t > 0.2 ? 0.4 * Tone(2400, t) * Decay((t - 0.2) * 50) : 0);
  });
}

eng::AudioClipPtr Pick() {
  // A plucked string (Karplus-Strong): noise through a short averaging delay.
  return OnFirstPlay("pick", 0.3, 0.5, [] {
    constexpr int kPeriod = kRate / 660;
    std::vector<float> v(static_cast<size_t>(0.3 * kRate));
    for (size_t i = 0; i < v.size(); ++i) {
      const float feed =
          i >= kPeriod ? 0.497f * (v[i - kPeriod] + v[i - kPeriod + 1]) : static_cast<float>(Noise(uint32_t(i)));
      v[i] = feed;
    }
    for (size_t i = 0; i < v.size(); ++i)
      v[i] *= static_cast<float>(std::min({1.0, i / (0.002 * kRate), (v.size() - i) / (0.01 * kRate)}));
    return v;
  });
}

eng::AudioClipPtr Spray() {
  // A mist: noise, smoothed a little, swelling and fading with a flutter.
  return OnFirstPlay("spray", 0.45, 0.4, [] {
    std::vector<float> v(static_cast<size_t>(0.45 * kRate));
    float low = 0;
    for (size_t i = 0; i < v.size(); ++i) {
      const double t = static_cast<double>(i) / kRate;
      const double n = Noise(uint32_t(i) * 7u + 3u);
      low += 0.35f * (static_cast<float>(n) - low);
      const double end = (v.size() - i) / (0.02 * kRate);
      const double env = std::min({1.0, t / 0.04, end}) * Decay(t * 4) * (0.8 + 0.2 * Tone(23, t));
      v[i] = static_cast<float>((n - low) * env);
    }
    return v;
  });
}

eng::AudioClipPtr Sparkle() {
  // A bubble pop (a quick upward sweep) and three high bell notes running up after it.
  return Render("sparkle", 0.5, 0.6, [](double t) {
    const double pop = Sine(500 * t + 9000 * t * t) * Decay(t * 45) * std::min(1.0, t * 600);
    static constexpr double kStarts[] = {0.05, 0.1, 0.15};
    static constexpr int kNotes[] = {88, 91, 96};
    double glitter = 0;
    for (int i = 0; i < 3; ++i)
      if (t >= kStarts[i]) glitter += Tone(Hz(kNotes[i]), t - kStarts[i]) * Decay((t - kStarts[i]) * 16) * 0.35;
    return pop + glitter;
  });
}

eng::AudioClipPtr Refusal() {
  // Two soft low bumps, the second lower: a gentle "uh-uh".
  return Render("refusal", 0.32, 0.55, [](double t) {
    auto bump = [](double s, double hz) {
      return s < 0 ? 0.0 : (Tone(hz, s) + 0.3 * Tone(2 * hz, s)) * std::min(1.0, s * 200) * Decay(s * 22);
    };
    return bump(t, 220) + bump(t - 0.14, 175);
  });
}

}  // namespace content::sounds
