/*
 * Splits dragging in two: the pointer callbacks only record where the blade should go, and
 * FixedUpdate moves the node there at a bounded speed, then sets its height from a downward ray.
 * Pressing has to succeed first, since it fixes the grab plane and offset that later pointer
 * positions are measured with.
 */
#include "game/levels/scraper_drag.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace {
eng::Vec2 Ground(eng::Vec3 p) { return {p.x, p.z}; }
}  // namespace

bool ScraperDrag::PointerOnGrabPlane(eng::Vec2& at) const {
  eng::Camera* cam = eng::Camera::Main(ctx());
  if (!cam) return false;
  const eng::Ray ray = cam->ScreenPointToRay(ctx().input().position());
  // A ray nearly level with the plane would make the division below blow up.
  if (std::abs(ray.direction.y) < 1e-4f) return false;
  const float t = (grabHeight_ - ray.origin.y) / ray.direction.y;
  if (t <= 0) return false;
  at = Ground(ray.origin + ray.direction * t);
  return true;
}

bool ScraperDrag::SurfaceBelow(eng::Vec3 at, float& height) const {
  eng::RaycastHit hit;
  // Starting 0.6 above the blade lets the ray find a ledge up to that much higher.
  const eng::Vec3 from(at.x, at.y + stepHeight, at.z);
  if (!ctx().physics().Raycast(from, {0, -1, 0}, hit, eng::Physics::kInfinity, surfaceLayers,
                               eng::Physics::QueryTriggers::Ignore))
    return false;
  height = hit.point.y;
  return true;
}

void ScraperDrag::OnPointerDown() {
  // The finger works in the plane the blade will scrape in, not where it hovers.
  float surface = 0;
  grabHeight_ = SurfaceBelow(node().position(), surface) ? surface : node().position().y;
  eng::Vec2 finger;
  if (!PointerOnGrabPlane(finger)) return;
  grabOffset_ = Ground(node().position()) - finger;
  target_ = Ground(node().position());
  held_ = true;
}

void ScraperDrag::OnPointerHeld() {
  eng::Vec2 finger;
  if (held_ && PointerOnGrabPlane(finger)) target_ = finger + grabOffset_;
}

void ScraperDrag::OnPointerUp() { held_ = false; }

void ScraperDrag::FixedUpdate() {
  if (!held_) return;
  const float dt = eng::World::kFixedStep;
  eng::Vec3 p = node().position();
  const eng::Vec2 here = Ground(p);
  const eng::Vec2 to = target_ - here;
  const float len = glm::length(to);
  const float step = maxSpeed * dt;
  // With a step of 0.1, a target 0.25 away is reached in moves of 0.1, 0.1 and 0.05. Taking
  // target_ itself at the end avoids overshoot and a division by zero length.
  const eng::Vec2 next = len > step ? here + to * (step / len) : target_;
  p.x = next.x;
  p.z = next.y;
  float surface = 0;
  // With nothing below, the height stays as it was.
  if (SurfaceBelow(p, surface)) {
    const float rest = surface + clearance;
    // Up at once onto a ledge (the blade never cuts into the kit), down gently.
    p.y = rest > p.y ? rest : std::max(rest, p.y - dropSpeed * dt);
  }
  node().SetPosition(p);
}
