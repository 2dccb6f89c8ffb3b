// Small bonus-level scenes built in code for the level behaviours' tests: one builder per
// level ("Level_1".."Level_5", and a Level_6 scene), a "Piercing" stand-in, the sound
// switchboard and, when asked, the ads node on the test network. Frames run at a fixed
// 0.02 s (one physics step each) and the pointer comes from a ScriptedInput.
//
// The main camera sits at (0, 0, -10) looking along +z, so the drag plane (6 units in
// front of it) is z = -4, and the pointer at the screen's centre drags an item to exactly
// (TouchOffset.x, its height, -4 + TouchOffset.z): distances in the ground plane come out
// exact.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "game/levels/briefcase_level.h"
#include "game/levels/level_pattern.h"
#include "game/levels/motion.h"
#include "game/levels/pieces.h"
#include "game/levels/repair_levels.h"
#include "game/levels/sorting_levels.h"
#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"
#include "tests/game/audio_fixture.h"

namespace levelstest {

using eng::Vec2;
using eng::Vec3;

inline constexpr float kDt = 0.02f;  // one fixed step a frame
inline constexpr Vec3 kCameraAt{0, 0, -10};
inline constexpr float kPlaneZ = -4;  // where the pointer drags items
inline constexpr Vec2 kCentre{360, 640};

inline bool Near(Vec3 a, Vec3 b, float eps = 1e-4f) { return glm::length(a - b) < eps; }
inline std::string Str(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}
// The gap between two angles in degrees, the short way round.
inline float AngleGap(float a, float b) {
  const float d = eng::WrapDegrees(a - b);
  return d > 180 ? 360 - d : d;
}
// Whether two sets of Euler angles give the same rotation (to about eps degrees): (120, 0,
// 0) reads back as (60, 180, 180).
inline bool NearAngles(Vec3 a, Vec3 b, float eps = 0.01f) {
  const float dot = std::abs(glm::dot(eng::QuatFromEuler(a), eng::QuatFromEuler(b)));
  return 2 * std::acos(std::min(1.0f, dot)) < glm::radians(eps) + 1e-3f;
}

// What a builder varies; every scene's holes and counts.
struct LevelOptions {
  int items = 2;                      // sorting levels: items to sort
  int looseObjects = 0;               // Level_1: falling objects (under "Loose", not SeperableObjects)
  bool looseUnderSeperable = false;   // put the falling objects under SeperableObjects instead
  bool firstItemColliderOff = false;  // Level_1: item 0 starts with its collider disabled
  int brokenPieces = 9;               // repair levels
  int pairs = 2;                      // Level_5
  bool inPlayUi = true;               // the level-end panel's parent's child 2
  // Runs after the scene is built, before its first frame (to damage it).
  std::function<void(eng::World&)> afterBuild;
};

// Handles into the current level scene; refilled by every build.
struct Scene {
  eng::Ref<eng::Node> camera, canvas, hint, levelEnd, nextButton, inPlay, skipButton, finalPosition, floor;
  // Sorting levels.
  eng::Ref<eng::Node> container, lid, seperable, loose, garbage;
  std::vector<eng::Ref<eng::Node>> items, slots, looseObjects;
  // Repair levels.
  eng::Ref<eng::Node> kit, broken, scraper, fixed, fixedSlot;
  // Level_5.
  eng::Ref<eng::Node> left, right, tray, briefcase;
  std::vector<eng::Ref<eng::Node>> pairItems;
  eng::Ref<eng::Behaviour> level;
};

// A closed box mesh of the given size, centred on the origin.
inline eng::MeshPtr BoxMesh(Vec3 size) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "box";
  const Vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) m->positions.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
  const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  for (auto& f : faces) m->indices.insert(m->indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
  return m;
}

