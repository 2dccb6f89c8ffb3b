// The order of one frame: creation steps, fixed steps, Update, delayed calls, timed
// sequences (time, then next frame), render, end-of-frame sequences, deferred destroys,
// then a requested scene load.
#include <gtest/gtest.h>

#include "platform/render/drawables.h"
#include "platform/tween/tween.h"
#include "tests/platform/core_probe.h"

namespace coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

class FrameOrder : public CoreTest {};

// A probe with a LateUpdate (and so in the world's late list).
class PoseKeeper : public Probe {
  ENG_BEHAVIOUR(PoseKeeper)
 public:
  Hook onLateUpdate;
  void LateUpdate() override {
    Note("LateUpdate");
    if (onLateUpdate) onLateUpdate(*this);
  }
};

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
  EXPECT_THAT(head, ElementsAre("C:Start",                                          // creation steps
                                "A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate",  // one fixed step
                                "A:Update", "A:old scene still here", "B:Update", "C:Update",
                                "A:Ping",                // delayed calls
                                "A:time 1", "A:next 1",  // sequences
                                "render",                // render
                                "A:time 2",              // end of frame
                                "B:OnDestroy",           // deferred destroys
                                "C:OnDestroy"));         // unload, newest first
  Journal tail(f2.begin() + 15, f2.end());
  EXPECT_THAT(tail, ElementsAre("A:OnDestroy", "scene:build", "load:Next"));
  EXPECT_FALSE(bNode);
  EXPECT_EQ(world.activeSceneName(), "Next");

  Frame();
  EXPECT_THAT(FrameEntries(3), ElementsAre("N:Start", "N:FixedUpdate", "N:Update", "render"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

// LateUpdate comes after Update, tweens (and their completions) and animator events, and
// before render: what it writes is what the frame shows. It follows enabled and
// destroyed like Update, and a class without one is not called.
TEST_F(FrameOrder, LateUpdateHasTheLastWordBeforeRender) {
  eng::Node& moved = world.CreateNode("Moved");
  engine.AddRenderHook([&] { journal.push_back("render x=" + std::to_string(static_cast<int>(moved.position().x))); });
  Probe& a = AddProbe("A");
  auto& animator = a.node().AddComponent<eng::Animator>();
  animator.parameters = {"go"};
  animator.clips = {{"go", {{0, "Ping"}}}};
  PoseKeeper& late = AddProbe<PoseKeeper>("L");
  eng::Ref<eng::Node> lateNode = &late.node();
  a.onUpdate = [&](Probe& p) {
    if (frame() != 1) return;
    engine.tweens().Move(moved, {1, 0, 0}, kDt).SetEase(eng::Ease::Linear).OnComplete(&p.node(), "Pong");
    animator.SetTrigger("go");
  };
  late.onLateUpdate = [&](Probe& p) {
    p.Note("sees x=" + std::to_string(static_cast<int>(moved.position().x)));
    moved.SetPosition({2, 0, 0});
  };

  Frame();
  EXPECT_THAT(FrameEntries(1), ElementsAre("A:Start", "L:Start", "A:Update", "L:Update",
                                           "A:Pong",                      // tween completion
                                           "A:Ping",                      // animator event
                                           "L:LateUpdate", "L:sees x=1",  // after both
                                           "render x=2"));                // drawn as it left it
  late.SetEnabled(false);
  auto withoutFixedSteps = [&](uint64_t f) {
    Journal j = FrameEntries(f);
    std::erase_if(j, [](const std::string& e) { return e.ends_with(":FixedUpdate"); });
    return j;
  };
  Frame();
  EXPECT_THAT(withoutFixedSteps(2), ElementsAre("A:Update", "render x=2"));
  late.SetEnabled(true);
  Frame();
  EXPECT_THAT(withoutFixedSteps(3), ElementsAre("A:Update", "L:Update", "L:LateUpdate", "L:sees x=2", "render x=2"));
  world.Destroy(*lateNode);
  Frames(2);
  EXPECT_THAT(withoutFixedSteps(5), ElementsAre("A:Update", "render x=2"));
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
