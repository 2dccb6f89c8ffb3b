#include "game/salon/hint_pop.h"

#include <algorithm>
#include <cmath>

#include "platform/core/world.h"

void HintPop::LateUpdate() {
  const eng::Text* text = label.get();
  if (!text) return;
  if (text->text != shown_) {
    shown_ = text->text;
    left_ = kSeconds;
  }
  if (left_ <= 0) return;
  left_ = std::max(0.0f, left_ - ctx().world().deltaTime());
  // Up and back down along half a sine: no jump at either end.
  const float t = 1 - left_ / kSeconds;
  node().SetLocalScale(eng::Vec3(1 + (kLargest - 1) * std::sin(glm::pi<float>() * t)));
}
