// Scene nodes that slide, grow or spin into place by themselves.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

class Move : public eng::Behaviour {
  ENG_BEHAVIOUR(Move)
 public:
  eng::Ref<eng::Node> targetPosition;  // its local position is the destination
  eng::Vec3 initialPosition{0};

  void Start() override;
};

class Scale : public eng::Behaviour {
  ENG_BEHAVIOUR(Scale)
 public:
  eng::Vec3 targetScale{1};
  eng::Vec3 initialScale{1};

  void Start() override;
};

class Rotate : public eng::Behaviour {
  ENG_BEHAVIOUR(Rotate)
 public:
  void Start() override;
  void Update() override;

 private:
  eng::Vec3 angle{0};  // world Euler degrees; y grows without wrapping
};
