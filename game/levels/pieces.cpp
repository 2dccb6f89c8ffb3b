#include "game/levels/pieces.h"

#include <array>
#include <string_view>
#include <utility>

#include "game/levels/briefcase_level.h"
#include "game/levels/level_pattern.h"
#include "game/levels/repair_levels.h"
#include "game/levels/sorting_levels.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/tween/tween.h"

namespace {
constexpr float kDragDepth = 6;  // world units in front of the main camera
constexpr float kSnapTime = 0.5f;
constexpr float kHomeTime = 0.5f;
constexpr double kToGarbageDelay = 1;
constexpr double kFloorVanishDelay = 2;
constexpr std::string_view kFloor = "Floor";

// Distance in the ground plane: height does not count.
float GroundDistance(eng::Vec3 a, eng::Vec3 b) { return glm::length(eng::Vec2(a.x - b.x, a.z - b.z)); }

// The item follows the pointer over the ground plane: the pointer at a depth of 6 in
// front of the main camera gives x and z; the item's height stays.
void DragStep(const eng::Context& ctx, eng::Node& item, eng::Vec2 touchInputDirection, eng::Vec3 touchOffset) {
  eng::Camera* main = eng::Camera::Main(ctx);
  if (!main) throw eng::SetupError("no main camera to drag " + item.path() + " with");
  const eng::Vec2 p = ctx.input().position();
  const eng::Vec3 w = main->ScreenToWorldPoint({touchInputDirection.x * p.x, touchInputDirection.y * p.y, kDragDepth});
  item.SetLocalPosition({w.x + touchOffset.x, item.localPosition().y, w.z + touchOffset.z});
}

void TweenHome(eng::Node& item, eng::Vec3 localHome) {
  item.world().context().tweens().Move(item, localHome, kHomeTime).SetLocal().SetEase(eng::Ease::Linear);
}

// The item joins the level's kit (keeping its world pose) and the level is told. A kit
// missing from the scene is reported, and the level is told all the same.
template <class L>
void HandTo(eng::Node& item, eng::Ref<eng::Node> L::*kit, const char* field) {
  L& level = OnMainCamera<L>(item.world().context());
  levels::EachStep(level, "LevelFunctionality",
                   {[&] { item.SetParent(&eng::Need(level.*kit, field)); }, [&] { level.LevelComplete(); }});
}

using HandOff = void (*)(eng::Node&);
constexpr std::array<std::pair<std::string_view, HandOff>, 4> kLevelsByScene{{
    {"Level_1", [](eng::Node& item) { HandTo(item, &Level_1::Container, "Container"); }},
    {"Level_3", [](eng::Node& item) { HandTo(item, &Level_3::Container, "Container"); }},
    {"Level_2", [](eng::Node& item) { HandTo(item, &Level_2::BlushContainer, "BlushContainer"); }},
    {"Level_4", [](eng::Node& item) { HandTo(item, &Level_4::MirrorHandle, "MirrorHandle"); }},
}};
}  // namespace

// --- DragObjectWithTouch -------------------------------------------------------------

void DragObjectWithTouch::OnPointerHeld() {
  if (isPointPlaced) return;
  DragStep(ctx(), node(), TouchInputDirection, TouchOffset);
}

bool DragObjectWithTouch::WouldLand() const {
  const eng::Node& slot = eng::Need(inContainerPosition, "inContainerPosition");
  return GroundDistance(node().position(), slot.position()) < catchDistance;
}

void DragObjectWithTouch::OnPointerUp() {
  // A placed item has been handed off: handing it off again would close the level twice.
  if (isPointPlaced) return;
  eng::Node& item = node();
  eng::Node& slot = eng::Need(inContainerPosition, "inContainerPosition");
  if (!WouldLand()) {
    TweenHome(item, localInitialPosition);
    return;
  }
  isPointPlaced = true;
  item.SetRotation(slot.rotation());
  eng::Tweens& tweens = ctx().tweens();
  tweens.Move(item, slot.position(), kSnapTime);
  tweens.Scale(item, ScaleInContainer, kSnapTime);
  LevelFunctionality();
}

void DragObjectWithTouch::LevelFunctionality() {
  const std::string& scene = node().world().activeSceneName();
  for (const auto& [name, handOff] : kLevelsByScene) {
    if (scene == name) {
      handOff(node());
      return;
    }
  }
}

// --- DragObjectsLevel_5 --------------------------------------------------------------

void DragObjectsLevel_5::OnPointerHeld() {
  if (isPointPlaced) return;
  DragStep(ctx(), node(), TouchInputDirection, TouchOffset);
}

void DragObjectsLevel_5::OnPointerUp() {
  eng::Need(Lvl5, "Lvl5").checkDistance(node(), ScaleInContainer);
  if (isPointPlaced) return;
  TweenHome(node(), localInitialPosition);
}

void DragObjectsLevel_5::reset(eng::Node& itemParent) {
  node().SetParent(&itemParent);
  isPointPlaced = false;
  TweenHome(node(), localInitialPosition);
}

// --- FallingObjects ------------------------------------------------------------------

void FallingObjects::OnPointerDown() {
  eng::Node& object = node();
  // Whatever the scene lacks, the object still leaves the kit: report the holes after.
  auto* body = object.GetComponent<eng::RigidBody>();
  if (body) body->isKinematic = false;
  eng::Collider* collider = object.GetComponent<eng::MeshCollider>();
  if (!collider) collider = object.GetComponent<eng::Collider>();
  if (collider) collider->isTrigger = false;
  levels::EachStep(*this, "OnPointerDown", {[&] { OnMainCamera<Level_1>(ctx()).UpdateText(); }});
  Invoke("moveToGarbage", kToGarbageDelay);
  if (!body) throw eng::SetupError("no RigidBody to let " + object.path() + " fall");
  if (!collider) throw eng::SetupError("no collider to make " + object.path() + " solid");
}

void FallingObjects::moveToGarbage() { node().SetParent(&eng::Need(garbage, "garbage")); }

// --- BrokenMeshParticles -------------------------------------------------------------

void BrokenMeshParticles::OnCollisionEnter(eng::Node& other) {
  if (other.name() == kFloor) node().world().Destroy(node(), kFloorVanishDelay);
}
