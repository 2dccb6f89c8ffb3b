// The synthesised sounds, each made only when a mixer asks for it: the music is long,
// varied, the same every run and free of clipping; the effects are short and start and
// end in silence (no click at either end).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>

#include "content/sounds.h"

namespace {

// Gives the largest distance from zero in samples [from, to). An end past the last sample is cut
// to the size, and an empty range gives 0.
int Peak(const std::vector<int16_t>& s, size_t from, size_t to) {
  int peak = 0;
  // Widening to int first lets -32768 become 32768, which int16_t can't hold.
  for (size_t i = from; i < std::min(to, s.size()); ++i) peak = std::max(peak, std::abs(int(s[i])));
  return peak;
}

TEST(Music, IsAMinuteAndMoreMadeOnlyWhenAMixerAsks) {
  auto music = content::sounds::Music();
  EXPECT_TRUE(music->samples.empty()) << "building the music node makes no samples";
  EXPECT_GE(music->seconds(), 60.0);
  // Read before Samples() fills the clip, so the later comparison sets the length stated in
  // advance against the length of the finished samples.
  const double promised = music->seconds();
  const auto& samples = music->Samples();
  EXPECT_DOUBLE_EQ(music->seconds(), promised) << "the length known beforehand is the length made";
  EXPECT_LT(Peak(samples, 0, samples.size()), 32000) << "no clipping";
}

TEST(Music, IsTheSameEveryRun) {
  auto a = content::sounds::Music(), b = content::sounds::Music();
  EXPECT_EQ(a->Samples(), b->Samples());
}

// Not a short figure over and over: no four-second stretch comes back unchanged.
TEST(Music, VariesAcrossTheLoop) {
  auto music = content::sounds::Music();
  const auto& s = music->Samples();
  const size_t window = 4 * static_cast<size_t>(music->sampleRate);
  int repeats = 0;
  // The opening window is the reference. Starting one window in keeps it from being compared with
  // itself, half-window steps overlap the stretches, and the bound keeps s[start + i] inside the
  // samples.
  for (size_t start = window; start + window <= s.size(); start += window / 2) {
    double diff = 0, level = 0;
    for (size_t i = 0; i < window; i += 3) {
      diff += std::abs(double(s[i]) - double(s[start + i]));
      level += std::abs(double(s[i]));
    }
    // The difference is judged relative to the opening's loudness: with an average level of 3000,
    // a stretch differing by under 600 on average counts as a repeat. An exact copy gives 0 and
    // counts, unless the opening is silent, as 0 < 0 is false.
    if (diff < 0.2 * level) ++repeats;
  }
  EXPECT_EQ(repeats, 0);
}

TEST(Music, LoopsWithoutASeam) {
  auto music = content::sounds::Music();
  const auto& s = music->Samples();
  // A player that loops jumps straight between these two samples: 1200 to -1000 is a step of 2200
  // and passes.
  EXPECT_LT(std::abs(int(s.back()) - int(s.front())), 2500) << "the last sample runs into the first";
}

TEST(Effects, AreShortAndStartAndEndInSilence) {
  struct Case {
    const char* name;
    eng::AudioClipPtr clip;
  } cases[] = {{"Click", content::sounds::Click()},       {"Completion", content::sounds::Completion()},
               {"PinPoint", content::sounds::PinPoint()}, {"Snapshot", content::sounds::Snapshot()},
               {"Needle", content::sounds::Needle()},     {"Pick", content::sounds::Pick()},
               {"Spray", content::sounds::Spray()}};
  for (const Case& c : cases) {
    EXPECT_TRUE(c.clip->samples.empty()) << c.name << ": made before a mixer asks";
    const double promised = c.clip->seconds();
    const auto& s = c.clip->Samples();
    // Stops the test here on an empty clip, because front() and back() below need at least one
    // sample.
    ASSERT_FALSE(s.empty()) << c.name;
    EXPECT_DOUBLE_EQ(c.clip->seconds(), promised) << c.name << ": the length known beforehand is the length made";
    EXPECT_LT(c.clip->seconds(), 2.0) << c.name;
    EXPECT_GT(Peak(s, 0, s.size()), 8000) << c.name << " is heard";
    EXPECT_LT(std::abs(int(s.front())), 1500) << c.name << " starts without a click";
    EXPECT_LT(std::abs(int(s.back())), 1500) << c.name << " ends without a click";
  }
}

}  // namespace
