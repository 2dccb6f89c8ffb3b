// On the face camera: slides the view sideways (and down, never up) towards the point
// being pierced, so a point near the cheek is not at the screen's edge and a tool in
// front of the face is seen over a lower point, not beside it. The shift is bounded, so
// the tools' waiting places and the rack's pieces stay in view.
// Does NOT: move while a point stays the same (the finger's drag stays 1:1), or turn,
// or change the lens.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class WorkFraming : public eng::Behaviour {
  ENG_BEHAVIOUR(WorkFraming)
 public:
  float maxShift = 0.07f;  // world units either side of the camera's own place

  void Start() override;
  void LateUpdate() override;

 private:
  eng::Vec3 home_{0};
};
