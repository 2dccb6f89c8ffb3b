// Each new hint text pops once: its panel grows to kLargest and settles back, so the eye
// goes to the new step. The panel is laid out so that at kLargest it is still whole on
// every screen shape.
// Does NOT: change the text, its size (TextFit does that) or when the hint shows.
#pragma once

#include <string>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/ui/ui.h"

class HintPop : public eng::Behaviour {
  ENG_BEHAVIOUR(HintPop)
 public:
  eng::Ref<eng::Text> label;  // the hint; the node this behaviour is on (its panel) pops

  static constexpr float kLargest = 1.06f;  // scale at the top of the pop
  static constexpr float kSeconds = 0.45f;

  void LateUpdate() override;

 private:
  std::string shown_;
  float left_ = 0;
};
