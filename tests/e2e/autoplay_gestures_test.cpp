// The autoplay's gestures: written in ticks of 60 a second and played in game time at any
// frame rate, never losing a press or a release; bounded, so a target that is not a
// finite point, or one far off any screen, queues nothing and stops the visit as stuck.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "app/gestures.h"
#include "app/headless_game.h"
#include "game/salon/manager.h"
#include "game/tools/tools_controller.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"

namespace {

using app::gesture::Gesture;
using eng::Vec2;

struct Played {
  std::vector<eng::PointerState> frames;
  double seconds(float dt) const { return frames.size() * static_cast<double>(dt); }
  int presses() const {
    int n = 0;
    for (size_t i = 0; i < frames.size(); ++i) n += frames[i].down && (i == 0 || !frames[i - 1].down);
    return n;
  }
};

Played Play(const Gesture& g, float dt) {
  eng::ScriptedInput in;
  Played p;
  if (!g.PlayOn(in, dt)) return p;
  while (in.queued() > 0) p.frames.push_back(in.Poll());
  return p;
}

// A tap, a stroke held at its end, and a wait: 4 + 45 + 30 ticks.
Gesture Sample() {
  Gesture g;
  g.Press({100, 100});
  g.Release({100, 100});
  g.Idle({100, 100}, 2);
  g.Stroke({{100, 100}, {100, 1060}}, 24, 4);
  g.Idle({100, 1060}, 30);
  return g;
}

TEST(AutoplayGestures, TakeTheirGameTimeAtEveryFrameRateAndKeepEveryPressAndItsLastPose) {
  const Gesture g = Sample();
  const double ticks = static_cast<double>(g.ticks()) / 60;
  for (int fps : {1, 2, 3, 4, 30, 60, 144, 600, 1000}) {
    SCOPED_TRACE(std::to_string(fps) + " fps");
    const float dt = 1.0f / static_cast<float>(fps);
    const Played p = Play(g, dt);
    ASSERT_FALSE(p.frames.empty());
    // Never shorter than the ticks' time; longer by at most a frame for each of its four
    // stretches (up, held, up... a frame each at the least).
    EXPECT_GE(p.seconds(dt), ticks - 1e-6);
    EXPECT_LE(p.seconds(dt), ticks + 4 * dt + 1e-6);
    EXPECT_EQ(p.presses(), 2);
    // The stroke's last held frame is at its end, and the finger lets go there.
    size_t lastHeld = 0;
    for (size_t i = 0; i < p.frames.size(); ++i)
      if (p.frames[i].down) lastHeld = i;
    EXPECT_EQ(p.frames[lastHeld].position, Vec2(100, 1060));
    EXPECT_EQ(p.frames[lastHeld + 1].position, Vec2(100, 1060));
    EXPECT_FALSE(p.frames[lastHeld + 1].down);
  }
  // At 60 a tick is a frame.
  EXPECT_EQ(Play(g, 1.0f / 60).frames.size(), g.ticks());
}

TEST(AutoplayGestures, ATargetThatIsNoFinitePointOrFarOffScreenQueuesNothing) {
  constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const struct {
    const char* name;
    std::vector<Vec2> points;
    bool playable;
  } cases[] = {
      {"on screen", {{10, 10}, {1000, 1900}}, true},
      {"not a number", {{10, 10}, {kNaN, 5}}, false},
      {"infinite", {{10, 10}, {5, -kInf}}, false},
      {"a start that is not a number", {{kNaN, kNaN}, {5, 5}}, false},
      {"huge", {{10, 10}, {1e30f, 10}}, false},
      {"just past the bound", {{0, 0}, {app::gesture::kMaxStrokeLength + 30, 0}}, false},
      {"within it", {{0, 0}, {app::gesture::kMaxStrokeLength - 30, 0}}, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Gesture g;
    g.Stroke(c.points);
    EXPECT_EQ(g.playable(), c.playable);
    eng::ScriptedInput in;
    EXPECT_EQ(g.PlayOn(in, 1.0f / 1000), c.playable);
    if (!c.playable) {
      EXPECT_EQ(in.queued(), 0u);
    }
    EXPECT_LE(g.ticks(), static_cast<size_t>(app::gesture::kMaxStrokeLength / app::gesture::kFingerStep) + 8);
  }
}

// A point the highlighter is sent to that is no finite place: the visit is stuck with a
// message, at once, with nothing queued, instead of planning strokes without end.
TEST(AutoplayGestures, AHighlightTargetThatIsNoFinitePlaceIsAStuckStep) {
  for (float bad : {std::numeric_limits<float>::quiet_NaN(), 1e30f}) {
    SCOPED_TRACE(bad);
    eng::log::Capture quiet;
    auto game = app::HeadlessGame::DrawingFirst("piercing", 1);
    ASSERT_NE(game, nullptr);
    Manager* m = eng::Camera::Main(game->engine())->node().GetComponent<Manager>();
    ASSERT_NE(m, nullptr);
    // Up to the moment the highlighter is selected and its point drawn.
    for (int i = 0; i < 60 * 60; ++i) {
      if (m->tools && m->tools->selectedTool == ToolsController::Tools::Highlighter && m->selectedPointTransform &&
          !game->player().busy())
        break;
      ASSERT_TRUE(game->Step()) << game->player().failure();
    }
    ASSERT_TRUE(m->selectedPointTransform);
    eng::Node& point = *m->selectedPointTransform->parent();
    point.SetPosition({bad, point.position().y, point.position().z});
    bool stepping = true;
    for (int i = 0; i < 120 && stepping; ++i) stepping = game->Step();
    EXPECT_FALSE(stepping);
    EXPECT_TRUE(game->player().failed());
    EXPECT_NE(game->player().failure().find("stuck"), std::string::npos) << game->player().failure();
    EXPECT_LT(game->player().input().queued(), 1000u);
  }
}

}  // namespace
