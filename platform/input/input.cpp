/*
 * Keeps raw and game-visible pointer snapshots, current and previous, one step apart.
 */
#include "platform/input/input.h"

namespace eng {

PointerState ScriptedInput::Poll() {
  if (!queue_.empty()) {
    last_ = queue_.front();
    queue_.pop_front();
  }
  return last_;
}

void Input::BeginFrame() {
  before_ = now_;
  if (source_) now_ = source_->Poll();
  if (tap_) tap_(now_);
  seenBefore_ = seen_;
  seen_ = now_;
  captured_ = false;
}

// Belongs after BeginFrame, which resets seen_; seenBefore_ stays untouched, yielding the release.
void Input::SetCaptured(bool captured) {
  captured_ = captured;
  seen_ = captured ? PointerState{now_.position, false, 0} : now_;
}

}  // namespace eng
