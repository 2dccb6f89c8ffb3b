#include "game/tools/jewellery.h"

#include "game/main_camera.h"
#include "game/salon/manager.h"
#include "game/salon/play_feedback.h"
#include "game/salon/player_controller.h"
#include "game/shell/audio_manager.h"
#include "game/tools/pointer_drag.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/drawables.h"
#include "platform/tween/tween.h"

namespace {
constexpr float kRackDownY = 1;
constexpr float kRackUpY = 2.675f;
constexpr int kPlacedLayer = 9;
constexpr float kUiDragPixelsPerUnit = 2500;  // EaringInfo's drag
}  // namespace

void MouseListener::Start() {
  manager = &OnMainCamera<Manager>(ctx());
  rack = manager->Rack;
  initialEarRingLocalPosition = node().localPosition();
  initialEarRingEulerAngle = node().eulerAngles();
  initialEarRingParent = node().parent();
}

void MouseListener::OnPointerDown() {
  // Resolved first: a piece must not be left off its rack by a hole in the scene.
  eng::Node& rackNode = eng::Need(rack, "rack (the director's Rack)");
  eng::BoxCollider& box = node().RequireComponent<eng::BoxCollider>();
  inititialPosition = ctx().input().mousePosition();
  box.SetEnabled(false);
  held_ = true;
  node().SetParent(nullptr, true);
  ctx().tweens().MoveY(rackNode, kRackDownY, 2).SetEase(eng::Ease::OutExpo);
}

void MouseListener::OnPointerHeld() {
  drag::PointerMovement(ctx().input().mousePosition(), inititialPosition, nextPosition, difference);
  additionVector = drag::MoveBy(node(), difference);
}

void MouseListener::OnPointerUp() {
  held_ = false;
  eng::Node* target = eng::Need(manager, "manager").selectedPointTransform.get();
  if (!target || eng::XYDistance(node().position(), target->position()) >= kPlaceDistance) {
    // With no piercing to go to, the piece goes home rather than hang in the air.
    InRack();
    if (!target) throw eng::SetupError("the director has no selectedPointTransform to place the piece on");
    PlayFeedback::Raise(ctx(), Cue::PieceRefused, node().position());
    return;
  }
  node().SetLayer(kPlacedLayer);
  node().SetParent(target, true);
  if (auto* mesh = target->GetComponent<eng::MeshRenderer>()) {
    mesh->SetEnabled(false);
  } else {
    // Only a cosmetic loss: the placement and the end of the visit go on.
    eng::World::ReportSetupError(target, "has no MeshRenderer to hide under the placed piece");
  }
  ctx().tweens().Move(node(), eng::Vec3(0), 1).SetLocal().SetEase(eng::Ease::OutExpo);
  Manager::isPointPlaced = true;
  // The piece is where the hint asked for it: the hint's job is done.
  eng::Need(manager, "manager").HideTextHint();
  AudioManager::Play(&AudioManager::PinPointSound);
  PlayFeedback::Raise(ctx(), Cue::PiecePlaced, target->position());
  Invoke("ResetPosition", 2);
}

void MouseListener::InRack() {
  // The piece first: it goes home even when the rack is missing.
  ctx()
      .tweens()
      .Rotate(node(), initialEarRingEulerAngle, 1)
      .SetLocal()
      .SetEase(eng::Ease::OutExpo)
      .OnComplete(&node(), "MoveInRack");
  ctx().tweens().MoveY(eng::Need(rack, "rack (the director's Rack)"), kRackUpY, 2).SetEase(eng::Ease::OutExpo);
}

void MouseListener::MoveInRack() {
  node().SetParent(initialEarRingParent.get(), true);
  ctx()
      .tweens()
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
  eng::Need(manager, "manager").GameCompletion();
}

void EaringInfo::OnBeginDrag() { inititialPosition = ctx().input().mousePosition(); }

void EaringInfo::Drag() {
  eng::Node* piece = selectedEaring.get();
  if (!piece) return;
  drag::PointerMovement(ctx().input().mousePosition(), inititialPosition, nextPosition, difference);
  // Its own scale, and a constant lift of 2 pixels a frame.
  additionVector = drag::MoveBy(*piece, difference + eng::Vec3(0, 2, 0), kUiDragPixelsPerUnit);
}

void EaringInfo::EndDrag() {}

void RandomEaringSelection::Start() {
  const int count = static_cast<int>(node().childCount());
  if (count == 0) throw eng::SetupError("no child pieces to choose from");
  // Only switches one child on, so the pieces have to be inactive in the scene beforehand.
  node().child(node().world().random().Range(0, count)).SetActive(true);
}
