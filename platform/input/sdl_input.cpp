/*
 * Merges SDL mouse and finger events into one pointer. Handle updates state_ at once and queues
 * each change of down in edges_; Poll hands out one queued edge per call, then the live state once
 * the queue is empty. Mouse and fingers share state_, so the pointer is released only when neither
 * holds it.
 */
#include "platform/input/sdl_input.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cmath>

#include "platform/core/screen_fit.h"

namespace eng {

void SdlInput::SetGeometry(Vec2 windowSize, Vec2 screenSize) {
  window_ = windowSize;
  screen_ = screenSize;
}

Vec2 SdlInput::WindowToScreen(Vec2 p, Vec2 win, Vec2 screen) {
  if (win.x <= 0 || win.y <= 0 || screen.x <= 0 || screen.y <= 0) return Vec2(0);
  // The window's points fit the screen as its pixels do: the same shape, one scale.
  const ScreenFit fit =
      ScreenFit::Of(Screen{static_cast<int>(std::lround(screen.x)), static_cast<int>(std::lround(screen.y))}, win);
  // Subtracting from win.y flips the axis: with the default sizes, (270, 240) becomes (270, 720),
  // then (540, 1440).
  return glm::clamp(fit.ToReference(Vec2(p.x, win.y - p.y)), Vec2(0), screen);
}

void SdlInput::Press(Vec2 at) {
  state_.position = at;
  // Queues only a change of down, so a mouse press during a touch moves the pointer without a
  // second press.
  if (!state_.down) edges_.push_back({at, true, 1});
  state_.down = true;
}

void SdlInput::Release(Vec2 at) {
  state_.position = at;
  if (state_.down) edges_.push_back({at, false, 0});
  state_.down = false;
}

void SdlInput::Handle(const SDL_Event& e) {
  switch (e.type) {
    case SDL_MOUSEBUTTONDOWN:
      // SDL also synthesises mouse events from touches; skipping them keeps a tap from counting
      // twice.
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT) break;
      mouseDown_ = true;
      Press(WindowToScreen(Vec2(e.button.x, e.button.y), window_, screen_));
      break;
    case SDL_MOUSEBUTTONUP:
      if (e.button.which == SDL_TOUCH_MOUSEID || e.button.button != SDL_BUTTON_LEFT || !mouseDown_) break;
      mouseDown_ = false;
      if (fingers_.empty()) Release(WindowToScreen(Vec2(e.button.x, e.button.y), window_, screen_));
      break;
    case SDL_MOUSEMOTION:
      if (e.motion.which == SDL_TOUCH_MOUSEID || !fingers_.empty()) break;
      state_.position = WindowToScreen(Vec2(e.motion.x, e.motion.y), window_, screen_);
      break;
    case SDL_FINGERDOWN: {
      // SDL gives finger coordinates as fractions of the window: 0.5 across 540 points is 270.
      const Vec2 at = WindowToScreen(Vec2(e.tfinger.x, e.tfinger.y) * window_, window_, screen_);
      if (std::find(fingers_.begin(), fingers_.end(), e.tfinger.fingerId) == fingers_.end())
        fingers_.push_back(e.tfinger.fingerId);
      if (fingers_.front() == e.tfinger.fingerId) Press(at);
      break;
    }
    case SDL_FINGERMOTION:
      if (!fingers_.empty() && fingers_.front() == e.tfinger.fingerId)
        state_.position = WindowToScreen(Vec2(e.tfinger.x, e.tfinger.y) * window_, window_, screen_);
      break;
    case SDL_FINGERUP: {
      auto it = std::find(fingers_.begin(), fingers_.end(), e.tfinger.fingerId);
      if (it == fingers_.end()) break;
      const bool primary = it == fingers_.begin();
      // The next oldest finger becomes the pointer, but the position follows it only from its next
      // motion.
      fingers_.erase(it);
      // The pointer stays down while another finger (or the mouse) still holds.
      if (primary && fingers_.empty() && !mouseDown_)
        Release(WindowToScreen(Vec2(e.tfinger.x, e.tfinger.y) * window_, window_, screen_));
      break;
    }
    default: break;
  }
}

PointerState SdlInput::Poll() {
  // Presses and releases alternate, so taking one a frame gives every one its frame.
  PointerState out = state_;
  if (!edges_.empty()) {
    out = edges_.front();
    edges_.pop_front();
  }
  // Counts fingers at poll time; a queued press whose finger has already lifted still reports 1.
  out.touches = out.down ? std::max(1, static_cast<int>(fingers_.size())) : 0;
  return out;
}

}  // namespace eng
