#include "app/level_autoplay.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "app/gestures.h"
#include "game/bonus_levels.h"
#include "game/levels/briefcase_level.h"
#include "game/levels/pieces.h"
#include "game/levels/repair_levels.h"
#include "game/levels/scraper_drag.h"
#include "game/levels/sorting_levels.h"
#include "game/main_camera.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace app {
namespace {

using eng::Vec2;
using eng::Vec3;

using gesture::Ticks;

constexpr float kSweepSpeed = 4.5f;       // world units per second: the blade keeps up (it does 5)
constexpr float kSweepReach = 1.9f;       // from the kit's centre to where a sweep ends
constexpr float kMaxSweep = 50;           // world units: a longer sweep has a target out of reach
constexpr double kAfterDrag = Ticks(40);  // a snap or a way home takes 0.5 s
constexpr double kAfterPair = Ticks(80);  // a matched pair leaves its halves after 1.1 s
constexpr double kAfterTap = Ticks(20);
constexpr int kPanelGrows = 65;  // ticks: the level-end panel grows for a second before Next

// Drops the height: the y of the result is the world's z, here and in all the ground arithmetic
// below.
Vec2 Ground(Vec3 p) { return {p.x, p.z}; }

// Without a main camera this gives the middle of the screen, so callers always get a usable point.
Vec2 ScreenOf(const eng::Engine& engine, Vec3 world) {
  eng::Camera* cam = eng::Camera::Main(engine);
  if (!cam) return {engine.screen().width * 0.5f, engine.screen().height * 0.5f};
  const Vec3 s = cam->WorldToScreenPoint(world);
  return {s.x, s.y};
}

// Whether a finger on the node's spot presses it, not something lying over it.
bool UnderTheFinger(eng::Engine& engine, const eng::Node& node) {
  eng::Camera* cam = eng::Camera::Main(engine);
  if (!cam) return false;
  const eng::Ray ray = cam->ScreenPointToRay(ScreenOf(engine, node.position()));
  eng::RaycastHit hit;
  return engine.physics().Raycast(ray.origin, ray.direction, hit) && hit.node.get() == &node;
}

}  // namespace

void LevelAutoplay::Begin(int level) {
  level_ = level;
  step_ = "waiting for the kit";
  still_.Reset();
  missedOnce_ = false;
  mismatched_ = false;
  wait_ = 0;
  nextPressed_ = false;
  stuck_.clear();
}

bool LevelAutoplay::KitSettled(const eng::Node& kit) { return still_.Settled(kit, engine_.world().time()); }

bool LevelAutoplay::PressNextWhenShown(eng::Node* levelEnd) {
  if (!levelEnd || !levelEnd->activeInHierarchy()) return false;
  step_ = "pressing Next";
  if (nextPressed_) return true;
  std::vector<eng::Button*> buttons;
  levelEnd->GetComponentsInChildren<eng::Button>(buttons, false);
  for (eng::Button* b : buttons) {
    if (!b->isActiveAndEnabled() || !b->interactable) continue;
    gesture::Idle(input_, kPanelGrows, dt());
    gesture::Tap(input_, {b->node().position().x, b->node().position().y}, dt());
    nextPressed_ = true;
    break;
  }
  return true;
}

void LevelAutoplay::Plan() {
  if (!stuck_.empty()) return;
  // In game time; half a frame's tolerance, so a wait of n frames lets n plans pass.
  if (wait_ > 0.5 * dt()) {
    wait_ -= dt();
    return;
  }
  BonusLevels::ForEach([&]<class L>(int number) {
    if (number != level_) return;
    if (L* level = FindOnMainCamera<L>(engine_)) Play(*level);
  });
}

void LevelAutoplay::Play(Level_1& l) { PlanSorting({l.Container.get(), l.SeperableObjects.get(), l.LevelEndUI.get()}); }

void LevelAutoplay::Play(Level_3& l) { PlanSorting({l.Container.get(), l.SeperableObjects.get(), l.LevelEndUI.get()}); }

void LevelAutoplay::Play(Level_2& l) {
  PlanRepair({l.BlushContainer.get(), l.BlushFixed.get(), l.BlushBroken.get(), l.Scraper.get(), l.LevelEndUI.get(),
              l.isPlaying});
}

void LevelAutoplay::Play(Level_4& l) {
  PlanRepair({l.MirrorHandle.get(), l.MirrorFixed.get(), l.MirrorBroken.get(), l.Scraper.get(), l.LevelEndUI.get(),
              l.isPlaying});
}

