#include "game/tools/jewellery.h"

#include "game/salon/manager.h"
#include "game/salon/player_controller.h"
#include "game/shell/audio_manager.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/renderers.h"
#include "platform/tween/tween.h"

namespace {
constexpr float kPlaceDistance = 0.1f;
constexpr float kRackDownY = 1;
constexpr float kRackUpY = 2.675f;
constexpr int kPlacedLayer = 9;
constexpr float kPixelsPerUnit = 3000;
}  // namespace

void MouseListener::Start() {
  manager = &Manager::OnMainCamera();
  rack = manager->Rack;
  initialEarRingLocalPosition = node().localPosition();
  initialEarRingEulerAngle = node().eulerAngles();
  initialEarRingParent = node().parent();
}

void MouseListener::OnPointerDown() {
  inititialPosition = eng::Input::mousePosition();
  node().RequireComponent<eng::BoxCollider>().SetEnabled(false);
  node().SetParent(nullptr, true);
  eng::Tweens::Current().MoveY(*rack, kRackDownY, 2).SetEase(eng::Ease::OutExpo);
}

void MouseListener::OnPointerHeld() {
  eng::Vec3 pointer = eng::Input::mousePosition();
  difference = pointer - inititialPosition;
  nextPosition = pointer;
  inititialPosition = pointer;
  additionVector = eng::Vec3(difference.x, difference.y, 0);
  node().SetPosition(node().position() + additionVector / kPixelsPerUnit);
}

void MouseListener::OnPointerUp() {
  eng::Node& target = *manager->selectedPointTransform;
  if (eng::XYDistance(node().position(), target.position()) >= kPlaceDistance) {
    InRack();
    return;
  }
  node().SetLayer(kPlacedLayer);
  node().SetParent(&target, true);
  target.RequireComponent<eng::MeshRenderer>().SetEnabled(false);
  eng::Tweens::Current().Move(node(), eng::Vec3(0), 1).SetLocal().SetEase(eng::Ease::OutExpo);
  Manager::isPointPlaced = true;
  AudioManager::instance->PinPointSound();
  Invoke("ResetPosition", 2);
}

void MouseListener::InRack() {
  eng::Tweens::Current().MoveY(*rack, kRackUpY, 2).SetEase(eng::Ease::OutExpo);
  eng::Tweens::Current()
      .Rotate(node(), initialEarRingEulerAngle, 1)
      .SetLocal()
      .SetEase(eng::Ease::OutExpo)
      .OnComplete(&node(), "MoveInRack");
}

void MouseListener::MoveInRack() {
  node().SetParent(initialEarRingParent.get(), true);
  eng::Tweens::Current()
      .Move(node(), initialEarRingLocalPosition, 1)
      .SetLocal()
      .SetEase(eng::Ease::OutExpo)
      .OnComplete(&node(), "EnableCollider");
}

void MouseListener::EnableCollider() { node().RequireComponent<eng::BoxCollider>().SetEnabled(true); }

void MouseListener::ResetPosition() {
  auto* staging = node().world().FindObjectOfType<PlayerController>();
  if (!staging) throw eng::SetupError("no PlayerController in the scene");
  staging->front();
  manager->GameCompletion();
}

void EaringInfo::OnBeginDrag() { inititialPosition = eng::Input::mousePosition(); }

void EaringInfo::Drag() {
  eng::Node* piece = selectedEaring.get();
  if (!piece) return;
  eng::Vec3 pointer = eng::Input::mousePosition();
  difference = pointer - inititialPosition;
  nextPosition = pointer;
  inititialPosition = pointer;
  additionVector = eng::Vec3(difference.x, difference.y + 2, 0);
  piece->SetPosition(piece->position() + additionVector / 2500.0f);
}

void EaringInfo::EndDrag() {}

void RandomEaringSelection::Start() {
  const int count = static_cast<int>(node().childCount());
  if (count == 0) throw eng::SetupError("RandomEaringSelection on " + node().path() + " has no pieces to choose from");
  node().child(node().world().random().Range(0, count)).SetActive(true);
}
