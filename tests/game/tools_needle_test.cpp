// Swipe to pierce: the needle sinks along its own down axis, the loop's ring turns, and
// past the threshold the director is told once; nothing happens before the lock.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/input/sdl_input.h"
#include "tests/game/tools_test_support.h"

namespace {

using namespace toolstest;

class NiddleControlsTest : public Salon {
 protected:
  // Selects the needle or loop, rests it on a detected point, and waits for the lock.
  NiddleControls& LockOn(Tools tool, Vec3 euler = Vec3(0)) {
    point = &world.CreateNode("Point");
    point->SetPosition(kFace);
    Frame();
    places[static_cast<size_t>(RestEntry(tool))]->SetPosition(kFace);
    tools->lastDetectedPoint = point;
    tools->toolsSelection(tool, true);
    Tool(tool).SetEulerAngles(euler);
    EXPECT_TRUE(engine.RunUntil([] { return Manager::isPointPlaced; }, 200, kDt));
    return Tool(tool).RequireComponent<NiddleControls>();
  }
  bool Pierced() const { return !Manager::isPointPlaced && rack->activeSelf(); }

  eng::Node* point = nullptr;
};

TEST_F(NiddleControlsTest, TheNeedleSinksAlongItsOwnDownAxisAndPiercesPast0165) {
  NiddleControls& controls = LockOn(Tools::Niddle, {0, 0, 30});
  eng::Node& needle = Tool(Tools::Niddle);
  const Vec3 start = needle.position();
  const Vec3 down = -needle.up();
  PressAt({100, 100});
  EXPECT_EQ(controls.counter, 0) << "the press frame adds nothing";
  // 400 px a frame at 0.02 s: 0.02 world units a frame.
  float y = 100;
  for (int i = 1; i <= 8; ++i) {
    HoldAt({100, y += 400});
    EXPECT_NEAR(controls.counter, 0.02f * static_cast<float>(i), 1e-5f);
    EXPECT_TRUE(Near(needle.position(), start + down * controls.counter, 1e-4f)) << i << " " << Str(needle.position());
    EXPECT_FALSE(Pierced()) << i;
  }
  HoldAt({100, y += 400});  // 0.18 > 0.165
  EXPECT_TRUE(Pierced());
  EXPECT_FALSE(needle.activeSelf()) << "the director hides the needle";
  EXPECT_TRUE(Near(needle.position(), start + down * 0.18f, 1e-4f)) << "the last frame still moves it";
  EXPECT_EQ(manager->textHint->text, "Pick jewlery from rack and place on the piercing");
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

TEST_F(NiddleControlsTest, TheLoopTurnsItsRingAndNotItselfAndPiercesPast165Degrees) {
  NiddleControls& controls = LockOn(Tools::Loop);
  eng::Node& loop = Tool(Tools::Loop);
  const Vec3 start = loop.position();
  const eng::Quat ringStart = loopRing->localRotation();
  PressAt({100, 100});
  // 1000 px a frame at 0.02 s: 20 degrees a frame.
  float x = 100;
  for (int i = 1; i <= 8; ++i) {
    HoldAt({x += 1000, 100});
    EXPECT_NEAR(controls.counter, 20.0f * static_cast<float>(i), 1e-3f);
    EXPECT_FALSE(Pierced()) << i;
  }
  const eng::Quat expected = ringStart * eng::QuatFromEuler({-160, 0, 0});
  EXPECT_NEAR(std::abs(glm::dot(loopRing->localRotation(), expected)), 1, 1e-5f);
  EXPECT_EQ(loop.position(), start);
  HoldAt({x += 1000, 100});  // 180 > 165
  EXPECT_TRUE(Pierced());
  EXPECT_EQ(loop.position(), start);
}

TEST_F(NiddleControlsTest, AFastSwipeCrossesTheThresholdInOneFrameAndMovesByThatFrame) {
  NiddleControls& controls = LockOn(Tools::Niddle);
  eng::Node& needle = Tool(Tools::Niddle);
  const Vec3 start = needle.position();
  PressAt({0, 0});
  HoldAt({0, 4000});  // 0.2 units in one frame
  EXPECT_TRUE(Pierced());
  EXPECT_NEAR(controls.counter, 0.2f, 1e-5f);
  EXPECT_TRUE(Near(needle.position(), start - Vec3(0, 0.2f, 0), 1e-4f)) << Str(needle.position());
}

TEST_F(NiddleControlsTest, APressMadeBeforeTheLockIsNotSeen) {
  point = &world.CreateNode("Point");
  point->SetPosition(kFace);
  Frame();
  places[4]->SetPosition(kFace);
  tools->lastDetectedPoint = point;
  tools->toolsSelection(Tools::Niddle, true);
  Frames(90);
  PressAt({0, 0});  // before the lock: the tool controller drags with it
  for (int i = 0; i < 50 && !Manager::isPointPlaced; ++i) HoldAt({0, 0});
  float y = 0;
  ASSERT_TRUE(Manager::isPointPlaced);
  NiddleControls& controls = Tool(Tools::Niddle).RequireComponent<NiddleControls>();
  for (int i = 0; i < 5; ++i) HoldAt({0, y += 400});
  EXPECT_EQ(controls.counter, 0) << "holding on after the lock does nothing";
  ReleaseAt({0, y});
  PressAt({0, y});
  HoldAt({0, y += 400});
  EXPECT_NEAR(controls.counter, 0.02f, 1e-6f);
}

TEST_F(NiddleControlsTest, NothingHappensWhileUnlockedOrForAnotherTool) {
  NiddleControls& controls = LockOn(Tools::Niddle);
  // Unlocked and off the point (so the controller does not lock it again at once).
  Manager::isPointPlaced = false;
  Tool(Tools::Niddle).SetPosition(kFace + Vec3(0.05f, 0, 0));
  PressAt({0, 0});
  HoldAt({0, 4000});
  EXPECT_FALSE(Manager::isPointPlaced);
  EXPECT_EQ(controls.counter, 0);
  ReleaseAt({0, 4000});
  // Locked, but the controller now drives another tool.
  const Vec3 start = Tool(Tools::Niddle).position();
  Manager::isPointPlaced = true;
  tools->selectedTool = Tools::Tweezer;
  PressAt({0, 0});
  HoldAt({0, 4000});
  EXPECT_EQ(controls.counter, 0);
  EXPECT_EQ(Tool(Tools::Niddle).position(), start);
  EXPECT_FALSE(rack->activeSelf());
}

TEST_F(NiddleControlsTest, AMissingToolControllerIsLoggedNamingTheField) {
  NiddleControls& controls = LockOn(Tools::Niddle);
  controls.toolsController.reset();
  PressAt({0, 0});
  HoldAt({0, 400});
  EXPECT_TRUE(
      cap.Contains(eng::log::Level::Error, "NiddleControls on /Tools/niddle (Update): toolsController is not set"))
      << ErrorLines();
  EXPECT_EQ(controls.counter, 0);
}

// A drag by a window's mouse, in the window's points (540 x 960 for a 1080 x 1920 screen,
// two pixels a point) and in small moves between frames, pierces in exactly the frame
// the rule says: travel = reference pixels / 400 x the fixed frame time. So the needle
// needs 3960 pixels of drag at 60 frames a second (1980 at 30) however slowly the window
// really draws: the frame time is the run's fixed one, not the wall clock's.
struct WindowRate {
  float dt;
  int piercingFrame;  // the first held frame k with k x 200 / 400 x dt > 0.165
};

class NeedleWindowDrag : public NiddleControlsTest, public ::testing::WithParamInterface<WindowRate> {
 protected:
  void Mouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
      e.motion.x = x, e.motion.y = y;
    } else {
      e.button.button = SDL_BUTTON_LEFT, e.button.x = x, e.button.y = y;
    }
    window.Handle(e);
  }
  eng::SdlInput window;
};

