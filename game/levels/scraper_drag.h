// The repair levels' scraper: the finger drags it over the kit as a kinematic body, so
// its blade pushes the broken pieces ahead of it out of the pan. The blade rides on the
// surfaces below it (the pan, the case, the floor), never through them. The physics
// gives it the speed it moves at, so what it meets is carried along; its speed is
// bounded so that one fixed step never takes the blade past a piece it should push.
#pragma once

#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"

class ScraperDrag : public eng::Behaviour {
  ENG_BEHAVIOUR(ScraperDrag)
 public:
  // Scene data. The node's origin is the bottom of the blade.
  uint32_t surfaceLayers = 0;  // layers of the surfaces the blade rides on
  float clearance = 0.015f;    // gap between blade and surface
  float maxSpeed = 5;          // world units per second over the ground plane: a tenth
                               // of a unit a step, a quarter of the blade's depth
  float dropSpeed = 5;         // how fast a raised blade comes down to the surface
  float stepHeight = 0.6f;     // the highest ledge the blade climbs onto

  void OnPointerDown() override;
  void OnPointerHeld() override;
  void OnPointerUp() override;
  void FixedUpdate() override;

  [[nodiscard]] bool held() const { return held_; }
  // The ground-plane point (x, z) the blade is heading for while held.
  [[nodiscard]] eng::Vec2 target() const { return target_; }

 private:
  // Where the pointer's ray meets the horizontal plane of the grab; false if it
  // runs parallel to it or away from it.
  bool PointerOnGrabPlane(eng::Vec2& at) const;
  // Height of the blade's bottom above whatever surface lies under (x, z).
  bool SurfaceBelow(eng::Vec3 at, float& height) const;

  bool held_ = false;
  float grabHeight_ = 0;
  eng::Vec2 grabOffset_{0};  // blade minus finger, so the blade does not jump to the finger
  eng::Vec2 target_{0};
};
