// The order of one frame: creation steps, fixed steps, Update, delayed calls, timed
// sequences (time, then next frame), render, end-of-frame sequences, deferred destroys,
// then a requested scene load.
#include <gtest/gtest.h>

#include "tests/platform/core_probe.h"

namespace coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class FrameOrder : public CoreTest {};

TEST_F(FrameOrder, OneFrameRunsEveryPhaseInOrder) {
  engine.AddRenderHook([this] { journal.push_back("render"); });
  world.RegisterScene("Next", [this](eng::World& w) {
    journal.push_back("scene:build");
    AddProbe("N");
  });
  world.OnSceneLoaded([this](const std::string& name) { journal.push_back("load:" + name); });

  Probe& a = AddProbe("A");
  Probe& b = AddProbe("B");
  eng::Ref<eng::Node> bNode = &b.node();
  a.onUpdate = [&](Probe& p) {
    if (frame() == 1) {
      p.Invoke("Ping", kDt);  // due in frame 2
      p.StartCoroutine(p.Steps("time", {Secs(kDt), kEof}));
      p.StartCoroutine(p.Steps("next", {kNext}));
      p.StartCoroutine(p.Steps("eof", {kEof}));
      AddProbe("C");  // starts at the start of frame 2
    } else if (frame() == 2) {
      world.Destroy(*bNode);
      world.LoadScene("Next");
      // The rest of this frame still runs in the old scene.
      if (world.activeSceneName().empty() && world.Find("B") && world.Find("C")) p.Note("old scene still here");
    }
  };

  Frame();
  EXPECT_THAT(FrameEntries(1), ElementsAre("A:Start", "B:Start", "A:Update", "A:time 0", "A:next 0", "A:eof 0",
                                           "B:Update", "render", "A:eof 1"));

  Frame();
  Journal f2 = FrameEntries(2);
  ASSERT_GE(f2.size(), 15u);
  Journal head(f2.begin(), f2.begin() + 15);
  EXPECT_THAT(head, ElementsAre("C:Start",                                            // creation steps
                                "A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate",   // one fixed step
                                "A:Update", "A:old scene still here", "B:Update", "C:Update",
                                "A:Ping",                                             // delayed calls
                                "A:time 1", "A:next 1",                              // sequences
                                "render",                                             // render
                                "A:time 2",                                           // end of frame
                                "B:OnDestroy",                                        // deferred destroys
                                "C:OnDestroy"));                                      // unload, newest first
  Journal tail(f2.begin() + 15, f2.end());
  EXPECT_THAT(tail, ElementsAre("A:OnDestroy", "scene:build", "load:Next"));
  EXPECT_FALSE(bNode);
  EXPECT_EQ(world.activeSceneName(), "Next");

  Frame();
  EXPECT_THAT(FrameEntries(3), ElementsAre("N:Start", "N:FixedUpdate", "N:Update", "render"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

// How many fixed steps each frame runs: the 0.02 s accumulator, at most 8 a frame.
struct FixedCase {
  float dt;
  int frames;
  std::vector<int> perFrame;  // the first frames' step counts
  int total;
};

class FixedSteps : public CoreTest, public ::testing::WithParamInterface<FixedCase> {};

TEST_P(FixedSteps, AccumulatorRunsTheDueSteps) {
  const FixedCase& c = GetParam();
  Probe& p = AddProbe("P");
  int steps = 0;
  p.onFixedUpdate = [&](Probe&) { ++steps; };
  std::vector<int> perFrame;
  for (int i = 0; i < c.frames; ++i) {
    int before = steps;
    engine.Frame(c.dt);
    perFrame.push_back(steps - before);
  }
  perFrame.resize(c.perFrame.size());
  EXPECT_THAT(perFrame, ElementsAreArray(c.perFrame));
  EXPECT_EQ(steps, c.total);
}

INSTANTIATE_TEST_SUITE_P(Dt, FixedSteps,
                         ::testing::Values(FixedCase{1.0f / 60, 60, {0, 1, 1, 1, 1, 1, 0, 1, 1, 1, 1, 1}, 50},
                                           FixedCase{1.0f / 60, 600, {0, 1, 1, 1, 1, 1}, 500},
                                           FixedCase{0.02f, 50, {1, 1, 1}, 50},
                                           FixedCase{1.0f / 30, 30, {1, 2, 2, 1, 2, 2}, 50},
                                           FixedCase{0.05f, 20, {2, 3, 2, 3}, 50},
                                           FixedCase{0.01f, 10, {0, 1, 0, 1}, 5},
                                           // A stall runs at most 8 steps and drops the rest.
                                           FixedCase{0.5f, 3, {8, 8, 8}, 24}));

// The clock: time() is the sum of the frames' dt, deltaTime() the last one.
TEST_F(FrameOrder, ClockAdvancesAtTheStartOfEachFrame) {
  Probe& p = AddProbe("P");
  std::vector<double> times;
  p.onUpdate = [&](Probe&) { times.push_back(world.time()); };
  engine.Frame(0.1f);
  engine.Frame(0.25f);
  ASSERT_EQ(times.size(), 2u);
  EXPECT_NEAR(times[0], 0.1, 1e-6);
  EXPECT_NEAR(times[1], 0.35, 1e-6);
  EXPECT_FLOAT_EQ(world.deltaTime(), 0.25f);
  EXPECT_EQ(world.frameCount(), 2u);
  EXPECT_FLOAT_EQ(p.ctx().world().deltaTime(), 0.25f);  // as game code reads it
}

}  // namespace
}  // namespace coretest
