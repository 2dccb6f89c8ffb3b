// While the menu's panel shows, the UI under it is not drawn: the menu's shade lets the
// salon show through, and a button seen through it (the start button, once the customer
// sits) reads as one that could be pressed, which the shade does not let happen.
// Does NOT: hide anything of the 3D scene, or touch the covered canvas's nodes.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class MenuCover : public eng::Behaviour {
  ENG_BEHAVIOUR(MenuCover)
 public:
  eng::Ref<eng::Node> panel;      // the menu's panel; it covers while active
  eng::Ref<eng::Canvas> covered;  // the canvas under the menu

  // Before the frame is drawn, so a frame that shows the panel never shows what it covers.
  void LateUpdate() override;
};
