#include "game/salon/work_framing.h"

#include <algorithm>

#include "game/main_camera.h"
#include "game/salon/manager.h"
#include "platform/render/camera.h"

void WorkFraming::Start() { home_ = node().position(); }

void WorkFraming::LateUpdate() {
  eng::Vec3 at = home_;
  const Manager* director = FindOnMainCamera<Manager>(ctx());
  if (const eng::Node* point = director ? director->selectedPointTransform.get() : nullptr) {
    const eng::Vec3 d = point->position() - home_;
    at.x += std::clamp(d.x, -maxShift, maxShift);
    at.y += std::clamp(d.y, -maxShift, 0.0f);  // down only: the rack's pieces hang at the bottom
  }
  node().SetPosition(at);
}
