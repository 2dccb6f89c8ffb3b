/*
 * Pin records a node's reference position and size, and Apply computes its placement from those
 * records rather than the current position, so repeated calls do not add up. applied_ keeps the
 * screen last used, and both callbacks call Apply only when it differs. Inherited stops nested
 * anchors from shifting a node twice.
 */
#include "platform/ui/screen_anchor.h"

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/ui/ui.h"

namespace eng {

ScreenAnchor& ScreenAnchor::Pin(Node& node, Edge edge) {
  auto& anchor = node.AddComponent<ScreenAnchor>();
  anchor.edge_ = edge;
  anchor.reference_ = node.localPosition();
  if (auto* rect = node.GetComponent<RectTransform>()) anchor.referenceSize_ = rect->size;
  anchor.Apply();
  return anchor;
}

// On a screen 2340 high against the 1920 reference, with safeTop 100, Top gives 420 - 100 = 320
// and Middle 210.
float ScreenAnchor::Shift(Edge edge, const Screen& screen) {
  const float taller = static_cast<float>(screen.height - Screen{}.height);
  switch (edge) {
    case Edge::Bottom: return static_cast<float>(screen.safeBottom);
    case Edge::Top: return taller - static_cast<float>(screen.safeTop);
    case Edge::Middle:
    case Edge::Stretch: return taller * 0.5f;
  }
  return 0;
}

float ScreenAnchor::Inherited(const Node& node, const Screen& screen) {
  // Starts at the parent, so the node's own anchor is not counted; the nearest anchor's Shift is
  // already its whole offset.
  for (Node* up = node.parent(); up; up = up->parent())
    if (auto* a = up->GetComponent<ScreenAnchor>()) return Shift(a->edge_, screen);
  return 0;
}

void ScreenAnchor::Place(Node& node, Vec3 reference) {
  node.SetPosition(reference + Vec3(0, Inherited(node, node.world().context().screen()), 0));
}

void ScreenAnchor::LateUpdate() {
  if (!(applied_ == ctx().screen())) Apply();
}

void ScreenAnchor::OnActiveInHierarchyChanged() {
  if (node().activeInHierarchy() && !(applied_ == ctx().screen())) Apply();
}

void ScreenAnchor::Apply() {
  const Screen& screen = ctx().screen();
  applied_ = screen;
  // The nearest pinned ancestor has moved this node already by its own shift.
  node().SetLocalPosition(reference_ + Vec3(0, Shift(edge_, screen) - Inherited(node(), screen), 0));
  if (edge_ == Edge::Stretch) {
    if (auto* rect = node().GetComponent<RectTransform>())
      rect->size = Vec2(referenceSize_.x, referenceSize_.y + static_cast<float>(screen.height - Screen{}.height));
  }
}

}  // namespace eng
