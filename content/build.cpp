/*
 * Gives new nodes their local pose and mesh, turns nodes towards a point and ties buttons to
 * behaviours. MakeShape is MakeNode followed by AddShape, so a shape is an ordinary node with one
 * renderer.
 */
#include "content/build.h"

#include <cmath>

#include "platform/ui/ui.h"

namespace content {

eng::Node& MakeNode(eng::World& world, std::string name, eng::Node* parent, const Pose& pose) {
  eng::Node& n = world.CreateNode(std::move(name), parent);
  n.SetLocalPosition(pose.position);
  n.SetLocalEulerAngles(pose.euler);
  n.SetLocalScale(pose.scale);
  return n;
}

eng::MeshRenderer& AddShape(eng::Node& node, const eng::MeshPtr& mesh, eng::Color color) {
  auto& r = node.AddComponent<eng::MeshRenderer>();
  r.mesh = mesh;
  r.color = color;
  return r;
}

eng::Node& MakeShape(eng::World& world, std::string name, eng::Node* parent, const eng::MeshPtr& mesh, eng::Color color,
                     const Pose& pose) {
  eng::Node& n = MakeNode(world, std::move(name), parent, pose);
  AddShape(n, mesh, color);
  return n;
}

// The target must not be at the node's own position, as a zero vector has no direction to
// normalize. Positive pitch looks down: a direction of (0.71, -0.71, 0) gives yaw 90 and pitch 45.
void LookAt(eng::Node& node, eng::Vec3 target) {
  eng::Vec3 d = glm::normalize(target - node.position());
  float yaw = glm::degrees(std::atan2(d.x, d.z));
  float pitch = glm::degrees(std::asin(-d.y));
  node.SetEulerAngles({pitch, yaw, 0});
}

// Replaces any handler the button had. The name is not checked here; it is first used at the
// click.
void BindClick(eng::Button& button, eng::Behaviour& target, std::string method) {
  eng::Ref<eng::Behaviour> ref(&target);
  button.onClick = [ref, method = std::move(method)] {
    if (ref) ref->CallMethod(method);
  };
}

void BindClick(eng::Button& button, eng::Behaviour& target, std::string method, eng::Arg arg) {
  eng::Ref<eng::Behaviour> ref(&target);
  button.onClick = [ref, method = std::move(method), arg = std::move(arg)] {
    if (ref) ref->CallMethod(method, arg);
  };
}

}  // namespace content
