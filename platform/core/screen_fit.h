// The screen's shape and how it sits in what shows it.
//
// The game lays out its UI and measures its drags in reference units: the screen is
// always 1080 wide, and as tall as the drawable's shape makes it (1920 at 9:16, 2340 at
// 9:19.5, 2520 at 9:21). A drawable wider than 9:16 (a desktop window pulled wide) keeps
// the 1080 x 1920 reference, shown whole and centred with bars at its sides: a layout
// made for a phone held upright never gets shorter than the one it was made for.
// Does NOT: know the platform's window or canvas (the video backends pass their sizes).
#pragma once

#include "platform/core/context.h"
#include "platform/core/math.h"

namespace eng {

// The screen for a drawable of width x height pixels (any size; below 1 counts as 1).
[[nodiscard]] Screen ScreenForDrawable(int width, int height);

// Reference units to the drawable's pixels and back: pixels = reference * scale +
// offset, both with the origin at the bottom left. The screen shown whole, centred.
struct ScreenFit {
  float scale = 1;
  Vec2 offset{0};

  [[nodiscard]] static ScreenFit Of(const Screen& screen, Vec2 drawable);
  [[nodiscard]] Vec2 ToPixels(Vec2 reference) const { return reference * scale + offset; }
  [[nodiscard]] Vec2 ToReference(Vec2 pixels) const { return (pixels - offset) / scale; }
};

}  // namespace eng
