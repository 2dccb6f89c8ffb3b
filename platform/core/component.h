// Component: anything attached to a node (behaviours, colliders, renderers, UI, audio).
// ctx() is how a component reaches the modules of its engine (see context.h).
// Does NOT: run frame callbacks (Behaviour does), or outlive its node.
#pragma once

#include "platform/core/object.h"

namespace eng {

class Context;
class Node;

class Component : public Object {
 public:
  ~Component() override = default;

  [[nodiscard]] Node& node() const noexcept { return *node_; }
  // The engine of this component's node: every module (input, tweens, physics, ...).
  [[nodiscard]] Context& ctx() const noexcept;
  [[nodiscard]] bool enabled() const noexcept { return enabled_; }
  void SetEnabled(bool enabled);
  // Enabled and its node active in the hierarchy (a copy of the node's state, so the
  // per-frame walks need not touch the node).
  [[nodiscard]] bool isActiveAndEnabled() const noexcept { return enabled_ && nodeActive_; }

 protected:
  Component() = default;
  // Hooks for engine components that keep outside state (physics bodies, sources).
  virtual void OnEnabledChanged() {}
  virtual void OnActiveInHierarchyChanged() {}
  virtual void OnAttached() {}
  virtual void OnDetaching() {}
  // Asks the node to call OnPoseChanged when its world pose (position, rotation or
  // scale, its own or an ancestor's) changes after it was last computed: a watcher
  // that reads the pose through localToWorld() hears of the next change.
  void WatchPose();
  virtual void OnPoseChanged() {}

 private:
  friend class Node;
  friend class World;
  Node* node_ = nullptr;  // set by Node::AddComponent; the node owns this component
  bool enabled_ = true;
  bool nodeActive_ = false;  // node_->activeInHierarchy(), kept by the node
};

}  // namespace eng
