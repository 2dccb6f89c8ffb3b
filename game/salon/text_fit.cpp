/*
 * Remembers the last fitted text, so the renderer measures again only after the text changes.
 */
#include "game/salon/text_fit.h"

#include "platform/core/context.h"
#include "platform/render/renderer.h"
#include "platform/ui/ui.h"

void TextFit::LateUpdate() {
  eng::Text& text = eng::Need(label, "label");
  // hasFitted_ forces the first fit; later, a new width or margin alone does not cause another.
  if (hasFitted_ && text.text == fitted_) return;
  text.fontSize = SizeThatFits(text);
  fitted_ = text.text;
  hasFitted_ = true;
}

int TextFit::SizeThatFits(const eng::Text& text) const {
  const auto& rect = text.node().RequireComponent<eng::RectTransform>();
  const float room = rect.size.x - 2 * margin;
  eng::Renderer& renderer = ctx().renderer();
  // From 48 down to 28 this measures 48, 46 and so on to 30; 28 is returned unmeasured.
  for (int size = preferredSize; size > smallestSize; size -= 2)
    if (renderer.MeasureText(text.text, size).x <= room) return size;
  return smallestSize;
}