class LevelTest : public ::testing::Test {
 public:  // table cases reach into the fixture
  LevelTest() {
    ResetGameStatics();
    engine.screen() = {720, 1280};  // the pixel numbers of these tests (kCentre) are at this size
    engine.input().SetSource(&input);
    world.RegisterScene("Piercing", [](eng::World& w) { w.CreateNode("Salon"); });
    for (const char* name : {"Level_1", "Level_2", "Level_3", "Level_4", "Level_5", "Level_6"}) {
      world.RegisterScene(name, [this, name](eng::World& w) { Build(w, name); });
    }
    BuildMusic();
  }
  ~LevelTest() override { ResetGameStatics(); }

  // Loads a level scene now (as the restart's load would) and runs its first frame.
  void Load(const std::string& name) {
    world.LoadScene(name);
    world.ApplyPendingLoad();
    Frame();
  }
  // The builder of `level` under another scene name: the pieces must not find it.
  void RegisterAs(const std::string& sceneName, const std::string& level) {
    world.RegisterScene(sceneName, [this, level](eng::World& w) { Build(w, level); });
  }

  void Frame() { engine.Frame(kDt); }
  void Frames(int n) { engine.RunFrames(n, kDt); }
  // Runs frames for this many seconds of engine time (n frames of 0.02 s).
  void RunSeconds(double seconds) { Frames(static_cast<int>(seconds / kDt + 0.5)); }
  bool RunUntil(const std::function<bool()>& pred, int maxFrames = 1000) {
    return engine.RunUntil(pred, maxFrames, kDt);
  }

  [[nodiscard]] Vec2 ScreenOf(const eng::Node& n) const {
    return Vec2(eng::Camera::Main(engine)->WorldToScreenPoint(n.position()));
  }
  // Presses on the node, holds the pointer at `hold` for a few frames and releases it
  // there, a frame each; the release is the last frame run.
  void Drag(const eng::Node& n, Vec2 hold = kCentre, int holdFrames = 3) {
    input.Press(ScreenOf(n));
    Frame();
    for (int i = 0; i < holdFrames; ++i) {
      input.Hold(hold);
      Frame();
    }
    input.Release(hold);
    Frame();
  }
  // Drags an item so that the centre of the screen puts it at (offset.x, its height,
  // -4 + offset.z), and releases it there.
  template <class Piece>
  void DropAt(eng::Node& item, Vec3 offset) {
    item.RequireComponent<Piece>().TouchOffset = offset;
    Drag(item);
  }
  // Plays the loaded level to its last placement, through the pointer; the placement is
  // the last frame run.
  void Solve() {
    const std::string& scene = world.activeSceneName();
    if (scene == "Level_1" || scene == "Level_3") {
      for (size_t i = 0; i < s.items.size(); ++i) {
        if (i > 0) Frames(5);
        DropAt<DragObjectWithTouch>(*s.items[i], {-1.0f + static_cast<float>(i), 0, 0});
      }
    } else if (scene == "Level_2" || scene == "Level_4") {
      RunSeconds(2.5);  // the kit and the scraper are in
      const size_t cleared = scene == "Level_2" ? 8 : 5;
      while (s.broken && s.broken->childCount() > cleared) world.DestroyImmediate(s.broken->child(0));
      RunSeconds(1.5);  // the new part is in
      DropAt<DragObjectWithTouch>(*s.fixed, s.fixed->RequireComponent<DragObjectWithTouch>().TouchOffset);
    } else if (scene == "Level_5") {
      for (size_t i = 0; i + 1 < s.pairItems.size(); i += 2) {
        if (i > 0) RunSeconds(1.2);  // the halves are free again
        DropAt<DragObjectsLevel_5>(*s.pairItems[i], {-3, 0, 0});
        DropAt<DragObjectsLevel_5>(*s.pairItems[i + 1], {3, 0, 0});
      }
    }
  }
  // A tap: press and release on the node.
  void Tap(const eng::Node& n) {
    input.Press(ScreenOf(n));
    Frame();
    input.Release(ScreenOf(n));
    Frame();
  }