TEST_P(NeedleWindowDrag, ADragOfKnownLengthPiercesWhereTheRuleSays) {
  const WindowRate rate = GetParam();
  NiddleControls& controls = LockOn(Tools::Niddle);
  window.SetGeometry({540, 960}, {1080, 1920});
  engine.input().SetSource(&window);
  int x = 100;
  Mouse(SDL_MOUSEBUTTONDOWN, x, 480);
  engine.Frame(rate.dt);
  EXPECT_EQ(controls.counter, 0) << "the press frame adds nothing";
  int direction = 1;
  for (int k = 1; k < rate.piercingFrame; ++k) {
    // 100 points (200 pixels) a frame in four moves, turning at frame boundaries.
    for (int step = 0; step < 4; ++step) Mouse(SDL_MOUSEMOTION, x += 25 * direction, 480);
    if (k % 4 == 0) direction = -direction;
    engine.Frame(rate.dt);
    ASSERT_NEAR(controls.counter, static_cast<float>(k) * 200 / 400 * rate.dt, 1e-5f) << k;
    ASSERT_FALSE(Pierced()) << k;
  }
  for (int step = 0; step < 4; ++step) Mouse(SDL_MOUSEMOTION, x += 25 * direction, 480);
  engine.Frame(rate.dt);
  EXPECT_TRUE(Pierced());
  Mouse(SDL_MOUSEBUTTONUP, x, 480);
  engine.Frame(rate.dt);
  engine.input().SetSource(&input);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, NeedleWindowDrag,
                         ::testing::Values(WindowRate{1.0f / 60, 20}, WindowRate{1.0f / 30, 10}), [](const auto& test) {
                           return "At" + std::to_string(static_cast<int>(std::lround(1 / test.param.dt))) + "Fps";
                         });

}  // namespace
