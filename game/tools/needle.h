// Swipe-to-pierce on the needle and loop, the movement clamp of the tools, and the
// data behaviours on point groups.
#pragma once

#include <optional>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class ToolsController;

class NiddleControls : public eng::Behaviour {
  ENG_BEHAVIOUR(NiddleControls)
 public:
  eng::Ref<ToolsController> toolsController;
  eng::Vec3 inititialPosition{0};
  eng::Vec3 difference{0};
  eng::Vec3 nextPosition{0};
  float counter = 0;
  bool isMouseDown = false;

  void Update() override;
  // How far the swipe has got toward the piercing (0 to 1 and past it) from the lock on,
  // so the meter shows, still empty, under a finger held on from the drag (whose swipe
  // does not count); nothing before the lock.
  [[nodiscard]] std::optional<float> strokeProgress() const;
};

// Keeps a tool inside a fixed box of the world. Late in the frame, after the tool's
// tweens and drags have moved it, so no rendered frame shows it outside.
class MovementClamper : public eng::Behaviour {
  ENG_BEHAVIOUR(MovementClamper)
 public:
  static constexpr float kMinX = -2.5f, kMaxX = -1.5f, kMinY = 2.5f, kMaxY = 3.5f;
  void LateUpdate() override;
};

// On each point group: the needle's or loop's Euler angles at that place.
class ToolRotaionValue : public eng::Behaviour {
  ENG_BEHAVIOUR(ToolRotaionValue)
 public:
  eng::Vec3 rotationValue{0};
};

// Angles the content sets and nothing reads: kept for its name.
class PinPoints : public eng::Behaviour {
  ENG_BEHAVIOUR(PinPoints)
 public:
  eng::Vec3 placedRotation{0};
};
