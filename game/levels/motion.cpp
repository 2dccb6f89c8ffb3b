#include "game/levels/motion.h"

#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace {
constexpr float kMoveDelay = 0.1f;  // the node shows at its start before it moves
constexpr float kMoveTime = 1;
constexpr float kScaleTime = 1;
constexpr float kTurnSpeed = 100;  // degrees per second about the world vertical
}  // namespace

void Move::Start() {
  node().SetLocalPosition(initialPosition);
  const eng::Vec3 target = eng::Need(targetPosition, "targetPosition").localPosition();
  ctx().tweens().Move(node(), target, kMoveTime).SetDelay(kMoveDelay).SetLocal();
}

void Scale::Start() {
  node().SetLocalScale(initialScale);
  ctx().tweens().Scale(node(), targetScale, kScaleTime);
}

void Rotate::Start() { angle = node().eulerAngles(); }

void Rotate::Update() {
  angle.y += node().world().deltaTime() * kTurnSpeed;
  node().SetEulerAngles(angle);
}
