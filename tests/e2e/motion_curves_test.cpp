// The game's motions as the tween engine starts them while the autoplay plays each scene
// through the pointer: every named motion's target, duration, easing and loop.
#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "app/headless_game.h"
#include "game/levels/level_events.h"
#include "platform/core/node.h"
#include "platform/tween/tween.h"

namespace {

using app::HeadlessGame;
using eng::Ease;
using eng::LoopType;
using eng::Vec3;
using Property = eng::TweenStart::Property;

// One tween as it began. The scene, node and parent names are copied at that moment because the
// parent can change later in the run (Lipstick starts tweens under both SeperableObjects and
// MakeupCase), and because the list outlives the game that Record plays.
struct Started {
  std::string scene, node, parent;
  eng::TweenStart tween;
};

// Plays the scene (a level to its end, or one visit of the seed) and returns every tween
// that started.
std::vector<Started> Record(const std::string& scene, uint64_t seed = 1) {
  HeadlessGame::Options o;
  o.seed = seed;
  o.firstScene = scene;
  HeadlessGame game(o);
  std::vector<Started> out;
  eng::World& world = game.engine().world();
  // The observer goes in before the first Step, so each start made while stepping is recorded in
  // order. It holds references to locals of this function.
  game.engine().tweens().SetStartObserver([&](const eng::TweenStart& t) {
    const eng::Node* n = t.node.get();
    // A tween without a node gets empty names, and a node without a parent gets an empty parent
    // name, so neither case dereferences null.
    out.push_back({world.activeSceneName(), n ? n->name() : "", n && n->parent() ? n->parent()->name() : "", t});
  });
  int done = 0;
  // The hook is shared by the whole process rather than owned by this game. It writes to the local
  // done, so it has to be cleared before this function returns, or a later level would write to a
  // dead variable.
  LevelEvents::onLevelDone = [&](int n) { done = n; };
  // A Piercing run goes on until Step returns false. A level also stops after the step in which
  // done becomes nonzero, so tweens started in later steps are not recorded. If Step returns false
  // before the level is done, the shorter list is returned without a failure here, and the rows it
  // lacks fail in Motions.
  while (game.Step() && (scene == "Piercing" || done == 0)) {
  }
  LevelEvents::onLevelDone = nullptr;
  // Setting this variable to any value, even an empty one, prints the starts with the fields a
  // table row needs, which helps when adding or correcting one. Played caches its runs, so each
  // scene and seed prints once per process.
  if (std::getenv("SALON_DUMP_TWEENS"))
    for (const Started& s : out)
      std::printf("%s %s<%s> p%d axes%d to(%.3f %.3f %.3f) t%.2f d%.2f %s loop%d x%d %s\n", s.scene.c_str(),
                  s.node.c_str(), s.parent.c_str(), static_cast<int>(s.tween.property), s.tween.axes, s.tween.to.x,
                  s.tween.to.y, s.tween.to.z, s.tween.time, s.tween.delay,
                  std::string(eng::EaseName(s.tween.ease)).c_str(), static_cast<int>(s.tween.loop), s.tween.cycles,
                  s.tween.local ? "local" : "world");
  return out;
}

// One expected start. The table fills these fields by position, so a new field belongs at the end
// with a default, or every row has to change.
struct Motion {
  // More than a label: it becomes the test's name, and for Piercing rows it also picks the seed.
  const char* what;
  const char* scene;
  const char* node;
  const char* parent;  // at the start; "" for any
  Property property;
  // When empty, the target is not compared and only the timing, easing, loop and space have to
  // agree.
  std::optional<Vec3> to;
  float time;
  Ease ease;
  LoopType loop = LoopType::None;
  bool local = false;
  float delay = 0;
  int cycles = 1;  // looping tweens only
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in Motion's namespace;
// without it a failing parameter would be printed as raw bytes.
void PrintTo(const Motion& m, std::ostream* os) { *os << m.what; }

// True when a recorded start agrees with a row in every field the row fixes. The axes of the tween
// are not compared.
bool Same(const Motion& m, const Started& s) {
  const eng::TweenStart& t = s.tween;
  if (s.scene != m.scene || s.node != m.node || (*m.parent && s.parent != m.parent) || t.property != m.property)
    return false;
  // The tolerance is on the length of the difference: a scale off by 0.0005 on all three axes is
  // about 0.00087 away and passes. Rotations are compared as plain numbers, so 270 and -90 degrees
  // do not match.
  if (m.to && glm::length(t.to - *m.to) > 1e-3f) return false;
  return std::abs(t.time - m.time) < 1e-5f && t.ease == m.ease && t.loop == m.loop && t.local == m.local &&
         std::abs(t.delay - m.delay) < 1e-5f && (m.loop == LoopType::None || t.cycles == m.cycles);
}

// Plays a scene and seed on first request and keeps the result for the life of the process. Seven
// plays serve all the tests below: the six scenes with seed 1, and Piercing again with seed 5. Map
// entries do not move on insertion, so returned references stay valid.
const std::vector<Started>& Played(const std::string& scene, uint64_t seed) {
  static std::map<std::pair<std::string, uint64_t>, std::vector<Started>> played;
  auto it = played.find({scene, seed});
  if (it == played.end()) it = played.emplace(std::make_pair(scene, seed), Record(scene, seed)).first;
  return it->second;
}

class Motions : public ::testing::TestWithParam<Motion> {};

// Each motion starts at least once as it should; every other start of the same node and
// property in that scene is one of the table's rows too (no second, different curve).
TEST_P(Motions, StartWithTheirDurationEasingAndLoop) {
  const Motion& m = GetParam();
  // The customer who turns right is looked for in the run of seed 5, all else in seed 1. The
  // choice rests on the word "right" in the row's label, so rewording a Piercing label can change
  // which run it is checked against.
  const uint64_t seed =
      std::string(m.scene) == "Piercing" && std::string(m.what).find("right") != std::string::npos ? 5 : 1;
  const std::vector<Started>& starts = Played(m.scene, seed);
  size_t matched = 0;
  for (const Started& s : starts) matched += Same(m, s);
  // One match is enough here; that no start strays from the table is checked by
  // EveryStartOfATabledMotionIsInTheTable.
  EXPECT_GE(matched, 1u) << m.what << ": no such start among " << starts.size();
}

using P = Property;
const Vec3 kPulse(1.2f);
// Several rows may name the same node and property, and a start needs to fit just one. Level_2's
// Lid opens to 120 degrees and closes to 0 with equal timing, so only the target tells them apart.
// The parent is the one at the start: an item snaps when already under its case, and goes home
// while still under SeperableObjects.
const Motion kMotions[] = {
    // Snapping into a slot, and the way home.
    {"Level_1 item snaps", "Level_1", "Lipstick", "MakeupCase", P::Position, std::nullopt, 0.5f, Ease::OutExpo},
    {"Level_1 item shrinks into its slot", "Level_1", "Lipstick", "MakeupCase", P::Scale, Vec3(0.97f), 0.5f,
     Ease::OutExpo},
    {"Level_1 item goes home", "Level_1", "Lipstick", "SeperableObjects", P::Position, std::nullopt, 0.5f, Ease::Linear,
     LoopType::None, true},
    {"Level_3 item snaps", "Level_3", "CoralPolish", "TrainCase", P::Position, std::nullopt, 0.5f, Ease::OutExpo},
    {"Level_2 new pan snaps", "Level_2", "NewPan", "BlushCompact", P::Position, std::nullopt, 0.5f, Ease::OutExpo},
    {"Level_2 new pan goes home", "Level_2", "NewPan", "", P::Position, Vec3(0, -2.25f, -2.5f), 0.5f, Ease::Linear,
     LoopType::None, true},
    {"Level_4 new glass snaps", "Level_4", "NewGlass", "HandMirror", P::Position, std::nullopt, 0.5f, Ease::OutExpo},
    {"Level_4 new glass goes home", "Level_4", "NewGlass", "", P::Position, Vec3(0, -2.25f, -2.5f), 0.5f, Ease::Linear,
     LoopType::None, true},
    {"Level_5 item snaps into a half", "Level_5", "Perfume", "LeftContainer", P::Position, std::nullopt, 0.5f,
     Ease::OutExpo},
    {"Level_5 item takes the half's scale", "Level_5", "Perfume", "LeftContainer", P::Scale, std::nullopt, 0.5f,
     Ease::OutExpo},
    {"Level_5 item goes home", "Level_5", "Perfume", "Items", P::Position, std::nullopt, 0.5f, Ease::Linear,
     LoopType::None, true},
    {"Level_5 matched pair flies away", "Level_5", "Perfume", "LeftContainer", P::Position, Vec3(0, 0, -15), 1,
     Ease::OutExpo},
    // The hint pulse of the first four levels.
    {"Level_1 hint pulse", "Level_1", "HintText", "", P::Scale, kPulse, 1.5f, Ease::InBounce, LoopType::PingPong, false,
     0, -1},
    {"Level_2 hint pulse", "Level_2", "HintText", "", P::Scale, kPulse, 1.5f, Ease::InBounce, LoopType::PingPong, false,
     0, -1},
    {"Level_3 hint pulse", "Level_3", "HintText", "", P::Scale, kPulse, 1.5f, Ease::InBounce, LoopType::PingPong, false,
     0, -1},
    {"Level_4 hint pulse", "Level_4", "HintText", "", P::Scale, kPulse, 1.5f, Ease::InBounce, LoopType::PingPong, false,
     0, -1},
    // Lids, and the kit carried to its final pose.
    {"Level_1 lid closes", "Level_1", "Lid", "MakeupCase", P::Rotation, Vec3(0.5f, 0, 90), 1, Ease::OutExpo,
     LoopType::None, true},
    {"Level_3 lid closes", "Level_3", "Lid", "TrainCase", P::Rotation, Vec3(4, 0, 0), 1, Ease::OutExpo, LoopType::None,
     true},
    {"Level_1 case moves", "Level_1", "MakeupCase", "", P::Position, std::nullopt, 2, Ease::OutExpo, LoopType::None,
     true},
    {"Level_1 case turns", "Level_1", "MakeupCase", "", P::Rotation, Vec3(-15, 0, 0), 1, Ease::OutExpo, LoopType::None,
     true},
    {"Level_3 case turns", "Level_3", "TrainCase", "", P::Rotation, Vec3(20, 180, 0), 1, Ease::OutExpo, LoopType::None,
     true},
    {"Level_2 compact comes in", "Level_2", "BlushCompact", "", P::Position, Vec3(0, -3.9f, 0), 1, Ease::OutExpo},
    {"Level_2 lid opens", "Level_2", "Lid", "BlushCompact", P::Rotation, Vec3(120, 0, 0), 1, Ease::Linear,
     LoopType::None, true},
    {"Level_2 scraper comes in", "Level_2", "Scraper", "", P::Position, Vec3(1.75f, -2.9f, 0), 1, Ease::Linear},
    {"Level_2 new pan comes in", "Level_2", "NewPan", "", P::Position, Vec3(0, -2.25f, -2.5f), 1, Ease::OutExpo},
    {"Level_2 lid closes", "Level_2", "Lid", "BlushCompact", P::Rotation, Vec3(0), 1, Ease::Linear, LoopType::None,
     true},
    {"Level_2 compact moves", "Level_2", "BlushCompact", "", P::Position, std::nullopt, 2, Ease::OutExpo,
     LoopType::None, true},
    {"Level_2 compact turns", "Level_2", "BlushCompact", "", P::Rotation, Vec3(285, 0, 0), 1, Ease::OutExpo,
     LoopType::None, true},
    {"Level_4 mirror comes in", "Level_4", "HandMirror", "", P::Position, Vec3(0, -4.25f, 1), 1, Ease::OutExpo},
    {"Level_4 scraper comes in", "Level_4", "Scraper", "", P::Position, Vec3(1.75f, -2.9f, 1), 1, Ease::Linear},
    {"Level_4 new glass comes in", "Level_4", "NewGlass", "", P::Position, Vec3(0, -2.25f, -2.5f), 1, Ease::OutExpo},
    {"Level_4 mirror moves", "Level_4", "HandMirror", "", P::Position, std::nullopt, 2, Ease::OutExpo, LoopType::None,
     true},
    {"Level_4 mirror turns", "Level_4", "HandMirror", "", P::Rotation, Vec3(285, 180, 0), 1, Ease::OutExpo,
     LoopType::None, true},
    // The scenes' Move and Scale behaviours.
    {"Move slides the case in", "Level_1", "MakeupCase", "", P::Position, Vec3(0, -4.2f, 0.75f), 1, Ease::OutExpo,
     LoopType::None, true, 0.1f},
    {"Move slides the briefcase in", "Level_5", "Briefcase", "", P::Position, std::nullopt, 1, Ease::OutExpo,
     LoopType::None, true, 0.1f},
    {"Scale grows the level-end panel", "Level_1", "LevelEndUI", "", P::Scale, Vec3(1), 1, Ease::OutExpo},
    // The salon: the customer's turns, and an emoji rising as it shrinks.
    {"customer turns to the front", "Piercing", "Customer2", "", P::Rotation, Vec3(0, 180, 0), 2, Ease::OutExpo},
    {"customer turns right", "Piercing", "Customer4", "", P::Rotation, Vec3(0, 270, 0), 2, Ease::OutExpo},
    {"emoji shrinks", "Piercing", "Emoji", "EmojiArea", P::Scale, Vec3(0), 1, Ease::Linear},
    {"emoji rises", "Piercing", "Emoji", "EmojiArea", P::Position, std::nullopt, 1, Ease::OutExpo},
};

INSTANTIATE_TEST_SUITE_P(Table, Motions, ::testing::ValuesIn(kMotions), [](const auto& test) {
  std::string name;
  // GoogleTest accepts only letters, digits and underscores in these names and requires them to be
  // unique, so "half's scale" becomes "half_s_scale" and two labels must differ in more than
  // punctuation. The cast is needed because isalnum is undefined for negative values.
  for (char c : std::string(test.param.what)) name += std::isalnum(static_cast<unsigned char>(c)) ? c : '_';
  return name;
});

// Every start on a node and property the table names is one of its rows: no second
// curve (another easing, duration or loop) on the same motion.
TEST(MotionCurves, EveryStartOfATabledMotionIsInTheTable) {
  for (const char* scene : {"Level_1", "Level_2", "Level_3", "Level_4", "Level_5", "Piercing"}) {
    for (const Started& s : Played(scene, 1)) {
      // tabled means some row names this node, parent and property; matched means one such row
      // agrees in full. Starts that no row names are ignored.
      bool tabled = false, matched = false;
      for (const Motion& m : kMotions) {
        // This is the same test that opens Same, and the two have to change together.
        if (s.scene != m.scene || s.node != m.node || (*m.parent && s.parent != m.parent) ||
            s.tween.property != m.property)
          continue;
        tabled = true;
        matched = matched || Same(m, s);
      }
      // The hint is held to the table whatever is animated on it: a Position tween on HintText has
      // no row, so without this line it would be ignored instead of failing.
      if (s.node == "HintText") tabled = true;
      EXPECT_TRUE(!tabled || matched) << scene << " " << s.node << " <" << s.parent << "> property "
                                      << static_cast<int>(s.tween.property) << " ease " << eng::EaseName(s.tween.ease)
                                      << " time " << s.tween.time;
    }
  }
}

TEST(MotionCurves, Level5HasNoHintPulse) {
  for (const Started& s : Played("Level_5", 1)) EXPECT_NE(s.node, "HintText") << "a tween on the hint";
}

}  // namespace
