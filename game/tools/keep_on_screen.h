// Keeps what the finger drags inside the visible frame of the main camera, at its own
// depth, so a tool or a piece cannot be pulled out of sight and lost. Late in the frame,
// after the drag, the tweens and the tools' box clamp.
// Does NOT: act on a tool the finger is not dragging (one tweening from the tray comes
// from out of view), or change depth.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class ToolsController;

class KeepOnScreen : public eng::Behaviour {
  ENG_BEHAVIOUR(KeepOnScreen)
 public:
  static constexpr int kExecutionOrder = 900;
  // Set on a tool: it is kept in view while this controller drags it. Empty on a piece of
  // jewellery: it is kept in view while it hangs from nothing (held, or turning back).
  eng::Ref<ToolsController> controller;
  float margin = 20;  // pointer pixels inside the screen's edge

  void LateUpdate() override;
  // Whether the finger moves this node now.
  [[nodiscard]] bool Dragged() const;
};
