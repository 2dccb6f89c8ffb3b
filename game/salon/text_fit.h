// Keeps a label on one line inside its rectangle: each time its text changes, the label
// takes the largest font size from its preferred one down to its smallest at which the
// renderer's measure of the text fits the rectangle's width less a margin.
// Does NOT: wrap or cut the text (the text stays exactly as set), or fit the height.
#pragma once

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

namespace eng {
class Text;
}

class TextFit : public eng::Behaviour {
  ENG_BEHAVIOUR(TextFit)
 public:
  eng::Ref<eng::Text> label;  // its node's RectTransform gives the width
  int preferredSize = 48;     // pixels
  int smallestSize = 28;      // pixels; a text too long even at this size keeps it
  float margin = 24;          // pixels kept clear at each end

  // After the frame's updates have set the text, before the frame is drawn.
  void LateUpdate() override;

 private:
  [[nodiscard]] int SizeThatFits(const eng::Text& text) const;
  std::string fitted_;
  bool hasFitted_ = false;
};
