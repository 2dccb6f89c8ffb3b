// The five bonus-level scenes as built: every reference the level behaviours need is
// set, the kits keep the shapes the behaviours count on (the lid first, the in-play
// element third under the panel's parent, enough broken pieces, pairs of equal names),
// the pieces lie still in their wells, and a finger on a slot brings its item there.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "content/content.h"
#include "content/level_kit.h"
#include "game/bonus_levels.h"
#include "game/levels/briefcase_level.h"
#include "game/levels/carried_shadow.h"
#include "game/levels/landing_sign.h"
#include "game/levels/level_cheers.h"
#include "game/levels/pair_flourish.h"
#include "game/levels/pieces.h"
#include "game/levels/repair_levels.h"
#include "game/levels/scraper_drag.h"
#include "game/levels/sorting_levels.h"
#include "game/main_camera.h"
#include "game/salon/play_feedback.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr float kDt = 1.0f / 60;

class LevelContent : public ::testing::Test {
 protected:
  void SetUp() override {
    ResetGameStatics();
    engine = std::make_unique<eng::Engine>();
    ads.Install(*engine);
    content::RegisterContent(engine->world());
  }
  void TearDown() override { engine.reset(); }

  void Load(const std::string& scene) {
    engine->world().LoadScene(scene);
    engine->world().ApplyPendingLoad();
  }
  template <class L>
  L& Level() {
    eng::Camera* cam = eng::Camera::Main(*engine);
    EXPECT_NE(cam, nullptr);
    L* l = cam ? cam->node().GetComponent<L>() : nullptr;
    EXPECT_NE(l, nullptr) << "no " << L::kClassName << " on the main camera";
    return *l;
  }
  // The level-end panel waits, hidden, under a parent whose child 2 is the in-play UI.
  static void ExpectPanel(const eng::Ref<eng::Node>& panel) {
    ASSERT_TRUE(panel);
    EXPECT_FALSE(panel->activeSelf());
    ASSERT_NE(panel->parent(), nullptr);
    EXPECT_GE(panel->parent()->childCount(), 3u);
    EXPECT_NE(&panel->parent()->child(2), panel.get());
    EXPECT_TRUE(panel->parent()->child(2).activeSelf());
    std::vector<eng::Button*> buttons;
    panel->GetComponentsInChildren<eng::Button>(buttons, true);
    EXPECT_EQ(buttons.size(), 1u) << "the Next button";
  }
  // Where an item lands for a finger held on the screen spot of `target` at its height.
  Vec3 FingerOn(const eng::Node& item, Vec2 direction, Vec3 offset, Vec3 target) {
    const eng::Camera& cam = *eng::Camera::Main(*engine);
    const Vec3 s = cam.WorldToScreenPoint({target.x, item.position().y, target.z});
    const Vec3 w = cam.ScreenToWorldPoint({direction.x * s.x, direction.y * s.y, 6});
    return {w.x + offset.x, item.position().y, w.z + offset.z};
  }
  static float Ground(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

  eng::log::Capture log;
  eng::AdNetwork ads;
  std::unique_ptr<eng::Engine> engine;
};

// Each entry of the list: its scene is registered under its name, carries its own level
// behaviour on the main camera, and runs without a set-up error.
TEST_F(LevelContent, EveryLevelLoadsWithItsBehaviourAndRunsWithoutASetupError) {
  BonusLevels::ForEach([&]<class L>(int number) {
    const std::string scene = BonusLevelScene(number);
    SCOPED_TRACE(scene);
    ASSERT_TRUE(engine->world().HasScene(scene));
    Load(scene);
    EXPECT_NE(FindOnMainCamera<L>(*engine), nullptr) << "no " << L::kClassName << " on the main camera";
    engine->RunFrames(240, kDt);
    EXPECT_EQ(engine->world().activeSceneName(), scene);
    EXPECT_EQ(log.Count(eng::log::Level::Error), 0u) << scene << ": " << log.lines().back().text;
  });
}

// The sorting kits: all five fields, the lid first, four or more items each with a slot
// in the case, and the item the cotton hides starting with its collider off.
TEST_F(LevelContent, TheSortingKitsHaveTheirLidFirstAndASlotForEveryItem) {
  for (const char* scene : {"Level_1", "Level_3"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    eng::Ref<eng::Node> hint, container, seperable, panel, final;
    if (std::string(scene) == "Level_1") {
      auto& l = Level<Level_1>();
      hint = l.HintText, container = l.Container, seperable = l.SeperableObjects, panel = l.LevelEndUI,
      final = l.FinalPosition;
    } else {
      auto& l = Level<Level_3>();
      hint = l.HintText, container = l.Container, seperable = l.SeperableObjects, panel = l.LevelEndUI,
      final = l.FinalPosition;
    }
    ASSERT_TRUE(hint && container && seperable && panel && final);
    EXPECT_NE(hint->GetComponent<eng::Text>(), nullptr);
    EXPECT_EQ(container->child(0).name(), "Lid");
    EXPECT_EQ(container->parent(), nullptr) << "the container's final move is in world coordinates";
    ExpectPanel(panel);
    // Items are dragged in world coordinates: their parent sits at the origin.
    EXPECT_EQ(seperable->parent(), nullptr);
    EXPECT_TRUE(eng::ApproxEqual(seperable->position(), Vec3(0)));
    ASSERT_GE(seperable->childCount(), 4u);
    for (size_t i = 0; i < seperable->childCount(); ++i) {
      eng::Node& item = seperable->child(static_cast<long long>(i));
      auto* drag = item.GetComponent<DragObjectWithTouch>();
      ASSERT_NE(drag, nullptr) << item.path();
      ASSERT_TRUE(drag->inContainerPosition) << item.path();
      EXPECT_TRUE(drag->inContainerPosition->IsDescendantOf(*container)) << item.path();
      EXPECT_TRUE(eng::ApproxEqual(drag->localInitialPosition, item.localPosition())) << item.path();
      EXPECT_NE(item.GetComponent<eng::MeshCollider>(), nullptr) << item.path();
    }
    EXPECT_TRUE(seperable->child(0).GetComponent<eng::MeshCollider>()->enabled())
        << "no item waits for a tap to free it";
  }
}

TEST_F(LevelContent, TheCottonInLevel1IsKinematicTriggersOverTheHiddenItem) {
  Load("Level_1");
  auto& level = Level<Level_1>();
  const std::vector<FallingObjects*> cotton = engine->world().FindObjectsOfType<FallingObjects>();
  ASSERT_GE(cotton.size(), 2u);
  eng::Node& hidden = level.SeperableObjects->child(0);
  for (FallingObjects* f : cotton) {
    eng::Node& n = f->node();
    ASSERT_TRUE(f->garbage) << n.path();
    EXPECT_FALSE(f->garbage->activeInHierarchy()) << "what is tapped away is gone";
    auto* body = n.GetComponent<eng::RigidBody>();
    auto* collider = n.GetComponent<eng::MeshCollider>();
    ASSERT_TRUE(body && collider) << n.path();
    EXPECT_TRUE(body->isKinematic);
    EXPECT_TRUE(collider->isTrigger);
    EXPECT_LT(Ground(n.position(), hidden.position()), 0.8f) << n.path() << " lies over " << hidden.path();
    EXPECT_GT(n.position().y, hidden.position().y);
  }
}

// Level_1 played through the pointer in every order: the brush lies under the cotton,
// and whichever goes first (the cotton, the brush, or the two mixed with the other
// items) the level ends with everything in the case.
class Level1Orders : public LevelContent, public ::testing::WithParamInterface<const char*> {
 protected:
  Vec2 ScreenOf(Vec3 p) const {
    const Vec3 s = eng::Camera::Main(*engine)->WorldToScreenPoint(p);
    return {s.x, s.y};
  }
  void TapCotton() {
    for (FallingObjects* f : engine->world().FindObjectsOfType<FallingObjects>()) {
      if (!f->node().GetComponent<eng::RigidBody>()->isKinematic) continue;
      const Vec2 at = ScreenOf(f->node().position());
      finger.Press(at);
      finger.Release(at);
      engine->RunFrames(70, kDt);  // it falls, and is gone a second later
      return;
    }
    ADD_FAILURE() << "no cotton left to tap";
  }
  // A finger from the item's spot to its slot's, in small steps, then lifted.
  void Drag(DragObjectWithTouch& item) {
    const Vec3 slot = item.inContainerPosition->position();
    const Vec2 from = ScreenOf(item.node().position());
    const Vec2 to = ScreenOf({slot.x, item.node().position().y, slot.z});
    finger.Press(from);
    for (int i = 1; i <= 20; ++i) finger.Hold(from + (to - from) * (static_cast<float>(i) / 20));
    finger.Release(to);
    engine->RunFrames(60, kDt);
  }
  DragObjectWithTouch* NextItem(bool brush) {
    Level_1& level = Level<Level_1>();
    for (size_t i = 0; i < level.SeperableObjects->childCount(); ++i) {
      auto* d = level.SeperableObjects->child(static_cast<long long>(i)).GetComponent<DragObjectWithTouch>();
      if (d && (d->node().name() == "Brush") == brush) return d;
    }
    return nullptr;
  }
  eng::ScriptedInput finger;
};

TEST_P(Level1Orders, EndWithEverythingInTheCase) {
  engine->input().SetSource(&finger);
  Load("Level_1");
  engine->RunFrames(150, kDt);  // the case slides in
  Level_1& level = Level<Level_1>();
  eng::Ref<eng::Node> brush = &NextItem(true)->node();
  // Buried: a finger on the brush presses the cotton over it.
  {
    const eng::Camera& cam = *eng::Camera::Main(*engine);
    const eng::Ray ray = cam.ScreenPointToRay(ScreenOf(brush->position()));
    eng::RaycastHit hit;
    ASSERT_TRUE(engine->physics().Raycast(ray.origin, ray.direction, hit));
    EXPECT_NE(hit.node->GetComponent<FallingObjects>(), nullptr) << hit.node->path();
  }
  for (char step : std::string(GetParam())) {
    if (step == 'c') TapCotton();
    if (step == 'b' && NextItem(true)) Drag(*NextItem(true));
    if (step == 'i') {
      DragObjectWithTouch* item = NextItem(false);
      ASSERT_NE(item, nullptr);
      Drag(*item);
    }
  }
  EXPECT_EQ(level.SeperableObjects->childCount(), 0u);
  EXPECT_EQ(brush->parent(), level.Container.get());
  engine->RunFrames(240, kDt);
  EXPECT_TRUE(level.LevelEndUI->activeSelf()) << "the level-end panel shows";
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

// c: tap a cotton ball; b: drag from the brush's spot to its slot (while cotton lies over
// it, the press taps the cotton instead); i: drag the next other item into its slot.
INSTANTIATE_TEST_SUITE_P(Orders, Level1Orders,
                         ::testing::Values("cccciiiib",    // all the cotton first
                                           "bbbbbiiii",    // the brush first, as far as it goes
                                           "icbicbciib",   // mixed
                                           "iiiibbbbb"));  // the other items first, then the brush

TEST_F(LevelContent, TheRepairKitsHaveMoreBrokenPiecesThanTheirThresholds) {
  struct Repair {
    const char* scene;
    size_t morethan;
  };
  for (Repair r : {Repair{"Level_2", 8}, Repair{"Level_4", 5}}) {
    SCOPED_TRACE(r.scene);
    Load(r.scene);
    eng::Ref<eng::Node> kit, fixed, broken, scraper, panel, final, hint;
    if (std::string(r.scene) == "Level_2") {
      auto& l = Level<Level_2>();
      kit = l.BlushContainer, fixed = l.BlushFixed, broken = l.BlushBroken, scraper = l.Scraper, panel = l.LevelEndUI,
      final = l.FinalPosition, hint = l.HintText;
      EXPECT_EQ(kit->child(0).name(), "Lid");
    } else {
      auto& l = Level<Level_4>();
      kit = l.MirrorHandle, fixed = l.MirrorFixed, broken = l.MirrorBroken, scraper = l.Scraper, panel = l.LevelEndUI,
      final = l.FinalPosition, hint = l.HintText;
    }
    ASSERT_TRUE(kit && fixed && broken && scraper && panel && final && hint);
    ExpectPanel(panel);
    EXPECT_GT(broken->childCount(), r.morethan);
    EXPECT_TRUE(broken->IsDescendantOf(*kit));
    for (size_t i = 0; i < broken->childCount(); ++i) {
      eng::Node& piece = broken->child(static_cast<long long>(i));
      auto* body = piece.GetComponent<eng::RigidBody>();
      ASSERT_NE(body, nullptr) << piece.path();
      EXPECT_FALSE(body->isKinematic);
      ASSERT_NE(piece.GetComponent<eng::Collider>(), nullptr);
      EXPECT_FALSE(piece.GetComponent<eng::Collider>()->isTrigger);
      EXPECT_NE(piece.GetComponent<BrokenMeshParticles>(), nullptr);
    }
    EXPECT_NE(engine->world().Find("Floor"), nullptr);
    auto* drag = fixed->GetComponent<DragObjectWithTouch>();
    ASSERT_NE(drag, nullptr);
    ASSERT_TRUE(drag->inContainerPosition);
    EXPECT_TRUE(drag->inContainerPosition->IsDescendantOf(*kit));
    EXPECT_TRUE(eng::ApproxEqual(drag->localInitialPosition, Vec3(0, -2.25f, -2.5f))) << "where the level brings it";
    EXPECT_NE(scraper->GetComponent<ScraperDrag>(), nullptr);
    auto* blade = scraper->GetComponent<eng::RigidBody>();
    ASSERT_NE(blade, nullptr);
    EXPECT_TRUE(blade->isKinematic);
  }
}

// Left to themselves, the pieces settle where they lie: none moves more than a hair
// over four seconds once the kit has come to rest, and none leaves its well.
TEST_F(LevelContent, BrokenPiecesAtRestStayInTheirWell) {
  for (const char* scene : {"Level_2", "Level_4"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    eng::Node* kit = nullptr;
    eng::Node* broken = nullptr;
    if (std::string(scene) == "Level_2") {
      kit = Level<Level_2>().BlushContainer.get();
      broken = Level<Level_2>().BlushBroken.get();
    } else {
      kit = Level<Level_4>().MirrorHandle.get();
      broken = Level<Level_4>().MirrorBroken.get();
    }
    ASSERT_TRUE(kit && broken);
    engine->RunFrames(150, kDt);  // the kit slides in, then waits
    std::vector<Vec3> settled;
    for (size_t i = 0; i < broken->childCount(); ++i)
      settled.push_back(broken->child(static_cast<long long>(i)).position());
    engine->RunFrames(240, kDt);
    ASSERT_EQ(broken->childCount(), settled.size()) << "no piece vanished";
    for (size_t i = 0; i < settled.size(); ++i) {
      eng::Node& piece = broken->child(static_cast<long long>(i));
      EXPECT_LT(glm::length(piece.position() - settled[i]), 0.01f) << piece.path();
      EXPECT_LT(Ground(piece.position(), kit->position()), 1.0f) << piece.path();
      EXPECT_LT(piece.position().y, kit->position().y) << piece.path() << " lies below the rim";
    }
  }
}

TEST_F(LevelContent, TheBriefcaseHoldsPairsOfEqualNamesAndEmptyHalves) {
  Load("Level_5");
  auto& level = Level<Level_5>();
  ASSERT_TRUE(level.LeftContainer && level.RightContainer && level.items && level.LevelEndUI && level.Briefcase &&
              level.HintText);
  ExpectPanel(level.LevelEndUI);
  EXPECT_EQ(level.LeftContainer->childCount(), 0u);
  EXPECT_EQ(level.RightContainer->childCount(), 0u);
  // The halves outlive the briefcase: the last pair flies away from them.
  EXPECT_FALSE(level.LeftContainer->IsDescendantOf(*level.Briefcase));
  EXPECT_FALSE(level.RightContainer->IsDescendantOf(*level.Briefcase));
  EXPECT_GE(Ground(level.LeftContainer->position(), level.RightContainer->position()), 2.0f);
  std::map<std::string, int> names;
  eng::Node& items = *level.items;
  EXPECT_TRUE(eng::ApproxEqual(items.position(), Vec3(0)));
  ASSERT_GE(items.childCount(), 4u);
  for (size_t i = 0; i < items.childCount(); ++i) {
    eng::Node& item = items.child(static_cast<long long>(i));
    ++names[item.name()];
    auto* drag = item.GetComponent<DragObjectsLevel_5>();
    ASSERT_NE(drag, nullptr) << item.path();
    EXPECT_EQ(drag->Lvl5.get(), &level);
    // At home an item is out of reach of both halves (2 units in the ground plane).
    EXPECT_GE(Ground(item.position(), level.LeftContainer->position()), 2.0f) << item.path();
    EXPECT_GE(Ground(item.position(), level.RightContainer->position()), 2.0f) << item.path();
  }
  for (const auto& [name, count] : names) EXPECT_EQ(count, 2) << name;
  EXPECT_GE(names.size(), 2u) << "a mismatch must be possible";
}

// Each item's finger mapping: held on the screen spot of its slot (at the item's
// height), the finger puts the item within its catch distance of the slot.
TEST_F(LevelContent, AFingerOnASlotBringsItsItemThere) {
  for (const char* scene : {"Level_1", "Level_2", "Level_3", "Level_4"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    engine->RunFrames(200, kDt);  // kits and new parts in place
    for (DragObjectWithTouch* d : engine->world().FindObjectsOfType<DragObjectWithTouch>()) {
      const Vec3 slot = d->inContainerPosition->position();
      const Vec3 at = FingerOn(d->node(), d->TouchInputDirection, d->TouchOffset, slot);
      EXPECT_LT(Ground(at, slot), d->catchDistance * 0.5f) << d->node().path();
      // And on its home, the finger leaves it where it lies. (Items wait at the origin
      // of their parent; a new part may still wait off the table.)
      const Vec3 home = d->localInitialPosition;
      EXPECT_LT(Ground(FingerOn(d->node(), d->TouchInputDirection, d->TouchOffset, home), home), 0.25f)
          << d->node().path();
    }
  }
  Load("Level_5");
  engine->RunFrames(100, kDt);
  auto& level = Level<Level_5>();
  for (DragObjectsLevel_5* d : engine->world().FindObjectsOfType<DragObjectsLevel_5>()) {
    for (eng::Node* half : {level.LeftContainer.get(), level.RightContainer.get()}) {
      const Vec3 at = FingerOn(d->node(), d->TouchInputDirection, d->TouchOffset, half->position());
      EXPECT_LT(Ground(at, half->position()), 1.0f)
          << d->node().path() << " at " << d->node().position().x << " to " << half->path();
    }
  }
}

// A matched pair gets its send-off: both bursts throw their gold and pink stars at once,
// from over their halves, out and away, and within the burst's life they are gone, as is
// the pair. A mismatch throws nothing.
TEST_F(LevelContent, AMatchedPairFlourishesThenIsGone) {
  struct Case {
    bool match;
  };
  for (Case c : {Case{true}, Case{false}}) {
    SCOPED_TRACE(c.match ? "a match" : "a mismatch");
    Load("Level_5");
    engine->RunFrames(100, kDt);  // the briefcase is in
    auto& level = Level<Level_5>();
    const std::vector<PairFlourish*> flourishes = engine->world().FindObjectsOfType<PairFlourish>();
    ASSERT_EQ(flourishes.size(), 1u);
    PairFlourish& flourish = *flourishes[0];
    ASSERT_TRUE(flourish.leftBurst && flourish.rightBurst);
    ASSERT_GE(flourish.stars, 4);
    ASSERT_TRUE(flourish.leftBurst->sprite) << "stars, not dots";
    EXPECT_TRUE(flourish.leftBurst->particles().empty());
    // Two items of one name, or of two names.
    eng::Node& tray = *level.items;
    eng::Node* first = &tray.child(0);
    eng::Node* second = nullptr;
    for (size_t i = 1; i < tray.childCount(); ++i) {
      eng::Node& other = tray.child(static_cast<long long>(i));
      if ((other.name() == first->name()) == c.match) second = &other;
    }
    ASSERT_NE(second, nullptr);
    const eng::Ref<eng::Node> a = first, b = second;
    for (auto [item, half] :
         {std::pair{first, level.LeftContainer.get()}, std::pair{second, level.RightContainer.get()}}) {
      item->SetPosition(half->position());
      level.checkDistance(*item, item->GetComponent<DragObjectsLevel_5>()->ScaleInContainer);
    }
    engine->RunFrames(1, kDt);
    if (!c.match) {
      engine->RunFrames(60, kDt);
      EXPECT_EQ(flourish.played(), 0);
      EXPECT_TRUE(flourish.leftBurst->particles().empty());
      EXPECT_TRUE(flourish.rightBurst->particles().empty());
      EXPECT_TRUE(a && b) << "both back in the tray";
      continue;
    }
    EXPECT_EQ(flourish.played(), 1);
    engine->RunFrames(15, kDt);
    for (auto [burst, half] : {std::pair{flourish.leftBurst.get(), level.LeftContainer.get()},
                               std::pair{flourish.rightBurst.get(), level.RightContainer.get()}}) {
      ASSERT_EQ(burst->particles().size(), static_cast<size_t>(flourish.stars)) << burst->node().path();
      EXPECT_LT(Ground(burst->node().position(), half->position()), 0.01f) << "over its half";
      std::map<float, int> colours;  // by red-to-green, gold and pink apart
      for (const auto& star : burst->particles()) {
        ++colours[star.color.g];
        EXPECT_GT(glm::length(star.position - burst->node().position()), 0.3f) << burst->node().path() << " flew out";
      }
      EXPECT_EQ(colours.size(), 2u) << "gold and pink";
    }
    EXPECT_TRUE(a && b) << "the pair is still on its way while the stars fly";
    engine->RunFrames(static_cast<int>(1.2f / kDt), kDt);
    EXPECT_TRUE(flourish.leftBurst->particles().empty());
    EXPECT_TRUE(flourish.rightBurst->particles().empty());
    EXPECT_FALSE(a || b) << "the pair is gone";
    EXPECT_EQ(level.LeftContainer->childCount(), 0u);
    EXPECT_EQ(flourish.played(), 1) << "once per pair";
  }
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

// A sorting item is taken where the player sees it over its slot's outline: carried at
// its own height, drawn over the outline (the camera looks down at a slant), it lies well
// within its catch distance of the slot; drawn over another item's outline it lies well
// beyond it (Level 1's compartments are close for its items' slant, so its catches are
// narrower where a neighbour's outline is near).
TEST_F(LevelContent, ASortingItemDrawnOverItsOutlineIsTakenAndOverAnotherIsNot) {
  constexpr float kSpare = 0.08f;
  for (const char* scene : {"Level_1", "Level_3"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    engine->RunFrames(200, kDt);
    const eng::Camera& cam = *eng::Camera::Main(*engine);
    // Where the item lies in the ground plane when it is drawn over this point.
    auto drawnOver = [&](const DragObjectWithTouch& item, Vec3 point) {
      const Vec3 s = cam.WorldToScreenPoint(point);
      const eng::Ray r = cam.ScreenPointToRay({s.x, s.y});
      const float h = item.node().position().y;
      return r.origin + r.direction * ((h - r.origin.y) / r.direction.y);
    };
    const std::vector<DragObjectWithTouch*> items = engine->world().FindObjectsOfType<DragObjectWithTouch>();
    ASSERT_GE(items.size(), 4u);
    for (const DragObjectWithTouch* item : items) {
      const Vec3 slot = item->inContainerPosition->position();
      EXPECT_LT(Ground(drawnOver(*item, slot), slot), item->catchDistance - kSpare) << item->node().path();
      for (const DragObjectWithTouch* other : items) {
        if (other == item) continue;
        EXPECT_GE(Ground(drawnOver(*item, other->inContainerPosition->position()), slot), item->catchDistance + kSpare)
            << item->node().path() << " over the outline of " << other->node().path();
      }
    }
  }
}

// The new part of a repair level is taken when the player lets go of it over its well,
// as the well is drawn: a finger carries it from where it waits to a point of the well's
// floor on the screen and lets go. Its middle over the middle third of the well is taken;
// over the table beyond the rim, on any side, it goes home.
struct WellDrop {
  const char* scene;
  Vec2 offset;  // from the well's middle, in the well's floor (x, z)
  bool taken;
};

class NewPartDrops : public LevelContent, public ::testing::WithParamInterface<WellDrop> {};

TEST_P(NewPartDrops, AreTakenWhereTheWellIsDrawn) {
  const WellDrop& c = GetParam();
  eng::ScriptedInput finger;
  engine->input().SetSource(&finger);
  Load(c.scene);
  engine->RunFrames(150, kDt);  // the kit and the scraper are in
  const bool blush = std::string(c.scene) == "Level_2";
  eng::Node* broken = engine->world().Find(blush ? "BrokenPan" : "BrokenGlass");
  eng::Node* part = engine->world().Find(blush ? "NewPan" : "NewGlass");
  ASSERT_TRUE(broken && part);
  for (size_t i = 0; i < broken->childCount(); ++i) engine->world().Destroy(broken->child(static_cast<long long>(i)));
  engine->RunFrames(120, kDt);  // cleared: the new part comes in and waits
  auto& drag = part->RequireComponent<DragObjectWithTouch>();
  ASSERT_FALSE(drag.isPointPlaced);

  const eng::Camera& cam = *eng::Camera::Main(*engine);
  auto screen = [&](Vec3 p) {
    const Vec3 s = cam.WorldToScreenPoint(p);
    return Vec2(s.x, s.y);
  };
  const Vec3 slot = drag.inContainerPosition->position();
  const Vec2 from = screen(part->position());
  const Vec2 to = screen(slot + Vec3(c.offset.x, 0, c.offset.y));
  finger.Press(from);
  for (int i = 1; i <= 20; ++i) finger.Hold(from + (to - from) * (static_cast<float>(i) / 20));
  engine->RunFrames(21, kDt);
  EXPECT_LT(glm::length(screen(part->position()) - to), 12.0f) << "the part is drawn under the finger";
  finger.Release(to);
  engine->RunFrames(1, kDt);
  EXPECT_EQ(drag.isPointPlaced, c.taken) << "let go " << c.offset.x << ", " << c.offset.y << " from the well's middle";
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    RepairLevels, NewPartDrops,
    ::testing::Values(WellDrop{"Level_2", {0, 0}, true}, WellDrop{"Level_2", {0.35f, 0}, true},
                      WellDrop{"Level_2", {-0.35f, 0}, true}, WellDrop{"Level_2", {0, 0.35f}, true},
                      WellDrop{"Level_2", {0, -0.35f}, true}, WellDrop{"Level_2", {0, 1.5f}, false},
                      WellDrop{"Level_2", {0, -1.5f}, false}, WellDrop{"Level_2", {1.5f, 0}, false},
                      WellDrop{"Level_2", {-1.5f, 0}, false}, WellDrop{"Level_4", {0, 0}, true},
                      WellDrop{"Level_4", {0.35f, 0}, true}, WellDrop{"Level_4", {-0.35f, 0}, true},
                      WellDrop{"Level_4", {0, 0.35f}, true}, WellDrop{"Level_4", {0, -0.35f}, true},
                      WellDrop{"Level_4", {0, 1.4f}, false}, WellDrop{"Level_4", {0, -1.4f}, false},
                      WellDrop{"Level_4", {1.4f, 0}, false}, WellDrop{"Level_4", {-1.4f, 0}, false}),
    [](const auto& test) {
      auto n = [](float v) {
        return v == 0 ? std::string("0") : (v < 0 ? "m" : "p") + std::to_string(static_cast<int>(std::abs(v) * 100));
      };
      return std::string(test.param.scene) + "_" + n(test.param.offset.x) + "_" + n(test.param.offset.y);
    });

// The new part, carried high over the table, throws no slanted shadow of its own: a soft
// disc lies close under it instead (the light's slant would put it a part's width off),
// wider and fainter over the table than over the kit, which is nearer; once placed, the
// part throws its own shadow again and the disc is gone.
TEST_F(LevelContent, ACarriedNewPartHasASoftShadowCloseUnderIt) {
  for (const char* scene : {"Level_2", "Level_4"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    engine->RunFrames(150, kDt);
    const bool blush = std::string(scene) == "Level_2";
    eng::Node* broken = engine->world().Find(blush ? "BrokenPan" : "BrokenGlass");
    eng::Node* part = engine->world().Find(blush ? "NewPan" : "NewGlass");
    ASSERT_TRUE(broken && part);
    for (size_t i = 0; i < broken->childCount(); ++i) engine->world().Destroy(broken->child(static_cast<long long>(i)));
    engine->RunFrames(120, kDt);  // the new part waits, high over the table
    auto& shadow = part->RequireComponent<CarriedShadow>();
    ASSERT_TRUE(shadow.disc);
    eng::Node& disc = *shadow.disc;
    auto ownShadows = [&] {
      std::vector<eng::MeshRenderer*> parts;
      part->GetComponentsInChildren<eng::MeshRenderer>(parts, true);
      EXPECT_FALSE(parts.empty());
      return static_cast<size_t>(std::count_if(parts.begin(), parts.end(), [](auto* r) { return r->castShadows; }));
    };
    auto darkness = [&] { return disc.RequireComponent<eng::MeshRenderer>().color.a; };

    EXPECT_TRUE(shadow.carried());
    EXPECT_TRUE(disc.activeInHierarchy());
    EXPECT_EQ(ownShadows(), 0u);
    const float height = part->position().y - disc.position().y;
    EXPECT_GT(height, 1.0f);
    EXPECT_LT(Ground(disc.position(), part->position()), 0.25f * height) << "under the part, not off to one side";
    const float overTable = disc.localScale().x, overTableDark = darkness();
    EXPECT_LT(overTableDark, shadow.darkness);

    // Over the kit the surface is nearer: a smaller, darker disc on the kit.
    const Vec3 slot = part->RequireComponent<DragObjectWithTouch>().inContainerPosition->position();
    part->SetPosition({slot.x, part->position().y, slot.z});
    engine->RunFrames(1, kDt);
    EXPECT_GT(disc.position().y, slot.y - 0.2f) << "on the kit's floor, not the table under it";
    EXPECT_LT(disc.localScale().x, overTable);
    EXPECT_GT(darkness(), overTableDark);
    EXPECT_GT(disc.localScale().x, shadow.radius) << "wider than the part when high";

    part->RequireComponent<DragObjectWithTouch>().OnPointerUp();
    engine->RunFrames(1, kDt);
    ASSERT_TRUE(part->RequireComponent<DragObjectWithTouch>().isPointPlaced);
    EXPECT_FALSE(shadow.carried());
    EXPECT_FALSE(disc.activeSelf());
    EXPECT_GT(ownShadows(), 0u);
    EXPECT_EQ(ownShadows(), [&] {
      std::vector<eng::MeshRenderer*> parts;
      part->GetComponentsInChildren<eng::MeshRenderer>(parts, true);
      return parts.size();
    }());
  }
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

// Every carried item of the bonus levels throws no slanted shadow of its own while up: a
// soft disc lies close under it on whatever is below (the case's lining, the table
// between), and at rest on its tray, or once placed, it throws its own shadow again.
TEST_F(LevelContent, EveryCarriedItemHasASoftShadowCloseUnderIt) {
  for (const char* scene : {"Level_1", "Level_3", "Level_5"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    engine->RunFrames(200, kDt);  // the case is in
    std::vector<CarriedShadow*> shadows = engine->world().FindObjectsOfType<CarriedShadow>();
    ASSERT_GE(shadows.size(), 5u);
    for (CarriedShadow* shadow : shadows) {
      eng::Node& item = shadow->node();
      SCOPED_TRACE(item.path());
      ASSERT_TRUE(shadow->disc);
      eng::Node& disc = *shadow->disc;
      auto casting = [&] {
        std::vector<eng::MeshRenderer*> parts;
        item.GetComponentsInChildren<eng::MeshRenderer>(parts, true);
        EXPECT_FALSE(parts.empty());
        return std::all_of(parts.begin(), parts.end(), [](auto* r) { return r->castShadows; }) &&
               std::none_of(parts.begin(), parts.end(), [](auto* r) { return !r->castShadows; });
      };
      auto noneCasting = [&] {
        std::vector<eng::MeshRenderer*> parts;
        item.GetComponentsInChildren<eng::MeshRenderer>(parts, true);
        return std::none_of(parts.begin(), parts.end(), [](auto* r) { return r->castShadows; });
      };
      EXPECT_FALSE(shadow->carried()) << "at rest on the tray";
      EXPECT_FALSE(disc.activeSelf());
      EXPECT_TRUE(casting());

      auto* sorted = item.GetComponent<DragObjectWithTouch>();
      const Vec3 home = item.position();
      const Vec3 target =
          sorted ? sorted->inContainerPosition->position()
                 : (home.x > 0 ? Level<Level_5>().RightContainer : Level<Level_5>().LeftContainer)->position();
      // Carried over its place in the case, at its own height, as a drag keeps it.
      item.SetPosition({target.x, home.y, target.z});
      engine->RunFrames(1, kDt);
      EXPECT_TRUE(shadow->carried());
      EXPECT_TRUE(disc.activeInHierarchy());
      EXPECT_TRUE(noneCasting());
      const float height = item.position().y - disc.position().y;
      EXPECT_GT(disc.position().y, content::levels::kTableTop + 0.1f) << "on the case's floor, not the table under it";
      EXPECT_LT(Ground(disc.position(), item.position()), 0.25f * height) << "under the item, not off to one side";
      const float overCase = disc.localScale().x;

      // Over the table between the tray and the case: lower, so a wider disc.
      item.SetPosition({target.x, home.y, -0.6f});
      engine->RunFrames(1, kDt);
      EXPECT_TRUE(shadow->carried());
      EXPECT_LT(disc.position().y, content::levels::kTableTop + 0.05f) << "on the table";
      EXPECT_GT(disc.localScale().x, overCase);

      if (sorted) {
        item.SetPosition({target.x, home.y, target.z});
        sorted->OnPointerUp();
        engine->RunFrames(1, kDt);
        ASSERT_TRUE(sorted->isPointPlaced);
      } else {
        item.SetPosition(home);
      }
      engine->RunFrames(1, kDt);
      EXPECT_FALSE(shadow->carried());
      EXPECT_FALSE(disc.activeSelf());
      EXPECT_TRUE(casting());
    }
  }
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

// A sorting item shows where it will land: carried at its own height and let go where it
// is drawn over a point, it is taken exactly when its slot's outline was lit, and the
// outline lights over its own outline and never over a neighbour's. The drop points: its
// own outline, every other item's outline, halfway to each of them, and its tray.
struct LandingDrop {
  const char* scene;
  const char* item;
};

class SortingLandings : public LevelContent, public ::testing::WithParamInterface<LandingDrop> {};

TEST_P(SortingLandings, AreShownAndTakenOnlyOverTheirOwnOutline) {
  const LandingDrop& c = GetParam();
  // A fresh level for every drop (a drop halfway may take the item).
  auto loadItem = [&]() -> DragObjectWithTouch* {
    Load(c.scene);
    engine->RunFrames(200, kDt);  // the case is in
    for (DragObjectWithTouch* d : engine->world().FindObjectsOfType<DragObjectWithTouch>())
      if (d->node().name() == c.item) return d;
    ADD_FAILURE() << "no item " << c.item;
    return nullptr;
  };
  struct Drop {
    std::string where;
    Vec3 at;
    enum { Taken, Refused, AsShown } expect;
  };
  std::vector<Drop> drops;
  {
    DragObjectWithTouch* drag = loadItem();
    ASSERT_NE(drag, nullptr);
    const eng::Camera& cam = *eng::Camera::Main(*engine);
    const Vec3 home = drag->node().position();
    // Where the item lies, at its own height, when it is drawn over this point.
    auto drawnOver = [&](Vec3 point) {
      const Vec3 s = cam.WorldToScreenPoint(point);
      const eng::Ray r = cam.ScreenPointToRay({s.x, s.y});
      return r.origin + r.direction * ((home.y - r.origin.y) / r.direction.y);
    };
    const Vec3 own = drag->inContainerPosition->position();
    drops.push_back({"over its own outline", drawnOver(own), Drop::Taken});
    for (const DragObjectWithTouch* other : engine->world().FindObjectsOfType<DragObjectWithTouch>()) {
      if (other == drag) continue;
      const Vec3 theirs = other->inContainerPosition->position();
      drops.push_back({"over the outline of " + other->node().name(), drawnOver(theirs), Drop::Refused});
      drops.push_back({"halfway to " + other->node().name(), drawnOver((own + theirs) * 0.5f), Drop::AsShown});
    }
    drops.push_back({"over its tray", home + Vec3(0.3f, 0, 0.2f), Drop::Refused});
  }
  for (const Drop& d : drops) {
    SCOPED_TRACE(d.where);
    DragObjectWithTouch* drag = loadItem();
    ASSERT_NE(drag, nullptr);
    auto& sign = drag->node().RequireComponent<LandingSign>();
    drag->node().SetPosition(d.at);  // carried there
    sign.OnPointerHeld();
    engine->RunFrames(1, kDt);
    const bool shown = sign.lit();
    ASSERT_TRUE(sign.glow);
    EXPECT_EQ(sign.glow->activeSelf(), shown) << "the glow is shown with the lit outline";
    drag->OnPointerUp();
    sign.OnPointerUp();
    engine->RunFrames(1, kDt);
    const bool taken = drag->isPointPlaced;
    EXPECT_EQ(shown, taken) << "the outline was " << (shown ? "lit" : "faint");
    if (d.expect != Drop::AsShown) {
      EXPECT_EQ(taken, d.expect == Drop::Taken);
    }
    EXPECT_FALSE(sign.lit()) << "placed or on its way home, the outline is faint";
    EXPECT_FALSE(sign.glow->activeSelf());
  }
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(SortingLevels, SortingLandings,
                         ::testing::Values(LandingDrop{"Level_1", "Brush"}, LandingDrop{"Level_1", "Lipstick"},
                                           LandingDrop{"Level_1", "Mascara"}, LandingDrop{"Level_1", "Powder"},
                                           LandingDrop{"Level_1", "Palette"}, LandingDrop{"Level_3", "CoralPolish"},
                                           LandingDrop{"Level_3", "LilacPolish"}, LandingDrop{"Level_3", "TealPolish"},
                                           LandingDrop{"Level_3", "Perfume"}, LandingDrop{"Level_3", "Eyeliner"}),
                         [](const auto& test) { return std::string(test.param.scene) + "_" + test.param.item; });

// Every step of a level is answered, once, as it happens, and nothing before it: the
// items placed, the cotton tapped away, the broken part cleared, the level done; in the
// briefcase an item laid in a half, a mismatch (refused) and a match (the match alone).
class LevelCheersHeard : public LevelContent {
 protected:
  const std::vector<Cue>& Heard() {
    const std::vector<PlayFeedback*> all = engine->world().FindObjectsOfType<PlayFeedback>();
    EXPECT_EQ(all.size(), 1u);
    static const std::vector<Cue> none;
    return all.empty() ? none : all[0]->heard();
  }
  // Runs a step and a few frames after it; what it was answered with.
  std::vector<Cue> After(const std::function<void()>& step, int frames = 3) {
    const size_t before = Heard().size();
    step();
    engine->RunFrames(frames, kDt);
    return {Heard().begin() + static_cast<long>(before), Heard().end()};
  }
  static void DropInSlot(DragObjectWithTouch& item) {
    const Vec3 slot = item.inContainerPosition->position();
    item.node().SetPosition({slot.x, item.node().position().y, slot.z});
    item.OnPointerUp();
  }
  void LayIn(eng::Node& item, eng::Node& half) {
    item.SetPosition(half.position());
    Level<Level_5>().checkDistance(item, item.GetComponent<DragObjectsLevel_5>()->ScaleInContainer);
  }
  using Cues = std::vector<Cue>;
};

TEST_F(LevelCheersHeard, InTheSortingLevels) {
  for (const char* scene : {"Level_1", "Level_3"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    engine->RunFrames(150, kDt);
    EXPECT_TRUE(Heard().empty()) << "nothing before a step";
    if (std::string(scene) == "Level_1") {
      const std::vector<FallingObjects*> cotton = engine->world().FindObjectsOfType<FallingObjects>();
      ASSERT_FALSE(cotton.empty());
      EXPECT_EQ(After([&] { cotton[0]->OnPointerDown(); }), Cues{Cue::StepDone}) << "a cotton ball tapped away";
      EXPECT_EQ(After([&] { cotton[0]->OnPointerDown(); }), Cues{}) << "once for each ball";
    }
    eng::Node* seperable = engine->world().Find("SeperableObjects");
    ASSERT_NE(seperable, nullptr);
    std::vector<DragObjectWithTouch*> items;
    for (size_t i = 0; i < seperable->childCount(); ++i)
      if (auto* d = seperable->child(static_cast<long long>(i)).GetComponent<DragObjectWithTouch>()) items.push_back(d);
    ASSERT_GE(items.size(), 2u);
    EXPECT_EQ(After([&] {
                const Vec3 home = items[0]->node().position();
                items[0]->node().SetPosition(home + Vec3(0, 0, 0.05f));
                items[0]->OnPointerUp();
              }),
              Cues{})
        << "a release away from the slot";
    for (DragObjectWithTouch* item : items)
      EXPECT_EQ(After([&] { DropInSlot(*item); }), Cues{Cue::PiecePlaced}) << item->node().path();
    EXPECT_EQ(After([] {}, 300), Cues{Cue::StepDone}) << "the level done";
    EXPECT_EQ(After([] {}, 60), Cues{});
  }
}

TEST_F(LevelCheersHeard, InTheRepairLevels) {
  for (const char* scene : {"Level_2", "Level_4"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    engine->RunFrames(150, kDt);
    EXPECT_TRUE(Heard().empty()) << "nothing before a step";
    const bool blush = std::string(scene) == "Level_2";
    eng::Node* broken = engine->world().Find(blush ? "BrokenPan" : "BrokenGlass");
    eng::Node* part = engine->world().Find(blush ? "NewPan" : "NewGlass");
    ASSERT_TRUE(broken && part);
    EXPECT_EQ(After([&] { engine->world().Destroy(broken->child(0)); }), Cues{}) << "one piece is not the part cleared";
    EXPECT_EQ(After([&] {
                for (size_t i = 0; i < broken->childCount(); ++i)
                  engine->world().Destroy(broken->child(static_cast<long long>(i)));
              }),
              Cues{Cue::TaskDone})
        << "the broken part cleared";
    engine->RunFrames(120, kDt);
    EXPECT_EQ(After([&] { DropInSlot(part->RequireComponent<DragObjectWithTouch>()); }), Cues{Cue::PiecePlaced});
    EXPECT_EQ(After([] {}, 300), Cues{Cue::StepDone}) << "the level done";
    EXPECT_EQ(After([] {}, 60), Cues{});
  }
}

TEST_F(LevelCheersHeard, InTheBriefcase) {
  Load("Level_5");
  engine->RunFrames(100, kDt);
  EXPECT_TRUE(Heard().empty()) << "nothing before a step";
  auto& level = Level<Level_5>();
  eng::Node& tray = *level.items;
  eng::Node* first = &tray.child(0);
  eng::Node *twin = nullptr, *other = nullptr;
  for (size_t i = 1; i < tray.childCount(); ++i) {
    eng::Node& n = tray.child(static_cast<long long>(i));
    (n.name() == first->name() ? twin : other) = &n;
  }
  ASSERT_TRUE(twin && other);
  EXPECT_EQ(After([&] { LayIn(*first, *level.LeftContainer); }), Cues{Cue::StepDone}) << "laid in a half";
  EXPECT_EQ(After([&] { LayIn(*other, *level.RightContainer); }, 40), Cues{Cue::WrongPoint}) << "a mismatch";
  EXPECT_EQ(After([&] { LayIn(*first, *level.LeftContainer); }, 40), Cues{Cue::StepDone});
  EXPECT_EQ(After([&] { LayIn(*twin, *level.RightContainer); }, 90), Cues{Cue::PiecePlaced})
      << "a match, and nothing as the pair goes";
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

TEST_F(LevelContent, NextAndSkipOfEveryLevelGoBackToTheSalon) {
  for (int n = 1; n <= 5; ++n) {
    for (const char* button : {"NextButton", "SkipButton"}) {
      SCOPED_TRACE("Level_" + std::to_string(n) + " " + button);
      Load("Level_" + std::to_string(n));
      engine->RunFrames(2, kDt);
      eng::Node* canvas = engine->world().Find("Canvas");
      ASSERT_NE(canvas, nullptr);
      std::vector<eng::Button*> buttons;
      canvas->GetComponentsInChildren<eng::Button>(buttons, true);
      auto it =
          std::find_if(buttons.begin(), buttons.end(), [&](eng::Button* b) { return b->node().name() == button; });
      ASSERT_NE(it, buttons.end());
      canvas->child(3).SetActive(true);  // the level-end panel, where Next is
      (*it)->Click();
      engine->RunFrames(1, kDt);
      EXPECT_EQ(engine->world().activeSceneName(), "Piercing");
    }
  }
}

}  // namespace
