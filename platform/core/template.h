// Template: a factory that builds a node subtree (the engine's prefab).
// Templates are registered by resource path ("ReferenceTransforms/3") or held in a
// behaviour's field. Instantiating an empty template is a SetupError.
// Does NOT: copy a live subtree: each instance runs the builder again.
#pragma once

#include <functional>
#include <string>

namespace eng {

class Node;
class World;

class Template {
 public:
  using Builder = std::function<Node&(World&, Node* parent)>;
  Template() = default;
  Template(std::string name, Builder builder) : name_(std::move(name)), builder_(std::move(builder)) {}

  [[nodiscard]] explicit operator bool() const noexcept { return static_cast<bool>(builder_); }
  [[nodiscard]] const std::string& name() const noexcept { return name_; }
  // Builds a new copy under parent (a root when parent is null) and returns its root.
  Node& Instantiate(World& world, Node* parent = nullptr) const;

 private:
  std::string name_;
  Builder builder_;
};

}  // namespace eng
