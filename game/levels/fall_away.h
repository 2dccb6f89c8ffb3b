// How a broken piece leaves the scene once it is off the kit: while it falls, its speed
// and spin are held to a calm pace (a shove of the scraper's blade does not fling it
// about the screen), and when it lands on the floor it stops where it is and shrinks
// into the table, out of sight well before it is removed.
// Does NOT: remove the piece (BrokenMeshParticles does, 2 s after the landing) or change
// when it is removed; it does not touch a piece still in its well.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

class FallAway : public eng::Behaviour {
  ENG_BEHAVIOUR(FallAway)
 public:
  // Scene data: the kit the piece lies in, and how far out from the kit's centre (in the
  // ground plane) the piece is off it.
  eng::Ref<eng::Node> kit;
  float kitRadius = 1;
  float maxSpeed = 2.5f;    // world units a second, once off the kit
  float maxSpin = 4;        // radians a second, once off the kit
  float sinkDepth = 0.25f;  // how far it sinks as it shrinks away

  static constexpr float kShrinkSeconds = 0.6f;

  void FixedUpdate() override;
  void OnCollisionEnter(eng::Node& other) override;

  [[nodiscard]] bool landed() const { return landed_; }

 private:
  [[nodiscard]] bool OffTheKit() const;
  void ShrinkAway();

  bool landed_ = false;
  bool shrinking_ = false;
};
