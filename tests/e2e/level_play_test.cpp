// Each bonus level played in process by the autoplay, through pointer input only, from
// its load to its Next: what the finished level leaves in the scene, and a level that
// cannot be finished ending the run with a message.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "game/levels/briefcase_level.h"
#include "game/levels/level_events.h"
#include "game/levels/pieces.h"
#include "game/levels/repair_levels.h"
#include "game/levels/sorting_levels.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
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

INSTANTIATE_TEST_SUITE_P(Levels, EveryLevel,
                         ::testing::Values(LevelCase{1, SortedIntoTheClosedCase<Level_1>},
                                           LevelCase{2,
                                                     [](eng::World& w) {
                                                       RepairedWithTheNewPart<Level_2>(w, &Level_2::BlushContainer,
                                                                                       &Level_2::BlushFixed,
                                                                                       &Level_2::BlushBroken);
                                                     }},
                                           LevelCase{3, SortedIntoTheClosedCase<Level_3>},
                                           LevelCase{4,
                                                     [](eng::World& w) {
                                                       RepairedWithTheNewPart<Level_4>(w, &Level_4::MirrorHandle,
                                                                                       &Level_4::MirrorFixed,
                                                                                       &Level_4::MirrorBroken);
                                                     }},
                                           LevelCase{5, BriefcaseEmptied}),
                         [](const auto& test) { return "Level_" + std::to_string(test.param.level); });

// The scraper played at full speed: a piece leaves the broken part only by being pushed
// over the lip and off the kit, and vanishes about 2 s after it lands on the table.
struct ScrapeCase {
  int level;
  float outerRadius;  // the kit's rim
  size_t cleared;     // pieces at most once the broken part counts as cleared
};

class Scrapes : public ::testing::TestWithParam<ScrapeCase> {};

// The repair level's kit, its broken part and its playing flag.
struct ScrapedKit {
  eng::Ref<eng::Node> kit, broken;
  const bool* isPlaying;
};
ScrapedKit ScrapedKitOf(eng::World& world, int level) {
  if (level == 2) {
    Level_2& l = OnCamera<Level_2>(world);
    return {l.BlushContainer, l.BlushBroken, &l.isPlaying};
  }
  Level_4& l = OnCamera<Level_4>(world);
  return {l.MirrorHandle, l.MirrorBroken, &l.isPlaying};
}

TEST_P(Scrapes, PiecesLeaveOnlyOverTheLipAndVanishTwoSecondsAfterLanding) {
  const ScrapeCase& c = GetParam();
  HeadlessGame game(1, 1, true, "Level_" + std::to_string(c.level));
  eng::World& world = game.engine().world();
  const ScrapedKit scraped = ScrapedKitOf(world, c.level);
  const eng::Ref<eng::Node> kit = scraped.kit, broken = scraped.broken;
  const bool* isPlaying = scraped.isPlaying;
  ASSERT_TRUE(kit && broken);
  struct Watched {
    eng::Ref<eng::Node> piece;
    eng::Vec3 last{0};
    int offSince = -1;  // the frame it was first seen off the kit, below its rim
  };
  std::vector<Watched> pieces;
  for (size_t i = 0; i < broken->childCount(); ++i) pieces.push_back({&broken->child(static_cast<long long>(i))});
  size_t vanished = 0;
  for (int frame = 0; *isPlaying && game.Step(); ++frame) {
    const eng::Vec3 centre = kit->position();
    for (Watched& w : pieces) {
      if (w.offSince == -2) continue;  // already counted
      if (eng::Node* p = w.piece.get()) {
        w.last = p->position();
        const float out = glm::length(eng::Vec2(w.last.x - centre.x, w.last.z - centre.z));
        if (w.offSince < 0 && w.last.y < centre.y && out > c.outerRadius) w.offSince = frame;
        continue;
      }
      SCOPED_TRACE(::testing::Message() << "a piece gone at frame " << frame << " from " << w.last.x << ", " << w.last.y
                                        << ", " << w.last.z);
      ASSERT_GE(w.offSince, 0) << "it left without falling off the kit";
      // Off the rim, a short fall, then 2 s on the table.
      EXPECT_GE(frame - w.offSince, 2 * HeadlessGame::kFps);
      EXPECT_LE(frame - w.offSince, 2 * HeadlessGame::kFps + 30);
      w.offSince = -2;
      ++vanished;
    }
  }
  EXPECT_FALSE(*isPlaying) << game.player().failure();
  EXPECT_GE(vanished, pieces.size() - c.cleared);
}

