#include "platform/input/input.h"

#include <cstdio>
#include <cstdlib>

namespace eng {
namespace {
Input* gInput = nullptr;
}

PointerState ScriptedInput::Poll() {
  if (!queue_.empty()) {
    last_ = queue_.front();
    queue_.pop_front();
  }
  return last_;
}

Input::Input() { gInput = this; }
Input::~Input() {
  if (gInput == this) gInput = nullptr;
}

Input& Input::Current() {
  if (!gInput) {
    std::fputs("eng::Input::Current() called with no input system\n", stderr);
    std::abort();
  }
  return *gInput;
}

void Input::BeginFrame() {
  before_ = now_;
  if (source_) now_ = source_->Poll();
  seenBefore_ = seen_;
  seen_ = now_;
  captured_ = false;
}

void Input::SetCaptured(bool captured) {
  captured_ = captured;
  seen_ = captured ? PointerState{now_.position, false, 0} : now_;
}

}  // namespace eng
