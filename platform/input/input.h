// Pointer input: the primary button's held / pressed-this-frame / released-this-frame
// state, the pointer position in pixels (origin bottom left, y up) and the touch count.
//
// A source (SDL events, or a ScriptedInput that tests and the autoplay drive frame by
// frame) produces a raw state; Input::BeginFrame snapshots it once per frame and
// derives the edges, so every reader in a frame sees the same values.
// Does NOT: hit-test colliders or UI (the Engine and platform/ui do).
#pragma once

#include <deque>
#include <functional>
#include <memory>

#include "platform/core/math.h"

namespace eng {

struct PointerState {
  Vec2 position{0};  // pixels, origin bottom left
  bool down = false;
  int touches = 0;  // fingers on the screen; 1 while a mouse button is down
};

class InputSource {
 public:
  virtual ~InputSource() = default;
  // The raw state for the frame about to run.
  virtual PointerState Poll() = 0;
};

// Frames of input queued by tests and the autoplay; holds the last state when empty.
class ScriptedInput final : public InputSource {
 public:
  PointerState Poll() override;
  void Push(PointerState s) { queue_.push_back(s); }
  // Sets the state for the next frame (replacing anything queued).
  void Set(PointerState s) {
    queue_.clear();
    queue_.push_back(s);
  }
  void Press(Vec2 at) { Push({at, true, 1}); }
  void Hold(Vec2 at) { Push({at, true, 1}); }
  void Release(Vec2 at) { Push({at, false, 0}); }
  void Move(Vec2 at) { Push({at, false, 0}); }
  [[nodiscard]] size_t queued() const { return queue_.size(); }
  [[nodiscard]] const PointerState& last() const { return last_; }

 private:
  std::deque<PointerState> queue_;
  PointerState last_;
};

// One engine's pointer (Context::input()).
class Input {
 public:
  Input() = default;
  Input(const Input&) = delete;
  Input& operator=(const Input&) = delete;

  void SetSource(InputSource* source) { source_ = source; }
  [[nodiscard]] InputSource* source() const { return source_; }
  // Called in every BeginFrame with the source's state for that frame; null for none.
  void SetTap(std::function<void(const PointerState&)> tap) { tap_ = std::move(tap); }
  void BeginFrame();
  // Something in front of the game (a full-screen ad) takes this frame's pointer: the
  // game sees no finger down (and a release if it saw one down last frame).
  void SetCaptured(bool captured);
  [[nodiscard]] bool captured() const { return captured_; }

  // What the game sees.
  [[nodiscard]] bool held() const { return seen_.down; }
  [[nodiscard]] bool pressed() const { return seen_.down && !seenBefore_.down; }
  [[nodiscard]] bool released() const { return !seen_.down && seenBefore_.down; }
  [[nodiscard]] Vec2 position() const { return now_.position; }
  [[nodiscard]] Vec2 previousPosition() const { return before_.position; }
  [[nodiscard]] int touchCount() const { return seen_.touches; }
  // The finger itself, captured or not: for whatever captures it.
  [[nodiscard]] bool rawHeld() const { return now_.down; }
  [[nodiscard]] bool rawPressed() const { return now_.down && !before_.down; }
  [[nodiscard]] bool rawReleased() const { return !now_.down && before_.down; }

  // Unity-style short forms, for button 0 only (the primary button or first touch).
  [[nodiscard]] bool GetMouseButton(int button) const { return button == 0 && held(); }
  [[nodiscard]] bool GetMouseButtonDown(int button) const { return button == 0 && pressed(); }
  [[nodiscard]] bool GetMouseButtonUp(int button) const { return button == 0 && released(); }
  // Pointer position in pixels with z = 0.
  [[nodiscard]] Vec3 mousePosition() const { return Vec3(position(), 0); }

 private:
  InputSource* source_ = nullptr;
  std::function<void(const PointerState&)> tap_;
  PointerState now_, before_;       // the source's
  PointerState seen_, seenBefore_;  // the game's
  bool captured_ = false;
};

}  // namespace eng
