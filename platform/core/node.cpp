/*
 * Keeps the scene tree, its active states and its cached world matrices in step. Pose setters
 * store local values and mark the subtree dirty, and localToWorld() rebuilds matrices only when
 * read, parents first. Active state is instead pushed down the tree at once, with hooks run on the
 * way. Re-parenting touches both, so it relinks first, then fixes the pose, then the activity.
 */
#include "platform/core/node.h"

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/core/world.h"

namespace eng {

Node::Node(World& world, std::string name) : world_(&world), name_(std::move(name)) {}

Node::~Node() {
  // Children first, then components, so nothing sees a half-destroyed parent.
  children_.clear();
  components_.clear();
}

std::string Node::path() const {
  std::string p = "/" + name_;
  for (const Node* n = parent_; n; n = n->parent_) p = "/" + n->name_ + p;
  return p;
}

void Node::SetActive(bool active) {
  if (activeSelf_ == active) return;
  activeSelf_ = active;
  UpdateActiveInHierarchy(parent_ ? parent_->activeInHierarchy_ : true);
}

void Node::UpdateActiveInHierarchy(bool parentActive) {
  bool now = parentActive && activeSelf_;
  // A child switched off by itself stays inactive whatever its parent does, so the walk ends here
  // and its subtree gets no hooks.
  if (now == activeInHierarchy_) return;
  activeInHierarchy_ = now;
  // Copied to all components before the first hook runs, so a hook that asks a sibling component
  // sees the new state.
  for (auto& c : components_) c->nodeActive_ = now;
  for (size_t i = 0; i < components_.size(); ++i) {  // a hook may add components
    Component* c = components_[i].get();
    c->OnActiveInHierarchyChanged();
    if (auto* b = dynamic_cast<Behaviour*>(c)) {
      if (now) {
        world_->OnBehaviourEnabled(*b);
      } else {
        world_->OnActiveInHierarchyLost(*b);
      }
    }
  }
  for (auto& ch : children_) ch->UpdateActiveInHierarchy(now);
}

Node& Node::child(long long i) const {
  // The index is signed so that -1 is rejected here; cast to size_t first, it would become a huge
  // number in the message.
  if (i < 0 || static_cast<size_t>(i) >= children_.size()) {
    throw SetupError("child index " + std::to_string(i) + " is past the children of " + path() + " (it has " +
                     std::to_string(children_.size()) + ")");
  }
  return *children_[static_cast<size_t>(i)];
}

Node* Node::FindChild(std::string_view name) const {
  for (auto& c : children_)
    if (c->name_ == name) return c.get();
  return nullptr;
}

int Node::siblingIndex() const {
  const auto& list = parent_ ? parent_->children_ : world_->roots();
  for (size_t i = 0; i < list.size(); ++i)
    if (list[i].get() == this) return static_cast<int>(i);
  return -1;
}

// The walk starts at this node, so a node counts as its own descendant; SetParent relies on that
// to refuse a node as its own parent.
bool Node::IsDescendantOf(const Node& other) const {
  for (const Node* n = this; n; n = n->parent_)
    if (n == &other) return true;
  return false;
}

void Node::SetParent(Node* newParent, bool keepWorldPose) {
  if (newParent == parent_) return;
  if (newParent && newParent->IsDescendantOf(*this)) {
    throw SetupError("cannot make " + path() + " a child of its own descendant " + newParent->path());
  }
  // Read before relinking, because these getters follow the current parent chain.
  Vec3 worldPos = position();
  Quat worldRot = rotation();
  Vec3 worldScale = lossyScale();

  auto& from = parent_ ? parent_->children_ : world_->roots_;
  auto it = std::find_if(from.begin(), from.end(), [this](auto& p) { return p.get() == this; });
  // Ownership must move out before the erase, which would otherwise destroy this node.
  std::unique_ptr<Node> self = std::move(*it);
  from.erase(it);
  auto& to = newParent ? newParent->children_ : world_->roots_;
  to.push_back(std::move(self));
  parent_ = newParent;
  if (newParent) survivesLoad_ = false;

  if (keepWorldPose) {
    if (newParent) {
      Quat pr = newParent->rotation();
      Vec3 ps = newParent->lossyScale();
      localRotation_ = glm::normalize(glm::inverse(pr) * worldRot);
      localPosition_ = newParent->InverseTransformPoint(worldPos);
      // Divided per axis: world scale 6 under a parent scale of 2 gives 3. Where the parent's
      // scale is 0 the result is 0, not a division by zero.
      localScale_ = Vec3(ps.x != 0 ? worldScale.x / ps.x : 0, ps.y != 0 ? worldScale.y / ps.y : 0,
                         ps.z != 0 ? worldScale.z / ps.z : 0);
    } else {
      localPosition_ = worldPos;
      localRotation_ = worldRot;
      localScale_ = worldScale;
    }
  }
  MarkWorldDirty();
  UpdateActiveInHierarchy(newParent ? newParent->activeInHierarchy_ : true);
}

// Setters called twice with no localToWorld() between them give watchers one OnPoseChanged, as the
// second call finds the node already dirty.
void Node::MarkWorldDirty() {
  if (worldDirty_) return;  // invariant: a dirty node's subtree is dirty
  worldDirty_ = true;
  if (poseWatched_) TellPoseWatchers();
  for (auto& c : children_) c->MarkWorldDirty();
}

void Node::TellPoseWatchers() {
  for (auto& c : components_) c->OnPoseChanged();
}

void Node::SetLocalPosition(Vec3 p) {
  localPosition_ = p;
  MarkWorldDirty();
}
void Node::SetLocalRotation(Quat q) {
  localRotation_ = glm::normalize(q);
  MarkWorldDirty();
}
void Node::SetLocalScale(Vec3 s) {
  localScale_ = s;
  MarkWorldDirty();
}

const Mat4& Node::localToWorld() const {
  if (worldDirty_) {
    Mat4 local =
        glm::translate(Mat4(1), localPosition_) * glm::mat4_cast(localRotation_) * glm::scale(Mat4(1), localScale_);
    // Reading the parent's matrix cleans the parent before this node, so a clean node never sits
    // under a dirty one.
    localToWorld_ = parent_ ? parent_->localToWorld() * local : local;
    worldDirty_ = false;
  }
  return localToWorld_;
}

Vec3 Node::position() const {
  // A root answers without its matrix, so this read leaves the dirty flag set.
  if (!parent_) return localPosition_;
  return Vec3(localToWorld()[3]);
}

void Node::SetPosition(Vec3 p) { SetLocalPosition(parent_ ? parent_->InverseTransformPoint(p) : p); }

Quat Node::rotation() const {
  Quat q = localRotation_;
  for (const Node* n = parent_; n; n = n->parent_) q = n->localRotation_ * q;
  return q;
}

void Node::SetRotation(Quat q) { SetLocalRotation(parent_ ? glm::inverse(parent_->rotation()) * q : q); }

Vec3 Node::lossyScale() const {
  Vec3 s = localScale_;
  for (const Node* n = parent_; n; n = n->parent_) s *= n->localScale_;
  return s;
}

Vec3 Node::TransformPoint(Vec3 local) const { return Vec3(localToWorld() * Vec4(local, 1)); }

Vec3 Node::InverseTransformPoint(Vec3 world) const { return Vec3(glm::inverse(localToWorld()) * Vec4(world, 1)); }

void Node::Translate(Vec3 d, Space space) {
  // With a yaw of 90 degrees, (0, 0, 1) becomes (1, 0, 0); scale does not stretch the step.
  if (space == Space::Self) d = rotation() * d;
  SetPosition(position() + d);
}

void Node::Rotate(Vec3 euler, Space space) {
  Quat r = QuatFromEuler(euler);
  if (space == Space::Self) {
    // Multiplying on the right turns about the node's own axes; on the left, as below, about the
    // world's.
    SetLocalRotation(localRotation_ * r);
  } else {
    SetRotation(r * rotation());
  }
}

void Node::Attach(std::unique_ptr<Component> c) {
  // Set before OnAttached, since ctx() and WatchPose() reach through node_.
  c->node_ = this;
  c->nodeActive_ = activeInHierarchy_;
  Component* raw = c.get();
  components_.push_back(std::move(c));
  raw->OnAttached();
  if (auto* b = dynamic_cast<Behaviour*>(raw)) world_->OnBehaviourAttached(*b);
}

void Node::ThrowMissingComponent(const char* type) const {
  throw SetupError(std::string("node ") + path() + " has no component " + type);
}

}  // namespace eng
