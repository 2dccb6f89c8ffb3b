// Each bonus level played in process by the autoplay, through pointer input only, from
// its load to its Next: what the finished level leaves in the scene, and a level that
// cannot be finished ending the run with a message.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "app/headless_game.h"
#include "game/levels/briefcase_level.h"
#include "game/levels/level_events.h"
#include "game/levels/pieces.h"
#include "game/levels/repair_levels.h"
#include "game/levels/sorting_levels.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"

namespace {

using app::HeadlessGame;

struct LevelCase {
  int level;
  // What the finished level leaves, checked while its end panel shows.
  std::function<void(eng::World&)> done;
};

template <class L>
L& OnCamera(const eng::World& world) {
  return *eng::Camera::Main(world.context())->node().GetComponent<L>();
}

template <class L>
void SortedIntoTheClosedCase(eng::World& world) {
  L& level = OnCamera<L>(world);
  EXPECT_EQ(level.SeperableObjects->childCount(), 0u);
  eng::Node& container = *level.Container;
  size_t placed = 0;
  for (size_t i = 0; i < container.childCount(); ++i)
    if (auto* item = container.child(static_cast<long long>(i)).template GetComponent<DragObjectWithTouch>()) {
      EXPECT_TRUE(item->isPointPlaced) << item->node().path();
      ++placed;
    }
  EXPECT_GE(placed, 4u);
  EXPECT_FALSE(level.HintText->activeSelf());
}

template <class L>
void RepairedWithTheNewPart(eng::World& world, eng::Ref<eng::Node> L::*kit, eng::Ref<eng::Node> L::*fixed,
                            eng::Ref<eng::Node> L::*broken) {
  L& level = OnCamera<L>(world);
  EXPECT_FALSE(level.isPlaying);
  EXPECT_FALSE(level.*broken) << "the broken part is gone";
  EXPECT_FALSE(level.Scraper) << "the scraper is gone";
  ASSERT_TRUE(level.*fixed);
  EXPECT_EQ((level.*fixed)->parent(), (level.*kit).get());
  EXPECT_TRUE((level.*fixed)->template GetComponent<DragObjectWithTouch>()->isPointPlaced);
}

void BriefcaseEmptied(eng::World& world) {
  Level_5& level = OnCamera<Level_5>(world);
  EXPECT_EQ(level.items->childCount(), 0u);
  EXPECT_FALSE(level.Briefcase) << "destroyed at the end";
  EXPECT_FALSE(level.HintText->activeSelf());
}

class EveryLevel : public ::testing::TestWithParam<LevelCase> {};

TEST_P(EveryLevel, PlaysFromItsLoadToNextBackToTheSalon) {
  eng::log::Capture log;
  const std::string scene = "Level_" + std::to_string(GetParam().level);
  HeadlessGame game(1, 1, true, scene);
  int doneLevel = 0;
  LevelEvents::onLevelDone = [&](int n) { doneLevel = n; };
  eng::World& world = game.engine().world();
  while (doneLevel == 0 && game.Step()) {
  }
  ASSERT_EQ(doneLevel, GetParam().level) << game.player().failure();
  GetParam().done(world);
  // The in-play element went with the level's end.
  eng::Node* canvas = world.Find("Canvas");
  ASSERT_NE(canvas, nullptr);
  EXPECT_FALSE(canvas->child(2).activeSelf());
  while (world.activeSceneName() == scene && game.Step()) {
  }
  EXPECT_EQ(world.activeSceneName(), "Piercing") << game.player().failure();
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u) << log.lines().back().text;
  if (GetParam().level == 5) {
    EXPECT_TRUE(log.Contains(eng::log::Level::Info, "Not a perfect match")) << "one wrong pair first";
  }
}

INSTANTIATE_TEST_SUITE_P(
    Levels, EveryLevel,
    ::testing::Values(LevelCase{1, SortedIntoTheClosedCase<Level_1>},
                      LevelCase{2,
                                [](eng::World& w) {
                                  RepairedWithTheNewPart<Level_2>(w, &Level_2::BlushContainer, &Level_2::BlushFixed,
                                                                  &Level_2::BlushBroken);
                                }},
                      LevelCase{3, SortedIntoTheClosedCase<Level_3>},
                      LevelCase{4,
                                [](eng::World& w) {
                                  RepairedWithTheNewPart<Level_4>(w, &Level_4::MirrorHandle, &Level_4::MirrorFixed,
                                                                  &Level_4::MirrorBroken);
                                }},
                      LevelCase{5, BriefcaseEmptied}),
    [](const auto& info) { return "Level_" + std::to_string(info.param.level); });

// The cotton tapped away before the rest is sorted: nothing is left to tap when the
// hidden brush is the last item, so it is never freed. The player has Skip; the
// autoplay, which does not skip, stops with a message naming the level and the step.
TEST(StuckLevel, AnAutoplayThatCannotFinishALevelSaysWhichAndWhere) {
  eng::log::Capture log;
  HeadlessGame game(1, 1, true, "Level_1");
  eng::World& world = game.engine().world();
  for (FallingObjects* cotton : world.FindObjectsOfType<FallingObjects>()) world.Destroy(cotton->node());
  while (game.Step()) {
  }
  ASSERT_TRUE(game.player().failed());
  EXPECT_EQ(game.player().failure().rfind("level 1 did not complete", 0), 0u) << game.player().failure();
  EXPECT_NE(game.player().failure().find("looking for something to drag or tap"), std::string::npos)
      << game.player().failure();
  EXPECT_EQ(OnCamera<Level_1>(world).SeperableObjects->childCount(), 1u) << "only the brush is left";
}

}  // namespace