void LevelAutoplay::DragItem(eng::Node& item, Vec2 touchInputDirection, Vec3 touchOffset, Vec2 to) {
  eng::Camera* cam = eng::Camera::Main(engine_);
  if (!cam) return;
  // Where the item goes for a finger at p: affine in p, so three samples solve it.
  auto placed = [&](Vec2 p) {
    const Vec3 w = cam->ScreenToWorldPoint({touchInputDirection.x * p.x, touchInputDirection.y * p.y, 6});
    return Vec2(w.x + touchOffset.x, w.z + touchOffset.z);
  };
  const Vec2 e0 = placed({0, 0}), ex = placed({1000, 0}) - e0, ey = placed({0, 1000}) - e0;
  const float det = ex.x * ey.y - ex.y * ey.x;
  if (std::abs(det) < 1e-9f) return;
  const Vec2 d = to - e0;
  const Vec2 finger = Vec2((d.x * ey.y - d.y * ey.x) / det, (ex.x * d.y - ex.y * d.x) / det) * 1000.0f;
  if (!gesture::Stroke(input_, {ScreenOf(engine_, item.position()), finger}, dt(), 20, 4)) {
    stuck_ = "a drag of " + item.path() + " that no finger can make";
    return;
  }
  gesture::Idle(input_, 2, dt());
}

void LevelAutoplay::DragToSlot(DragObjectWithTouch& item) {
  eng::Node* slot = item.inContainerPosition.get();
  if (!slot) return;
  const Vec2 to = Ground(slot->position());
  if (!missedOnce_) {
    missedOnce_ = true;
    const Vec2 home = Ground(item.node().position());
    step_ = "letting an item go short of its slot";
    // Three tenths of the way: an item at (0, 0) with its slot at (2, 1) is let go at (0.6, 0.3).
    // The flag is already set, so the next call drags it all the way.
    DragItem(item.node(), item.TouchInputDirection, item.TouchOffset, home + (to - home) * 0.3f);
    return;
  }
  step_ = "dragging an item onto its slot";
  DragItem(item.node(), item.TouchInputDirection, item.TouchOffset, to);
}

void LevelAutoplay::PlanSorting(const SortingKit& kit) {
  if (PressNextWhenShown(kit.levelEnd)) return;
  if (!kit.container || !kit.seperable) return;
  if (kit.seperable->childCount() == 0) {
    step_ = "watching the case close";
    TapLooseObject();  // and clearing what mess is left
    return;
  }
  if (!KitSettled(*kit.container)) return;
  for (size_t i = 0; i < kit.seperable->childCount(); ++i) {
    eng::Node& n = kit.seperable->child(static_cast<long long>(i));
    auto* item = n.GetComponent<DragObjectWithTouch>();
    auto* collider = n.GetComponent<eng::Collider>();
    if (!item || item->isPointPlaced || !collider || !collider->enabled() || !n.activeInHierarchy()) continue;
    if (!UnderTheFinger(engine_, n)) continue;
    DragToSlot(*item);
    WaitFor(kAfterDrag);
    return;
  }
  // Nothing free to drag: what is left lies under something to tap away.
  step_ = "looking for something to drag or tap";
  if (TapLooseObject()) step_ = "tapping the cotton away";
}

bool LevelAutoplay::TapLooseObject() {
  for (FallingObjects* f : engine_.world().FindObjectsOfType<FallingObjects>()) {
    auto* body = f->node().GetComponent<eng::RigidBody>();
    if (!body || !body->isKinematic) continue;
    gesture::Tap(input_, ScreenOf(engine_, f->node().position()), dt());
    WaitFor(kAfterTap);
    return true;
  }
  return false;
}

void LevelAutoplay::Sweep(eng::Node& scraper, Vec3 kit, float lane) {
  eng::Camera* cam = eng::Camera::Main(engine_);
  auto* drag = scraper.GetComponent<ScraperDrag>();
  if (!cam || !drag) return;
  // Take hold inside the grip, above the blade; the finger then works in the plane of
  // the surface under the blade, as the drag does.
  const Vec2 press = ScreenOf(engine_, scraper.position() + Vec3(0, 0.35f, -0.25f));
  float height = scraper.position().y;
  eng::RaycastHit hit;
  if (engine_.physics().Raycast(scraper.position() + Vec3(0, drag->stepHeight, 0), {0, -1, 0}, hit,
                                eng::Physics::kInfinity, drag->surfaceLayers, eng::Physics::QueryTriggers::Ignore))
    height = hit.point.y;
  const eng::Ray ray = cam->ScreenPointToRay(press);
  if (std::abs(ray.direction.y) < 1e-4f) return;
  const Vec3 grabbed = ray.origin + ray.direction * ((height - ray.origin.y) / ray.direction.y);
  const Vec2 offset = Ground(scraper.position()) - Ground(grabbed);
  auto finger = [&](Vec2 target) {
    const Vec2 g = target - offset;
    return ScreenOf(engine_, {g.x, height, g.y});
  };
  // Back and forth across the kit: from the side the blade is on to the other, beyond
  // the kit's edge, so what it pushes falls off onto the table.
  const float near = kit.z - kSweepReach, far = kit.z + kSweepReach;
  const Vec2 from = Ground(scraper.position());
  const bool fromNear = from.y < kit.z;
  const float start = fromNear ? near : far, end = fromNear ? far : near;
  const Vec2 corners[] = {from, {from.x, start}, {lane, start}, {lane, end}};
  float length = 0;
  for (size_t i = 1; i < std::size(corners); ++i) length += glm::length(corners[i] - corners[i - 1]);
  if (!(length <= kMaxSweep)) {  // not finite, or far out of reach: no sweep to plan
    stuck_ = "a sweep of " + scraper.path() + " across a kit out of reach";
    return;
  }
  std::vector<Vec2> points{press};
  const float perFrame = kSweepSpeed / 60;
  for (size_t i = 1; i < std::size(corners); ++i) {
    const Vec2 a = corners[i - 1], b = corners[i];
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(b - a) / perFrame)));
    for (int s = 1; s <= steps; ++s) points.push_back(finger(a + (b - a) * (static_cast<float>(s) / steps)));
  }
  if (!gesture::Stroke(input_, points, dt(), 1e9f, 20)) {
    stuck_ = "a sweep of " + scraper.path() + " that no finger can make";
    return;
  }
  gesture::Idle(input_, 2, dt());
}

