// Seeded autoplays replay exactly.
// At one frame rate, twice in one process: the same trace (scene loads, visit
// decisions, completions, posts with their likes, log lines), the same scene at the
// last frame (every node's path, activity, pose and components), the same stored
// settings and the same number of frames. A difference means state leaking from one
// game into the next, or an order that depends on addresses or on the clock.
// At other frame rates the game promises the same story, not the same poses: its random
// draws are made at events (a visit's start, the post), never per frame, so the trace
// and the stored settings must match; the last frame falls at another time, so poses
// and frame counts may differ and are not compared.
#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "app/headless_game.h"
#include "game/state/global_values.h"
#include "platform/log/log.h"
#include "tests/support/state_hash.h"

namespace {

using test_support::FirstDifference;
using test_support::Hash;

constexpr int kVisits = 4;  // the third restart asks for a bonus level: its error is in the trace

struct Outcome {
  std::string trace;
  std::string scene;
  std::string settings;
  uint64_t frames = 0;
};

std::string StoredSettings(const eng::Context& engine) {
  return "GameLevel=" + std::to_string(GlobalValues::GameLevel(engine)) +
         " LevelNum=" + std::to_string(GlobalValues::LevelNum(engine)) +
         " IsMusicOn=" + std::to_string(GlobalValues::IsMusicOn(engine)) +
         " removeAds=" + std::to_string(GlobalValues::removeAds(engine));
}

Outcome Play(uint64_t seed, int fps) {
  eng::log::Capture quiet;
  std::ostringstream trace;
  app::HeadlessGame::Options options;
  options.seed = seed;
  options.visits = kVisits;
  options.fps = fps;
  options.trace = &trace;
  app::HeadlessGame g(options);
  const bool played = g.Play();
  EXPECT_TRUE(played) << "seed " << seed << " at " << fps << " fps: " << g.player().failure();
  return {trace.str(), test_support::SceneText(g.engine().world()), StoredSettings(g.engine()),
          g.engine().world().frameCount()};
}

class Determinism : public ::testing::TestWithParam<uint64_t> {};

TEST_P(Determinism, TheSameSeedPlaysTheSameGameTwice) {
  const Outcome a = Play(GetParam(), 60);
  const Outcome b = Play(GetParam(), 60);
  ASSERT_NE(a.trace.find("\nvisit "), std::string::npos) << a.trace;
  ASSERT_NE(a.scene.find("Main Camera"), std::string::npos) << a.scene;
  EXPECT_EQ(Hash(a.trace), Hash(b.trace)) << FirstDifference(a.trace, b.trace);
  EXPECT_EQ(Hash(a.scene), Hash(b.scene)) << FirstDifference(a.scene, b.scene);
  EXPECT_EQ(Hash(a.settings), Hash(b.settings)) << a.settings << " vs " << b.settings;
  EXPECT_EQ(a.frames, b.frames);
}

TEST_P(Determinism, OtherFrameRatesTellTheSameStory) {
  const Outcome at60 = Play(GetParam(), 60);
  EXPECT_NE(at60.settings, "GameLevel=0 LevelNum=1 IsMusicOn=1 removeAds=0");  // the visits were stored
  for (int fps : {30, 50, 144}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    const Outcome other = Play(GetParam(), fps);
    EXPECT_EQ(Hash(at60.trace), Hash(other.trace)) << FirstDifference(at60.trace, other.trace);
    EXPECT_EQ(Hash(at60.settings), Hash(other.settings)) << at60.settings << " vs " << other.settings;
    EXPECT_NE(at60.frames, other.frames);  // the runs really had other frame times
  }
}

// The ad network's own events keep its clock, so at a coarse frame grid they fall
// between other frames' taps; the story is every other line.
std::string WithoutAdNetworkEvents(const std::string& trace) {
  std::istringstream in(trace);
  std::string out, line;
  while (std::getline(in, line))
    if (line.rfind("log info Handle", 0) != 0) out += line + "\n";
  return out;
}

// The autoplay counts its holds and waits in game time: from 1 to 1000 frames a second
// the visits are played (the same verdict) and tell the same story.
TEST(DeterminismAcrossFrameRates, FromOneToAThousandFramesASecondTheVerdictAndTheStoryHold) {
  const Outcome at60 = Play(3, 60);
  const std::string story = WithoutAdNetworkEvents(at60.trace);
  for (int fps : {1, 2, 3, 4, 600, 1000}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    const Outcome other = Play(3, fps);  // Play fails the test if a visit got stuck
    const std::string otherStory = WithoutAdNetworkEvents(other.trace);
    EXPECT_EQ(Hash(story), Hash(otherStory)) << FirstDifference(story, otherStory);
    EXPECT_EQ(at60.settings, other.settings);
  }
}

INSTANTIATE_TEST_SUITE_P(Seeds, Determinism, ::testing::Values(3, 26));

}  // namespace