// Scraped at full speed, a piece pushed off the kit falls away calmly: it moves no
// more than a little across the screen from where it went over the edge, and is out of
// sight (shrunk away) within 1.5 s, though it is removed only later.
TEST_P(Scrapes, PiecesOffTheKitFallCalmlyOutOfSight) {
  const ScrapeCase& c = GetParam();
  HeadlessGame game(1, 1, true, "Level_" + std::to_string(c.level));
  eng::World& world = game.engine().world();
  const ScrapedKit scraped = ScrapedKitOf(world, c.level);
  const eng::Ref<eng::Node> kit = scraped.kit, broken = scraped.broken;
  const bool* isPlaying = scraped.isPlaying;
  ASSERT_TRUE(kit && broken);
  struct Watched {
    eng::Ref<eng::Node> piece;
    int offSince = -1;
    eng::Vec2 offAt{0};
    float travel = 0;  // screen pixels from where it went off, while in sight
    int hiddenAt = -1;
  };
  std::vector<Watched> pieces;
  for (size_t i = 0; i < broken->childCount(); ++i) pieces.push_back({&broken->child(static_cast<long long>(i))});
  auto screen = [&](eng::Vec3 p) {
    const eng::Vec3 s = eng::Camera::Main(world.context())->WorldToScreenPoint(p);
    return eng::Vec2(s.x, s.y);
  };
  int frame = 0;
  for (; *isPlaying && game.Step(); ++frame) {
    const eng::Vec3 centre = kit->position();
    for (Watched& w : pieces) {
      eng::Node* p = w.piece.get();
      if (!p || w.hiddenAt >= 0) continue;
      const eng::Vec3 at = p->position();
      const float out = glm::length(eng::Vec2(at.x - centre.x, at.z - centre.z));
      if (w.offSince < 0 && at.y < centre.y && out > c.outerRadius) w.offSince = frame, w.offAt = screen(at);
      if (w.offSince < 0) continue;
      if (p->lossyScale().x < 0.05f) {
        w.hiddenAt = frame;
        continue;
      }
      w.travel = std::max(w.travel, glm::length(screen(at) - w.offAt));
    }
  }
  EXPECT_FALSE(*isPlaying) << game.player().failure();
  size_t off = 0;
  for (const Watched& w : pieces) {
    if (w.offSince < 0) continue;
    ++off;
    SCOPED_TRACE(::testing::Message() << "a piece off the kit at frame " << w.offSince);
    const int hidden = w.hiddenAt >= 0 ? w.hiddenAt : frame;
    if (w.hiddenAt >= 0 || frame - w.offSince > 90) {
      EXPECT_LE(hidden - w.offSince, 90) << "out of sight within 1.5 s";
    }
    EXPECT_LT(w.travel, 200.0f) << "it stays near where it went over the edge";
  }
  EXPECT_GE(off, pieces.size() - c.cleared);
}

INSTANTIATE_TEST_SUITE_P(Levels, Scrapes, ::testing::Values(ScrapeCase{2, 1.38f, 8}, ScrapeCase{4, 1.22f, 5}),
                         [](const auto& test) { return "Level_" + std::to_string(test.param.level); });

// The cotton tapped away before the rest is sorted: nothing is left to tap when the
// hidden brush is the last item, so it is never freed. The player has Skip; the
// autoplay, which does not skip, stops with a message naming the level and the step.
TEST(StuckLevel, AnAutoplayThatCannotFinishALevelSaysWhichAndWhere) {
  eng::log::Capture log;
  HeadlessGame game(1, 1, true, "Level_1");
  eng::World& world = game.engine().world();
  // A broken scene: the brush cannot be pressed, and no cotton is left to tap.
  for (FallingObjects* cotton : world.FindObjectsOfType<FallingObjects>()) world.Destroy(cotton->node());
  OnCamera<Level_1>(world).SeperableObjects->child(0).GetComponent<eng::MeshCollider>()->SetEnabled(false);
  while (game.Step()) {
  }
  ASSERT_TRUE(game.player().failed());
  EXPECT_EQ(game.player().failure().rfind("level 1 did not complete", 0), 0u) << game.player().failure();
  EXPECT_NE(game.player().failure().find("looking for something to drag or tap"), std::string::npos)
      << game.player().failure();
  EXPECT_EQ(OnCamera<Level_1>(world).SeperableObjects->childCount(), 1u) << "only the brush is left";
}

}  // namespace
