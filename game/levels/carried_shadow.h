// The shadow of a part carried over the table: the key light falls at a slant, so a part
// held high throws its shadow far off to one side, a big disc that reads as another
// object. While the part is up, its own shadow is off and a soft disc lies under it on
// whatever surface is below, leaning only a little the light's way (enough to peek out
// from under the part), wider and fainter the higher the part is, as a soft shadow is.
// Once the part is placed, or rests near the surface, it throws the light's shadow again.
// Used on every carried thing of the bonus levels (the repair parts, the sorting items,
// the briefcase's items).
// Does NOT: move the part or change when it is placed; it only reads it.
#pragma once

#include <cstdint>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class DragObjectWithTouch;
class DragObjectsLevel_5;

class CarriedShadow : public eng::Behaviour {
  ENG_BEHAVIOUR(CarriedShadow)
 public:
  // Scene data: the disc (flat, drawn blended, casting no shadow of its own), the layers
  // it may lie on, its radius and darkness with the part just above the surface, and the
  // height at which it is widest and faintest.
  eng::Ref<eng::Node> disc;
  uint32_t surfaceLayers = 0;
  float radius = 1;
  float darkness = 0.4f;
  float highest = 2;
  float bottom = 0;  // how far the part's lowest point lies below its origin
  // Its lowest point closer to the surface than this, the part throws the light's own shadow.
  static constexpr float kRestingHeight = 0.2f;
  static constexpr float kWidest = 1.3f, kFaintest = 0.5f;  // of the disc's size and darkness, at `highest`
  // How much of the light's slant the disc leans by: a fifth keeps it by the part.
  static constexpr float kLean = 0.2f;

  void Start() override;
  void LateUpdate() override;

  // Whether the disc now stands in for the part's shadow.
  [[nodiscard]] bool carried() const { return carried_; }

 private:
  void ShowDisc(bool show);
  void CastOwnShadow(bool cast);
  [[nodiscard]] bool Placed() const;

  // Whichever of the two drags the part has.
  eng::Ref<DragObjectWithTouch> item_;
  eng::Ref<DragObjectsLevel_5> pair_;
  bool carried_ = false;
};