  [[nodiscard]] eng::AudioSource& click() const {
    return *music_->FindChild("click")->GetComponent<eng::AudioSource>();
  }
  [[nodiscard]] size_t errors() const { return cap.Count(eng::log::Level::Error); }
  template <class L>
  [[nodiscard]] L& Level() const {
    return dynamic_cast<L&>(*s.level);
  }

  // The persistent ads node with a test network behind it; a second later an
  // interstitial is loaded.
  void AddAds() {
    network_ = std::make_unique<eng::AdNetwork>();
    network_->Install(engine);
    eng::Node& ads = world.CreateNode("Ads");
    auto& net = ads.AddComponent<AdsNetworkScript>();
    ads.AddComponent<Ads_Script>().ads = &net;
    world.DontDestroyOnLoad(ads);
  }
  [[nodiscard]] eng::AdNetwork& network() { return *network_; }

  eng::log::Capture cap{true, true};  // every repeat: tests count faults by their lines
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::ScriptedInput input;
  LevelOptions options;
  Scene s;

 private:
  void BuildMusic() {
    AudioManager& am = audiotest::BuildMusicNode(world);
    eng::Node& music = am.node();
    world.DontDestroyOnLoad(music);
    AudioManager::instance = &am;
    music_ = &music;
  }

  void Build(eng::World& w, const std::string& level);
  eng::Node& Camera(eng::World& w);
  void Ui(eng::World& w, eng::Behaviour& level);
  eng::Node& Box(eng::World& w, const std::string& name, Vec3 at, eng::Node* parent = nullptr, Vec3 size = Vec3(0.4f)) {
    eng::Node& n = w.CreateNode(name, parent);
    n.SetPosition(at);
    n.AddComponent<eng::BoxCollider>().size = size;
    return n;
  }
  template <class L>
  void SortingKit(eng::World& w, L& level);
  template <class L>
  void RepairKit(eng::World& w, L& level, Vec3 kitStart, Vec3 fixedStart, float fixedOffsetZ);
  void Briefcase(eng::World& w, Level_5& level);

  std::unique_ptr<eng::AdNetwork> network_;
  eng::Ref<eng::Node> music_;
};

inline eng::Node& LevelTest::Camera(eng::World& w) {
  eng::Node& cam = w.CreateNode("Main Camera");
  cam.SetTag("MainCamera");
  cam.SetPosition(kCameraAt);
  cam.AddComponent<eng::Camera>();
  s.camera = &cam;
  return cam;
}

// Canvas: child 0 the hint, child 1 the level-end panel (inactive, with its Next button),
// child 2 the in-play UI (with a Next button of its own, to leave before solving).
inline void LevelTest::Ui(eng::World& w, eng::Behaviour& level) {
  eng::Node& canvas = w.CreateNode("Canvas");
  canvas.AddComponent<eng::Canvas>();
  s.canvas = &canvas;
  eng::Node& hint = w.CreateNode("HintText", &canvas);
  hint.AddComponent<eng::Text>().text = "Do the level";
  s.hint = &hint;
  eng::Node& end = w.CreateNode("LevelEndUI", &canvas);
  s.levelEnd = &end;
  eng::Ref<eng::Behaviour> target = &level;
  auto next = [target] {
    if (eng::Behaviour* b = target.get()) b->CallMethod("Next");
  };
  eng::Node& nextButton = w.CreateNode("Next", &end);
  nextButton.AddComponent<eng::Button>().onClick = next;
  s.nextButton = &nextButton;
  end.SetActive(false);
  if (options.inPlayUi) {
    eng::Node& inPlay = w.CreateNode("InPlay", &canvas);
    eng::Node& skip = w.CreateNode("Skip", &inPlay);
    skip.AddComponent<eng::Button>().onClick = next;
    s.inPlay = &inPlay;
    s.skipButton = &skip;
  }
  eng::Node& marker = w.CreateNode("FinalPosition");
  marker.SetPosition({0.5f, 1, 2});
  s.finalPosition = &marker;
  s.floor = &Box(w, "Floor", {0, -6, 0}, nullptr, {40, 1, 40});
}

