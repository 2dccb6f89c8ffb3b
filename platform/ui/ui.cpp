/*
 * Turns each frame's pointer input into button clicks and drag callbacks. A press picks a button
 * or else a drag handler, which UiEvents remembers across frames. Later frames drive the drag, and
 * the release ends it or clicks the held button.
 */
#include "platform/ui/ui.h"

#include <vector>

#include "platform/core/context.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace eng {

// At x 300, a width of 100 scaled by 2 spans 200 to 400.
Vec2 RectTransform::min() const {
  Vec3 p = node().position();
  Vec3 s = node().lossyScale();
  return Vec2(p.x - size.x * s.x * 0.5f, p.y - size.y * s.y * 0.5f);
}
Vec2 RectTransform::max() const {
  Vec3 p = node().position();
  Vec3 s = node().lossyScale();
  return Vec2(p.x + size.x * s.x * 0.5f, p.y + size.y * s.y * 0.5f);
}
void Canvas::OnAttached() { ctx().registry<Canvas>().Add(this); }

bool RectTransform::Contains(Vec2 q) const {
  Vec2 a = min(), b = max();
  return q.x >= a.x && q.x <= b.x && q.y >= a.y && q.y <= b.y;
}

void Button::Click() {
  if (!interactable || !onClick || !isActiveAndEnabled()) return;
  node().world().Guard(nullptr, "Button.onClick", onClick);
}

namespace {
template <class T>
T* TopmostAt(World& world, Vec2 at) {
  std::vector<T*> all;
  for (auto& r : world.roots()) r->GetComponentsInChildren<T>(all, false);
  // Walking backwards makes the latest component win; inactive ones and those without a
  // RectTransform let the pointer through.
  for (auto it = all.rbegin(); it != all.rend(); ++it) {
    T* c = *it;
    if (!c->isActiveAndEnabled()) continue;
    auto* rect = c->node().template GetComponent<RectTransform>();
    if (rect && rect->Contains(at)) return c;
  }
  return nullptr;
}
}  // namespace

bool UiEvents::Dispatch(World& world, const Input& input) {
  bool consumed = false;
  if (input.pressed()) {
    // A topmost button that is not interactable hides buttons under it, yet the press can still
    // reach a drag handler.
    if (Button* b = TopmostAt<Button>(world, input.position()); b && b->interactable) {
      pressedButton_ = b;
      consumed = true;
    } else if (DragHandler* d = TopmostAt<DragHandler>(world, input.position())) {
      dragTarget_ = d;
      dragStarted_ = false;
      consumed = true;
    }
  }
  if (DragHandler* d = dragTarget_.get()) {
    if (input.held() && !input.pressed()) {
      // The drag begins only once the pointer moves after the press frame; onDrag then runs each
      // held frame, moved or not.
      if (!dragStarted_ && input.position() != input.previousPosition()) {
        dragStarted_ = true;
        if (d->onBeginDrag) world.Guard(nullptr, "DragHandler.onBeginDrag", d->onBeginDrag);
      }
      if (dragStarted_ && d->onDrag) world.Guard(nullptr, "DragHandler.onDrag", d->onDrag);
    }
    if (input.released()) {
      if (dragStarted_ && d->onEndDrag) world.Guard(nullptr, "DragHandler.onEndDrag", d->onEndDrag);
      dragTarget_.reset();
    }
  }
  if (input.released()) {
    if (Button* b = pressedButton_.get()) {
      auto* rect = b->node().GetComponent<RectTransform>();
      // Click tests interactable and the active state again, so a button disabled while held does
      // not fire.
      if (rect && rect->Contains(input.position())) b->Click();
    }
    pressedButton_.reset();
  }
  return consumed;
}

}  // namespace eng
