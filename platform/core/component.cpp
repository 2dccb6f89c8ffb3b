#include "platform/core/component.h"

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

namespace eng {

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  OnEnabledChanged();
}


}  // namespace eng