// Level_1 / Level_3: the kit at (0, -2, -4) with its lid and one slot per item at
// x = -1, 0, 1...; items at height 2 above the drag plane, homes at x = -1.5, -0.5...
template <class L>
void LevelTest::SortingKit(eng::World& w, L& level) {
  eng::Node& kit = w.CreateNode("Kit");
  kit.SetPosition({0, -2, kPlaneZ});
  s.container = &kit;
  s.lid = &w.CreateNode("Lid", &kit);
  eng::Node& objects = w.CreateNode("SeperableObjects");
  s.seperable = &objects;
  for (int i = 0; i < options.items; ++i) {
    eng::Node& slot = w.CreateNode("Slot " + std::to_string(i), &kit);
    slot.SetLocalPosition({-1.0f + static_cast<float>(i), 0, 0});
    slot.SetLocalEulerAngles({0, 30, 0});
    s.slots.emplace_back(&slot);
    const Vec3 home{-1.5f + static_cast<float>(i), 2, kPlaneZ};
    eng::Node& item = Box(w, "Item " + std::to_string(i), home, &objects);
    auto& drag = item.AddComponent<DragObjectWithTouch>();
    drag.inContainerPosition = &slot;
    drag.localInitialPosition = home;
    drag.ScaleInContainer = Vec3(0.5f);
    s.items.emplace_back(&item);
  }
  if (options.firstItemColliderOff && !s.items.empty()) s.items[0]->GetComponent<eng::Collider>()->SetEnabled(false);
  eng::Node& loose = w.CreateNode("Loose");
  s.loose = &loose;
  eng::Node& garbage = w.CreateNode("Garbage");
  garbage.SetPosition({3, 3, 3});
  garbage.SetLocalScale(Vec3(2));
  s.garbage = &garbage;
  for (int i = 0; i < options.looseObjects; ++i) {
    eng::Node& o = w.CreateNode("Loose " + std::to_string(i), options.looseUnderSeperable ? &objects : &loose);
    o.SetPosition({-1.0f + static_cast<float>(i), 0.5f, kPlaneZ - 1});
    auto& mesh = o.AddComponent<eng::MeshCollider>();
    mesh.mesh = BoxMesh(Vec3(0.4f));
    mesh.isTrigger = true;
    o.AddComponent<eng::RigidBody>().isKinematic = true;
    o.AddComponent<FallingObjects>().garbage = &garbage;
    s.looseObjects.emplace_back(&o);
  }
  level.HintText = s.hint;
  level.Container = &kit;
  level.SeperableObjects = &objects;
  level.LevelEndUI = s.levelEnd;
  level.FinalPosition = s.finalPosition;
}

// Level_2 / Level_4: the kit with its broken part and the new part's slot, the scraper
// and the new part (dragged with TouchOffset.z = fixedOffsetZ onto its slot's z).
template <class L>
void LevelTest::RepairKit(eng::World& w, L& level, Vec3 kitStart, Vec3 fixedStart, float fixedOffsetZ) {
  eng::Node& kit = w.CreateNode("Kit");
  kit.SetPosition(kitStart);
  s.kit = &kit;
  s.lid = &w.CreateNode("Lid", &kit);
  eng::Node& slot = w.CreateNode("FixedSlot", &kit);
  s.fixedSlot = &slot;
  eng::Node& broken = w.CreateNode("Broken", &kit);
  for (int i = 0; i < options.brokenPieces; ++i) w.CreateNode("Piece " + std::to_string(i), &broken);
  s.broken = &broken;
  eng::Node& scraper = w.CreateNode("Scraper");
  scraper.SetPosition({5, -2.9f, 0});
  s.scraper = &scraper;
  eng::Node& fixed = Box(w, "Fixed", fixedStart);
  auto& drag = fixed.AddComponent<DragObjectWithTouch>();
  drag.inContainerPosition = &slot;
  drag.localInitialPosition = fixedStart;
  drag.ScaleInContainer = Vec3(0.9f);
  drag.TouchOffset = {0, 0, fixedOffsetZ};
  s.fixed = &fixed;
  level.Scraper = &scraper;
  level.LevelEndUI = s.levelEnd;
  level.FinalPosition = s.finalPosition;
  level.HintText = s.hint;
}

