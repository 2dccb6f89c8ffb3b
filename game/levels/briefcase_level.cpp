/*
 * Judges a released item by where it lies over the two halves, and the pair once both halves are
 * filled. checkDistance lays the item through TryPlace, compares the two laid items by node name,
 * and either flies both off to be destroyed or hands both back to the tray. Progress lives in the
 * scene tree, not in fields: the child counts of the halves and the tray decide what happens next.
 */
#include "game/levels/briefcase_level.h"

#include "game/levels/level_pattern.h"
#include "game/levels/pieces.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/tween/tween.h"

namespace {
constexpr float kCatchRadius = 2;  // of a half, in the ground plane
constexpr float kPlaceTime = 0.5f;
constexpr eng::Vec3 kMatchedAway{0, 0, -15};
constexpr float kMatchedFlightTime = 1;
// Just past the 1 s flight, so an item has arrived before it is removed.
constexpr double kMatchedDestroyDelay = 1.1;

// Height is left out, so an item held high still counts: from (1, 5, 1) to a half at the origin is
// about 1.41, within the reach of 2.
float GroundDistance(eng::Vec3 a, eng::Vec3 b) { return glm::length(eng::Vec2(a.x - b.x, a.z - b.z)); }

// The item into an empty half within reach.
void TryPlace(eng::Node& obj, eng::Vec3 scale, eng::Node& half, float distance) {
  // A distance of exactly 2 is out of reach. Any child blocks a half, so the halves must start out
  // empty in the scene.
  if (!(distance < kCatchRadius) || half.childCount() != 0) return;
  eng::Tweens& tweens = obj.world().context().tweens();
  tweens.Move(obj, half.position(), kPlaceTime);
  tweens.Scale(obj, scale, kPlaceTime);
  // The parent changes now, though the move takes 0.5 s: checkDistance counts the half's children
  // right after this returns.
  obj.SetParent(&half);
  obj.RequireComponent<DragObjectsLevel_5>().isPointPlaced = true;
}
}  // namespace

void Level_5::Start() {
  levels::CheckSetup(*this,
                     {{"LeftContainer", LeftContainer},
                      {"RightContainer", RightContainer},
                      {"items", items},
                      {"LevelEndUI", LevelEndUI},
                      {"Briefcase", Briefcase},
                      {"HintText", HintText}},
                     {}, LevelEndUI);
}

void Level_5::checkDistance(eng::Node& obj, eng::Vec3 scale) {
  eng::Node& left = eng::Need(LeftContainer, "LeftContainer");
  eng::Node& right = eng::Need(RightContainer, "RightContainer");
  const float dL = GroundDistance(obj.position(), left.position());
  const float dR = GroundDistance(obj.position(), right.position());
  TryPlace(obj, scale, left, dL);
  TryPlace(obj, scale, right, dR);

  if (left.childCount() >= 1 && right.childCount() >= 1) {
    eng::Node& leftItem = left.child(0);
    eng::Node& rightItem = right.child(0);
    if (leftItem.name() == rightItem.name()) {
      eng::Tweens& tweens = ctx().tweens();
      eng::World& world = node().world();
      for (eng::Node* item : {&leftItem, &rightItem}) {
        tweens.Move(*item, kMatchedAway, kMatchedFlightTime);
        world.Destroy(*item, kMatchedDestroyDelay);
      }
    } else {
      eng::Node& tray = eng::Need(items, "items");
      leftItem.RequireComponent<DragObjectsLevel_5>().reset(tray);
      rightItem.RequireComponent<DragObjectsLevel_5>().reset(tray);
      eng::log::Info("Not a perfect match");
    }
  }

  // The last pair has left the tray for the halves, so the panel comes up while that pair is still
  // flying off.
  if (eng::Need(items, "items").childCount() != 0) return;
  levels::EachStep(*this, "checkDistance",
                   {[&] { levels::HideInPlayUi(eng::Need(LevelEndUI, "LevelEndUI")); },
                    [&] { eng::Need(LevelEndUI, "LevelEndUI").SetActive(true); },
                    [&] { node().world().Destroy(eng::Need(Briefcase, "Briefcase")); },
                    [&] { eng::Need(HintText, "HintText").SetActive(false); }});
}

void Level_5::Next() { levels::NextToSalon(*this); }

void Level_6::Next() { levels::NextToSalon(*this); }
