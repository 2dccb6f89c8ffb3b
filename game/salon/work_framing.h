// On the face camera: raises or lowers the view for the step in progress, so what the
// step works on is clear of the hint at the top and of the screen's bottom edge.
// - A grooming task's spot (the bottle's dust patch, the strip's place): the view leans
//   towards it, by at most maxShift (a forehead spot would sit under the hint).
// - The jewellery (the rack shown): the view stands as low as keeps the rack's pieces
//   above the bottom edge, so a piece and the piercing above it are both in view.
// - Anything else (marking and piercing a point, shaving): the camera's own place; the
//   face fits the view at 1:1.
// A change of step eases the view over a fraction of a second.
// Does NOT: move while a step lasts once it has settled (the finger's drag stays 1:1),
// slide sideways, turn, or change the lens.
#pragma once

#include <optional>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class WorkFraming : public eng::Behaviour {
  ENG_BEHAVIOUR(WorkFraming)
 public:
  float maxShift = 0.08f;    // world units a task's spot may lean the view, up or down
  float rackReach = 0.2f;    // from the rack's place down to the bottom of its pieces
  float bottomRoom = 0.3f;   // from the view's centre down to where the pieces may reach
  float settleTime = 0.12f;  // seconds: the ease's time constant

  void Start() override;
  void LateUpdate() override;
  // Puts the view where the step in progress wants it, at once.
  void Settle();

 private:
  // Where the step in progress wants the view.
  [[nodiscard]] eng::Vec3 Target() const;
  [[nodiscard]] std::optional<float> TaskSpotY() const;

  eng::Vec3 home_{0};
};
