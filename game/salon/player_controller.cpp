#include "game/salon/player_controller.h"

#include "game/main_camera.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "platform/animation/animator.h"
#include "platform/core/world.h"
#include "platform/render/drawables.h"
#include "platform/tween/tween.h"

namespace {
constexpr float kWalkSpeed = 2;    // world units per second, into and back into the chair
constexpr float kTurnSpeed = 200;  // degrees per second
// The walk ends past this x, the turn past this yaw, the back-up past this z.
constexpr float kWalkEndX = PlayerController::kSeatPosition.x;
constexpr float kTurnEndYaw = 179.99f;
constexpr float kBackUpEndZ = PlayerController::kSeatPosition.z;
constexpr float kTurnTime = 2;               // seconds
constexpr float kStepAwayFromChair = 0.16f;  // world units, against world forward

eng::Node& CurrentModel() { return eng::Need(CharacterSelection::instance, "CharacterSelection.instance").Character(); }

void SetModelTrigger(eng::Node& model, std::string_view trigger) {
  model.RequireComponent<eng::Animator>().SetTrigger(trigger);
}
}  // namespace

void PlayerController::Start() {
  CurrentModel().SetActive(true);
  StartCoroutine(MoveInCharacter(), "MoveInCharacter");
}

void PlayerController::CharacterOutOfScene() { StartCoroutine(MoveOutCharacter(), "MoveOutCharacter"); }

// The model is re-read through its Ref after every wait: a stale model is a set-up error,
// never a dangling node.
eng::Sequence PlayerController::MoveInCharacter() {
  eng::Ref<eng::Node> model = &CurrentModel();
  while (model->position().x <= kWalkEndX) {
    co_await eng::EndOfFrame{};
    model->Translate({kWalkSpeed * ctx().world().deltaTime(), 0, 0}, eng::Space::World);
  }
  while (model->eulerAngles().y <= kTurnEndYaw) {
    co_await eng::EndOfFrame{};
    float yaw = model->eulerAngles().y;
    model->SetEulerAngles({0, yaw + kTurnSpeed * ctx().world().deltaTime(), 0});
  }
  SetModelTrigger(*model, "sit");
  while (model->position().z <= kBackUpEndZ) {
    co_await eng::EndOfFrame{};
    model->Translate({0, 0, kWalkSpeed * ctx().world().deltaTime()}, eng::Space::World);
  }
  // The last frame of each move overshoots; the seat is exact.
  model->SetPosition(kSeatPosition);
  model->SetEulerAngles(kSeatEuler);
  OnMainCamera<Manager>(ctx()).SetEnabled(true);
  eng::Need(startButton, "startButton").SetActive(true);
}

eng::Sequence PlayerController::MoveOutCharacter() {
  eng::Ref<eng::Node> model = &CurrentModel();
  co_await eng::WaitSeconds{1};
  SetModelTrigger(*model, "stand");
  co_await eng::WaitSeconds{1};
  model->Translate(-kStepAwayFromChair * eng::kForward, eng::Space::World);
}

void PlayerController::Left() { TurnTo(PlayerPosition::Left, {0, 90, 0}); }
void PlayerController::Right() { TurnTo(PlayerPosition::Right, {0, 270, 0}); }
void PlayerController::front() { TurnTo(PlayerPosition::Front, kSeatEuler); }

// The pose changes now, so readers during the turn already see where it is going.
void PlayerController::TurnTo(PlayerPosition pose, eng::Vec3 euler) {
  playerPosition = pose;
  ctx().tweens().Rotate(CurrentModel(), euler, kTurnTime).SetEase(eng::Ease::OutExpo);
}
