// The pointer drag of the salon's tools and jewellery: each frame the pointer's movement
// since the previous one, in the screen's pixels (1080 wide), moves a node in world x
// and y by the movement / kPixelsPerUnit; z never changes. The content lays out its
// cameras so that one unit at a tool's depth shows as kPixelsPerUnit pixels, which keeps
// the tool under the finger; the autoplay plans its strokes with the same scale.
// Does NOT: read the input or decide when a drag is live (each behaviour keeps its own
// press state), or drag the bonus levels' items (they follow the finger at a depth).
#pragma once

#include "platform/core/math.h"
#include "platform/core/node.h"

namespace drag {

inline constexpr float kPixelsPerUnit = 3000;  // pointer pixels per world unit

// One frame of a drag, in the fields every dragging behaviour keeps: `difference` =
// pointer - `last` (the pointer at the previous frame), then `next` and `last` = pointer.
// Returns the difference.
inline eng::Vec3 PointerMovement(eng::Vec3 pointer, eng::Vec3& last, eng::Vec3& next, eng::Vec3& difference) {
  difference = pointer - last;
  next = pointer;
  last = pointer;
  return difference;
}

// Adds (movement.x, movement.y) / pixelsPerUnit to the node's world position (z kept);
// returns the movement as applied, in pixels, with z = 0.
inline eng::Vec3 MoveBy(eng::Node& node, eng::Vec3 movement, float pixelsPerUnit = kPixelsPerUnit) {
  const eng::Vec3 applied(movement.x, movement.y, 0);
  node.SetPosition(node.position() + applied / pixelsPerUnit);
  return applied;
}

}  // namespace drag
