// Pointer input from SDL window events: the left mouse button, or fingers on a touch
// screen (the first finger is the pointer; touches counts them all). Positions are
// converted from the window's top-left points to the screen's units with the origin at
// the bottom left, through the same fit that shows the frame (ScreenFit).
//
// Every press and every release is seen by a frame of its own: those that arrive
// between two frames wait in order for the next ones, so quick taps (two between
// frames of a slow device) are never lost or merged.
// Does NOT: read the keyboard, or poll SDL itself (the runner feeds it events).
#pragma once

#include <cstdint>
#include <deque>
#include <vector>

#include "platform/input/input.h"

union SDL_Event;

namespace eng {

class SdlInput final : public InputSource {
 public:
  // The window's size in points and the screen's in its units, for the mapping.
  void SetGeometry(Vec2 windowSize, Vec2 screenSize);
  void Handle(const SDL_Event& event);
  PointerState Poll() override;

  // A window point (origin top left) to the screen's units (origin bottom left),
  // clamped to the screen.
  [[nodiscard]] static Vec2 WindowToScreen(Vec2 windowPoint, Vec2 windowSize, Vec2 screenSize);

 private:
  void Press(Vec2 at);
  void Release(Vec2 at);
  Vec2 window_{540, 960};
  Vec2 screen_{1080, 1920};
  PointerState state_;
  bool mouseDown_ = false;
  std::vector<int64_t> fingers_;    // ids in the order they touched
  std::deque<PointerState> edges_;  // presses and releases not yet seen by a frame
};

}  // namespace eng
