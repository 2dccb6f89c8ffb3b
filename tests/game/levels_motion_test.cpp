// The motion behaviours a scene puts on its nodes: Move slides in after 0.1 s and lands on
// the target's local position at 1.1 s, Scale grows in 1 s (and holds still when there is
// nothing to grow), Rotate turns about the world vertical at 100 degrees a second.
#include <ostream>
#include <string>

#include "tests/game/levels_scene_test.h"

namespace levelstest {
namespace {

class Motion : public LevelTest {
 protected:
  Motion() { Load("Level_6"); }
};

TEST_F(Motion, MoveShowsAtItsStartForATenthThenLandsOnTheTargetAtOnePointOne) {
  eng::Node& shelf = world.CreateNode("Shelf");
  shelf.SetPosition({1, 1, 1});
  shelf.SetLocalScale(Vec3(2));
  eng::Node& target = world.CreateNode("Target", &shelf);
  target.SetLocalPosition({2, 1, 0});
  eng::Node& slider = world.CreateNode("Slider", &shelf);
  slider.SetLocalPosition({9, 9, 9});
  auto& move = slider.AddComponent<Move>();
  move.targetPosition = &target;
  move.initialPosition = {0, 5, 0};
  // Frame 1 runs its creation step; each frame is 0.02 s.
  for (int frame = 1; frame <= 5; ++frame) {
    Frame();
    EXPECT_EQ(slider.localPosition(), Vec3(0, 5, 0)) << "frame " << frame;
  }
  Frame();
  EXPECT_NE(slider.localPosition(), Vec3(0, 5, 0)) << "moving after 0.1 s";
  Frames(48);
  EXPECT_FALSE(Near(slider.localPosition(), target.localPosition(), 1e-6f)) << "not there before 1.1 s";
  Frame();
  EXPECT_EQ(slider.localPosition(), target.localPosition()) << "55 frames: 1.1 s";
  EXPECT_TRUE(Near(slider.position(), target.position()));
  // Once only: back from inactive it stays where it is.
  slider.SetActive(false);
  Frame();
  slider.SetActive(true);
  Frames(10);
  EXPECT_EQ(slider.localPosition(), target.localPosition());
  EXPECT_EQ(errors(), 0u);
}

struct Growth {
  const char* name;
  Vec3 initial, target;
};
void PrintTo(const Growth& c, std::ostream* os) { *os << c.name; }

class Growths : public Motion, public ::testing::WithParamInterface<Growth> {};

TEST_P(Growths, ScaleStartsAtItsInitialScaleAndReachesTheTargetInOneSecond) {
  const Growth& g = GetParam();
  eng::Node& star = world.CreateNode("Star");
  star.SetLocalScale(Vec3(7));
  auto& scale = star.AddComponent<Scale>();
  scale.initialScale = g.initial;
  scale.targetScale = g.target;
  const bool still = g.initial == g.target;
  Frame();
  if (!still) {
    EXPECT_NE(star.localScale(), g.initial) << "growing from the first frame";
  }
  for (int frame = 2; frame <= 49; ++frame) {
    Frame();
    if (still) {
      EXPECT_EQ(star.localScale(), g.initial) << "frame " << frame;
    }
  }
  Frame();
  EXPECT_EQ(star.localScale(), g.target);
  Frames(10);
  EXPECT_EQ(star.localScale(), g.target);
}

INSTANTIATE_TEST_SUITE_P(Scales, Growths,
                         ::testing::Values(Growth{"Grows", Vec3(0.2f), Vec3(1)},
                                           Growth{"Shrinks", Vec3(2), {1, 0.5f, 1}},
                                           Growth{"EqualStaysStill", Vec3(1.5f), Vec3(1.5f)}),
                         [](const auto& test) { return std::string(test.param.name); });

struct Spin {
  const char* name;
  float dt;
  float degreesPerFrame;
};
void PrintTo(const Spin& c, std::ostream* os) { *os << c.name; }

class Spins : public Motion, public ::testing::WithParamInterface<Spin> {};

TEST_P(Spins, RotateTurnsAboutTheWorldVerticalAtAHundredDegreesASecond) {
  const Spin& c = GetParam();
  eng::Node& holder = world.CreateNode("Holder");
  holder.SetEulerAngles({0, 0, 40});  // whatever turns it from above
  eng::Node& star = world.CreateNode("Star", &holder);
  const Vec3 start{10, 350, 5};
  star.SetEulerAngles(start);
  star.AddComponent<Rotate>();
  engine.Frame(c.dt);  // the creation step takes the angles, the first turn follows
  for (int frame = 1; frame <= 200; ++frame) {
    const Vec3 expected{start.x, start.y + c.degreesPerFrame * static_cast<float>(frame), start.z};
    EXPECT_TRUE(NearAngles(star.eulerAngles(), expected, 0.05f))
        << "frame " << frame << ": " << Str(star.eulerAngles());
    engine.Frame(c.dt);
  }
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, Spins,
                         ::testing::Values(Spin{"FiftyFramesASecond", 0.02f, 2}, Spin{"TwentyFramesASecond", 0.05f, 5}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace levelstest
