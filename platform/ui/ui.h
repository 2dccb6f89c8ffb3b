// UI: canvases, rectangles, text, images, raw images, buttons and drag handlers.
//
// UI nodes live under a canvas; in screen-space overlay mode a UI node's world
// position is its centre in screen pixels (origin bottom left) and its RectTransform
// gives its size in pixels, scaled by the node's scale.
// The UiEvents system hit-tests the pointer against active buttons and drag handlers,
// topmost (latest in scene order) first, and calls them between frames' input and
// per-frame callbacks.
// Does NOT: lay out children automatically, or wrap text.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/assets/image.h"
#include "platform/core/behaviour.h"
#include "platform/core/component.h"
#include "platform/core/math.h"

namespace eng {

class World;
class Input;

class Canvas final : public Component {
 public:
  enum class RenderMode { ScreenSpaceOverlay, ScreenSpaceCamera, WorldSpace };
  RenderMode renderMode = RenderMode::ScreenSpaceOverlay;
  int sortingOrder = 0;

 protected:
  void OnAttached() override;
};

class RectTransform final : public Component {
 public:
  Vec2 size{100, 100};  // pixels
  // The screen rectangle: centre at the node's world x, y; size times the world scale.
  [[nodiscard]] Vec2 min() const;
  [[nodiscard]] Vec2 max() const;
  [[nodiscard]] bool Contains(Vec2 screenPoint) const;
};

class Text final : public Component {
 public:
  std::string text;
  Color color{0.1f, 0.1f, 0.1f, 1};
  int fontSize = 32;
};

class UiImage final : public Component {
 public:
  std::shared_ptr<Sprite> sprite;
  Color color;
  float cornerRadius = 0;  // pixels, scaled with the node; 0: square corners
  float shadow = 0;        // pixels of soft drop shadow under it; 0: none
};

class RawImage final : public Component {
 public:
  std::shared_ptr<Image> texture;
  Color color;
  float cornerRadius = 0;  // pixels, scaled with the node
};

class Button final : public Component {
 public:
  bool interactable = true;
  // Bound to a method of a behaviour in the scene (the engine guards the call).
  std::function<void()> onClick;
  // Presses the button as a click would (the autoplay and tests go through input).
  void Click();
};

// Begin-drag, drag and end-drag events of a UI element, bound to methods.
class DragHandler final : public Component {
 public:
  std::function<void()> onBeginDrag, onDrag, onEndDrag;
};

// Dispatches UI pointer events once per frame. Returns true when the pointer press of
// this frame landed on UI (so world colliders do not also receive it).
class UiEvents {
 public:
  bool Dispatch(World& world, const Input& input);
  [[nodiscard]] bool dragging() const { return static_cast<bool>(dragTarget_); }

 private:
  Ref<Button> pressedButton_;
  Ref<DragHandler> dragTarget_;
  bool dragStarted_ = false;
};

}  // namespace eng
