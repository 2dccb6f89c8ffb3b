#include "game/levels/fall_away.h"

#include <string_view>

#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace {
constexpr std::string_view kFloor = "Floor";

eng::Vec3 Capped(eng::Vec3 v, float most) {
  const float length = glm::length(v);
  return length > most ? v * (most / length) : v;
}
}  // namespace

bool FallAway::OffTheKit() const {
  const eng::Node* k = kit.get();
  if (!k) return true;
  const eng::Vec3 d = node().position() - k->position();
  return glm::length(eng::Vec2(d.x, d.z)) > kitRadius;
}

void FallAway::FixedUpdate() {
  if (landed_) {
    // Not inside the physics' own call: the piece is made still here, after its landing.
    if (!shrinking_) ShrinkAway();
    return;
  }
  auto* body = node().GetComponent<eng::RigidBody>();
  if (!body || body->isKinematic || !OffTheKit()) return;
  body->velocity = Capped(body->velocity, maxSpeed);
  body->angularVelocity = Capped(body->angularVelocity, maxSpin);
}

void FallAway::OnCollisionEnter(eng::Node& other) {
  if (other.name() == kFloor) landed_ = true;
}

void FallAway::ShrinkAway() {
  shrinking_ = true;
  eng::Node& piece = node();
  if (auto* body = piece.GetComponent<eng::RigidBody>()) body->isKinematic = true;
  // A trigger pushes nothing: the blade and the pieces still lying about pass through it.
  if (auto* collider = piece.GetComponent<eng::Collider>()) collider->isTrigger = true;
  eng::Tweens& tweens = ctx().tweens();
  tweens.Scale(piece, eng::Vec3(0), kShrinkSeconds).SetEase(eng::Ease::InBack);
  tweens.MoveY(piece, piece.position().y - sinkDepth, kShrinkSeconds).SetEase(eng::Ease::InQuad);
}
