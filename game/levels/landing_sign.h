// The near sign of a sorting item: while the item is carried where a release would snap
// it into its slot, the slot's outline lights up; anywhere else it is the faint outline
// again. A player sees before letting go where the item will land, or that it will not.
// Only while the finger holds the item: flying home after a refused release it may pass
// over its slot.
// Does NOT: move the item or change when it is taken; it only asks the release's test.
#pragma once

#include <vector>

#include "platform/assets/image.h"
#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class DragObjectWithTouch;

class LandingSign : public eng::Behaviour {
  ENG_BEHAVIOUR(LandingSign)
 public:
  // Scene data: the outline's node (its drawn parts are lit), a glow around it shown only
  // while lit (the carried item, drawn over its outline, hides most of the outline), and
  // the colour the outline's parts lean to lit.
  eng::Ref<eng::Node> outline;
  eng::Ref<eng::Node> glow;
  eng::Color litColor{1, 0.96f, 0.7f, 0.85f};

  void Start() override;
  void LateUpdate() override;
  void OnPointerHeld() override { held_ = true; }
  void OnPointerUp() override { held_ = false; }

  // Whether the outline is lit now.
  [[nodiscard]] bool lit() const { return lit_; }

 private:
  void Light(bool on);
  [[nodiscard]] eng::Color LitFrom(eng::Color faint) const;

  eng::Ref<DragObjectWithTouch> item_;
  std::vector<eng::Color> faint_;  // the outline parts' own colours, in GetComponentsInChildren order
  bool held_ = false;
  bool lit_ = false;
};