void LevelAutoplay::PlanRepair(const RepairKit& kit) {
  if (PressNextWhenShown(kit.levelEnd)) return;
  if (!kit.kit) return;
  if (kit.clearing) {
    if (!kit.scraper || !kit.broken) return;
    step_ = "waiting for the scraper";
    // The scraper comes in after the kit: wait until it has stopped on the screen.
    if (kit.scraper->position().x > kit.kit->position().x + 2.2f || !KitSettled(*kit.scraper)) return;
    const Vec3 c = kit.kit->position();
    // The next lane runs through the piece still on the kit nearest the blade.
    const float bladeX = kit.scraper->position().x;
    eng::Node* nearest = nullptr;
    for (size_t i = 0; i < kit.broken->childCount(); ++i) {
      eng::Node& piece = kit.broken->child(static_cast<long long>(i));
      const Vec3 p = piece.position();
      const bool onKit = p.y > c.y - 0.15f && glm::length(Ground(p) - Ground(c)) < 1.6f;
      if (onKit && (!nearest || std::abs(p.x - bladeX) < std::abs(nearest->position().x - bladeX))) nearest = &piece;
    }
    if (!nearest) {
      step_ = "waiting for the pieces on the floor to vanish";
      return;
    }
    step_ = "sweeping the broken pieces out";
    Sweep(*kit.scraper, c, std::clamp(nearest->position().x, c.x - 1.0f, c.x + 1.0f));
    WaitFor(kAfterTap);
    return;
  }
  if (!kit.fixed) return;
  auto* item = kit.fixed->GetComponent<DragObjectWithTouch>();
  if (!item) return;
  if (item->isPointPlaced) {
    step_ = "watching the kit close";
    return;
  }
  step_ = "waiting for the new part";
  if (!KitSettled(*kit.fixed)) return;
  DragToSlot(*item);
  WaitFor(kAfterDrag);
}

void LevelAutoplay::Play(Level_5& level) {
  if (PressNextWhenShown(level.LevelEndUI.get())) return;
  eng::Node* items = level.items.get();
  eng::Node* left = level.LeftContainer.get();
  eng::Node* right = level.RightContainer.get();
  eng::Node* briefcase = level.Briefcase.get();
  if (!items || !left || !right) return;
  if (briefcase && !KitSettled(*briefcase)) return;
  if (left->childCount() > 0 || right->childCount() > 0) {
    step_ = "waiting for the halves to clear";
    return;
  }
  std::vector<DragObjectsLevel_5*> free;
  for (size_t i = 0; i < items->childCount(); ++i)
    if (auto* d = items->child(static_cast<long long>(i)).GetComponent<DragObjectsLevel_5>(); d && !d->isPointPlaced)
      free.push_back(d);
  if (free.empty()) return;
  DragObjectsLevel_5& a = *free.front();
  auto drag = [&](DragObjectsLevel_5& d, Vec2 to) { DragItem(d.node(), d.TouchInputDirection, d.TouchOffset, to); };
  if (!missedOnce_) {
    missedOnce_ = true;
    step_ = "letting an item go outside the halves";
    drag(a, Ground(a.node().position()) + Vec2(0.45f, -0.25f));
    WaitFor(kAfterDrag);
    return;
  }
  // First a wrong pair, then the right ones.
  const bool wantMatch = mismatched_;
  DragObjectsLevel_5* b = nullptr;
  for (DragObjectsLevel_5* d : free)
    if (d != &a && (d->node().name() == a.node().name()) == wantMatch) {
      b = d;
      break;
    }
  if (!b) return;
  step_ = wantMatch ? "matching a pair" : "trying a wrong pair";
  drag(a, Ground(left->position()));
  drag(*b, Ground(right->position()));
  mismatched_ = true;
  WaitFor(wantMatch ? kAfterPair : kAfterDrag);
}

}  // namespace app
