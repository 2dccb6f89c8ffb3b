// Node: one object of the scene hierarchy.
//
// A node has a name, tag, layer, an own active flag and an active-in-hierarchy state,
// one parent, ordered children (it owns them), a local pose (position, rotation,
// scale) and world pose derived from its parents, and components (it owns them).
// Create nodes through World::CreateNode; destroy them through World::Destroy.
// Hold a node you do not own as Ref<Node>.
// Does NOT: remove a single component (destroy the node instead), or move to another
// world.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"

namespace eng {

class World;
class Behaviour;

enum class Space { World, Self };

class Node final : public Object {
 public:
  ~Node() override;

  // Identity.
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  void SetName(std::string name) { name_ = std::move(name); }
  [[nodiscard]] const std::string& tag() const noexcept { return tag_; }
  void SetTag(std::string tag) { tag_ = std::move(tag); }
  [[nodiscard]] bool CompareTag(std::string_view tag) const noexcept { return tag_ == tag; }
  [[nodiscard]] int layer() const noexcept { return layer_; }
  void SetLayer(int layer) { layer_ = layer; }
  // "/Root/Parent/Name": how errors name a node.
  [[nodiscard]] std::string path() const;
  [[nodiscard]] World& world() const noexcept { return *world_; }

  // Activity.
  [[nodiscard]] bool activeSelf() const noexcept { return activeSelf_; }
  [[nodiscard]] bool activeInHierarchy() const noexcept { return activeInHierarchy_; }
  void SetActive(bool active);

  // Hierarchy.
  [[nodiscard]] Node* parent() const noexcept { return parent_; }
  [[nodiscard]] size_t childCount() const noexcept { return children_.size(); }
  // Child i; throws SetupError naming this node when i is past the children.
  [[nodiscard]] Node& child(long long i) const;
  [[nodiscard]] Node* FindChild(std::string_view name) const;
  [[nodiscard]] int siblingIndex() const;
  // Re-parents this node (nullptr makes it a root), keeping its world pose unless
  // keepWorldPose is false. Appended as the last child.
  void SetParent(Node* parent, bool keepWorldPose = true);
  [[nodiscard]] bool IsDescendantOf(const Node& other) const;

  // Local pose.
  [[nodiscard]] Vec3 localPosition() const noexcept { return localPosition_; }
  void SetLocalPosition(Vec3 p);
  [[nodiscard]] Quat localRotation() const noexcept { return localRotation_; }
  void SetLocalRotation(Quat q);
  [[nodiscard]] Vec3 localEulerAngles() const { return EulerFromQuat(localRotation_); }
  void SetLocalEulerAngles(Vec3 e) { SetLocalRotation(QuatFromEuler(e)); }
  [[nodiscard]] Vec3 localScale() const noexcept { return localScale_; }
  void SetLocalScale(Vec3 s);

  // World pose.
  [[nodiscard]] Vec3 position() const;
  void SetPosition(Vec3 p);
  [[nodiscard]] Quat rotation() const;
  void SetRotation(Quat q);
  [[nodiscard]] Vec3 eulerAngles() const { return EulerFromQuat(rotation()); }
  void SetEulerAngles(Vec3 e) { SetRotation(QuatFromEuler(e)); }
  [[nodiscard]] Vec3 lossyScale() const;
  [[nodiscard]] Vec3 forward() const { return rotation() * kForward; }
  [[nodiscard]] Vec3 up() const { return rotation() * kUp; }
  [[nodiscard]] Vec3 right() const { return rotation() * kRight; }
  [[nodiscard]] const Mat4& localToWorld() const;
  [[nodiscard]] Vec3 TransformPoint(Vec3 local) const;
  [[nodiscard]] Vec3 InverseTransformPoint(Vec3 world) const;
  // Moves by d, along the world axes or this node's own axes.
  void Translate(Vec3 d, Space space = Space::Self);
  // Rotates by Euler angles (degrees), about the world axes or this node's own axes.
  void Rotate(Vec3 euler, Space space = Space::Self);

  // Components.
  template <class T, class... Args>
  T& AddComponent(Args&&... args) {
    auto c = std::make_unique<T>(std::forward<Args>(args)...);
    T& ref = *c;
    Attach(std::move(c));
    return ref;
  }
  template <class T>
  [[nodiscard]] T* GetComponent() const {
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) return t;
    return nullptr;
  }
  // The component, or a SetupError naming this node.
  template <class T>
  [[nodiscard]] T& RequireComponent() const {
    if (T* t = GetComponent<T>()) return *t;
    ThrowMissingComponent(typeid(T).name());
  }
  template <class T>
  [[nodiscard]] T* GetComponentInChildren(bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return nullptr;
    if (T* t = GetComponent<T>()) return t;
    for (auto& ch : children_)
      if (T* t = ch->GetComponentInChildren<T>(includeInactive)) return t;
    return nullptr;
  }
  template <class T>
  void GetComponentsInChildren(std::vector<T*>& out, bool includeInactive = false) const {
    if (!includeInactive && !activeInHierarchy_) return;
    for (auto& c : components_)
      if (auto* t = dynamic_cast<T*>(c.get())) out.push_back(t);
    for (auto& ch : children_) ch->GetComponentsInChildren<T>(out, includeInactive);
  }
  [[nodiscard]] const std::vector<std::unique_ptr<Component>>& components() const noexcept { return components_; }

  // Kept when a new scene loads (root nodes only; re-parenting a survivor clears it).
  [[nodiscard]] bool survivesLoad() const noexcept { return survivesLoad_; }

 private:
  friend class World;
  friend class Component;  // WatchPose
  Node(World& world, std::string name);
  void Attach(std::unique_ptr<Component> c);
  void UpdateActiveInHierarchy(bool parentActive);
  void MarkWorldDirty();
  void TellPoseWatchers();
  [[noreturn]] void ThrowMissingComponent(const char* type) const;

  World* world_;
  std::string name_;
  std::string tag_ = "Untagged";
  int layer_ = 0;
  bool activeSelf_ = true;
  bool activeInHierarchy_ = true;
  bool survivesLoad_ = false;
  bool destroying_ = false;
  bool poseWatched_ = false;  // a component hears of world pose changes
  uint32_t sceneOrder_ = 0;   // depth-first index, refreshed before creation steps
  Node* parent_ = nullptr;
  std::vector<std::unique_ptr<Node>> children_;
  std::vector<std::unique_ptr<Component>> components_;

  Vec3 localPosition_{0};
  Quat localRotation_{1, 0, 0, 0};
  Vec3 localScale_{1};
  mutable Mat4 localToWorld_{1};
  mutable bool worldDirty_ = true;
};

}  // namespace eng
