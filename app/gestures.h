// Pointer gestures queued frame by frame on a scripted input: what a finger does.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/math.h"
#include "platform/input/input.h"

namespace app::gesture {

inline constexpr float kFingerStep = 24;  // pixels a finger moves per frame

// The finger stays up where it is for a few frames.
inline void Idle(eng::ScriptedInput& in, int frames) {
  const eng::Vec2 at = in.last().position;
  for (int i = 0; i < frames; ++i) in.Move(at);
}

inline void Tap(eng::ScriptedInput& in, eng::Vec2 at) {
  at = glm::round(at);
  in.Press(at);
  in.Release(at);
  Idle(in, 2);
}

// Pressed at the first point, held through the others at no more than `step` pixels a
// frame, held still `settle` frames at the last, released there.
inline void Stroke(eng::ScriptedInput& in, const std::vector<eng::Vec2>& points, float step = kFingerStep,
                   int settle = 3) {
  if (points.empty()) return;
  eng::Vec2 at = glm::round(points.front());
  in.Press(at);
  for (size_t i = 1; i < points.size(); ++i) {
    const eng::Vec2 from = at, to = glm::round(points[i]);
    const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(to - from) / step)));
    for (int s = 1; s <= steps; ++s) in.Hold(glm::round(from + (to - from) * (static_cast<float>(s) / steps)));
    at = to;
  }
  for (int i = 0; i < settle; ++i) in.Hold(at);
  in.Release(at);
}

}  // namespace app::gesture
