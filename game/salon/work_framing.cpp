#include "game/salon/work_framing.h"

#include <algorithm>

#include "game/salon/manager.h"
#include "platform/render/camera.h"

void WorkFraming::Start() { home_ = node().position(); }

void WorkFraming::LateUpdate() {
  eng::Vec3 at = home_;
  eng::Camera* main = eng::Camera::Main(ctx());
  const Manager* director = main ? main->node().GetComponent<Manager>() : nullptr;
  if (const eng::Node* point = director ? director->selectedPointTransform.get() : nullptr)
    at.x += std::clamp(point->position().x - home_.x, -maxShift, maxShift);
  node().SetPosition(at);
}