// Level_5: halves at x = -3 and 3 on the drag plane (6 apart, so one release never
// reaches both), the tray at the origin with pairs of equal names at height 2.
inline void LevelTest::Briefcase(eng::World& w, Level_5& level) {
  eng::Node& briefcase = w.CreateNode("Briefcase");
  s.briefcase = &briefcase;
  eng::Node& left = w.CreateNode("LeftHalf");
  left.SetPosition({-3, -2, kPlaneZ});
  eng::Node& right = w.CreateNode("RightHalf");
  right.SetPosition({3, -2, kPlaneZ});
  s.left = &left;
  s.right = &right;
  eng::Node& tray = w.CreateNode("Tray");
  s.tray = &tray;
  const char* names[] = {"Lipstick", "Brush", "Powder", "Mascara"};
  for (int i = 0; i < 2 * options.pairs; ++i) {
    const Vec3 home{-1.2f + 0.8f * static_cast<float>(i), 2, kPlaneZ};
    eng::Node& item = Box(w, names[i / 2 % 4], home, &tray);
    auto& drag = item.AddComponent<DragObjectsLevel_5>();
    drag.localInitialPosition = home;
    drag.ScaleInContainer = Vec3(0.6f);
    drag.Lvl5 = &level;
    s.pairItems.emplace_back(&item);
  }
  level.LeftContainer = &left;
  level.RightContainer = &right;
  level.items = &tray;
  level.LevelEndUI = s.levelEnd;
  level.Briefcase = &briefcase;
  level.HintText = s.hint;
}

inline void LevelTest::Build(eng::World& w, const std::string& name) {
  s = Scene{};
  eng::Node& cam = Camera(w);
  if (name == "Level_1" || name == "Level_3") {
    eng::Behaviour* level = nullptr;
    if (name == "Level_1") {
      auto& l = cam.AddComponent<Level_1>();
      Ui(w, l);
      SortingKit(w, l);
      level = &l;
    } else {
      auto& l = cam.AddComponent<Level_3>();
      Ui(w, l);
      SortingKit(w, l);
      level = &l;
    }
    s.level = level;
  } else if (name == "Level_2") {
    auto& l = cam.AddComponent<Level_2>();
    Ui(w, l);
    RepairKit(w, l, {0, 6, 0}, {-4, 5, -2.5f}, 4);
    l.BlushContainer = s.kit;
    l.BlushFixed = s.fixed;
    l.BlushBroken = s.broken;
    s.level = &l;
  } else if (name == "Level_4") {
    auto& l = cam.AddComponent<Level_4>();
    Ui(w, l);
    RepairKit(w, l, {0, 6, 1}, {-4, 5, -2.5f}, 5);
    l.MirrorHandle = s.kit;
    l.MirrorFixed = s.fixed;
    l.MirrorBroken = s.broken;
    s.level = &l;
  } else if (name == "Level_5") {
    // Level_5 is reached through its items' Lvl5, not the camera: put it elsewhere.
    eng::Node& judge = w.CreateNode("Judge");
    auto& l = judge.AddComponent<Level_5>();
    Ui(w, l);
    Briefcase(w, l);
    s.level = &l;
  } else {
    auto& l = cam.AddComponent<Level_6>();
    Ui(w, l);
    s.level = &l;
  }
  if (options.afterBuild) options.afterBuild(w);
}

}  // namespace levelstest
