// Rectangles and buttons for the overlays a render hook draws straight on the screen
// (the share panel, the test ads), which have no UI nodes: a rectangle of screen pixels
// and the press-and-release rule every such button follows.
// Does NOT: draw (the overlay does), or read the pointer itself (it is given the edges).
#pragma once

#include "platform/core/math.h"

namespace eng {

// A rectangle of screen pixels, origin bottom left.
struct ScreenRect {
  float x = 0, y = 0, width = 0, height = 0;
  [[nodiscard]] bool Contains(Vec2 p) const { return p.x >= x && p.x <= x + width && p.y >= y && p.y <= y + height; }
  [[nodiscard]] Vec2 min() const { return {x, y}; }
  [[nodiscard]] Vec2 max() const { return {x + width, y + height}; }
  [[nodiscard]] Vec2 center() const { return {x + width * 0.5f, y + height * 0.5f}; }
  friend bool operator==(const ScreenRect&, const ScreenRect&) = default;
};

// Which of an overlay's buttons is held, by the caller's index. A button acts only on a
// release over the button the press began on: a press that starts elsewhere, or a
// release over another button or none, does nothing.
class OverlayPress {
 public:
  static constexpr int kNone = -1;
  // One frame of the pointer: hit is the button under it now (kNone for none). Returns
  // the button that acts this frame, or kNone.
  int Track(bool pressed, bool released, int hit) {
    if (pressed) held_ = hit;
    if (!released) return kNone;
    const int was = held_;
    held_ = kNone;
    return was != kNone && hit == was ? was : kNone;
  }
  [[nodiscard]] int held() const { return held_; }
  void Reset() { held_ = kNone; }

 private:
  int held_ = kNone;
};

}  // namespace eng
