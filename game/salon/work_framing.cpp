/*
 * Eases the camera each frame towards a height worked out from the step in progress. Target
 * measures from the position saved in Start, not from the current one, so shifts never add up;
 * LateUpdate closes the gap gradually and Settle at once.
 */
#include "game/salon/work_framing.h"

#include <algorithm>
#include <cmath>

#include "game/main_camera.h"
#include "game/salon/manager.h"
#include "game/tools/grooming.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

void WorkFraming::Start() { home_ = node().position(); }

std::optional<float> WorkFraming::TaskSpotY() const {
  const Manager* director = FindOnMainCamera<Manager>(ctx());
  if (!director) return std::nullopt;
  // A task draws its spot when it starts; only the running one's counts.
  const eng::Node* spot = nullptr;
  if (const Bottle* bottle = director->bottleScript.get(); bottle && bottle->isActiveAndEnabled())
    spot = bottle->selectedPoint.get();
  else if (const BlackHeadsStrip* strip = director->BlackHeadsStrip.get(); strip && strip->isActiveAndEnabled())
    spot = strip->selectedPoint.get();
  if (!spot) return std::nullopt;
  return spot->position().y;
}

eng::Vec3 WorkFraming::Target() const {
  eng::Vec3 at = home_;
  const Manager* director = FindOnMainCamera<Manager>(ctx());
  const eng::Node* rack = director ? director->Rack.get() : nullptr;
  const eng::Node* rackPlace = director ? director->rackPosition.get() : nullptr;
  // With the default reach and room, a rack place at y 1.0 asks for 1.1; the minimum means the
  // rack can only lower the view from home.
  if (rack && rackPlace && rack->activeSelf()) {
    // The rack's place, not the rack: picking a piece sends the rack down out of view.
    at.y = std::min(home_.y, rackPlace->position().y - rackReach + bottomRoom);
  } else if (const std::optional<float> spotY = TaskSpotY()) {
    // A spot 0.05 above home moves the view by 0.05, one 0.2 above by only 0.08.
    at.y += std::clamp(*spotY - home_.y, -maxShift, maxShift);
  }
  return at;
}

void WorkFraming::Settle() { node().SetPosition(Target()); }

void WorkFraming::LateUpdate() {
  const float dt = node().world().deltaTime();
  // The exponential makes the ease independent of frame rate: a 16 ms frame covers about 12% of
  // what is left. A settleTime of 0 jumps straight there.
  const float k = settleTime > 0 ? 1 - std::exp(-dt / settleTime) : 1;
  const eng::Vec3 now = node().position(), target = Target();
  node().SetPosition(glm::distance(now, target) < 1e-5f ? target : now + (target - now) * k);
}
