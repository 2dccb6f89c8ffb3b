/*
 * A change of the enabled flag reaches the subclass hook once; the other calls go through node_,
 * so they need an attached component.
 */
#include "platform/core/component.h"

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/core/world.h"

namespace eng {

void Component::SetEnabled(bool enabled) {
  if (enabled_ == enabled) return;
  enabled_ = enabled;
  OnEnabledChanged();
}

void Component::WatchPose() { node_->poseWatched_ = true; }

Context& Component::ctx() const noexcept { return node_->world().context(); }

}  // namespace eng
