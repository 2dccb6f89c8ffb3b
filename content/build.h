// Small helpers the scene builders share: nodes with a pose, visible shapes, and
// buttons that call a behaviour's method by name.
#pragma once

#include <string>
#include <string_view>

#include "platform/assets/image.h"
#include "platform/assets/mesh.h"
#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/render/drawables.h"

namespace eng {
class Button;
}

namespace content {

struct Pose {
  eng::Vec3 position{0};
  eng::Vec3 euler{0};
  eng::Vec3 scale{1};
};

// A node at a local pose under parent (a root when parent is null).
eng::Node& MakeNode(eng::World& world, std::string name, eng::Node* parent, const Pose& pose = {});
// A node showing mesh in colour, at a local pose.
eng::Node& MakeShape(eng::World& world, std::string name, eng::Node* parent, const eng::MeshPtr& mesh, eng::Color color,
                     const Pose& pose = {});
// Adds a renderer of mesh in colour to an existing node.
eng::MeshRenderer& AddShape(eng::Node& node, const eng::MeshPtr& mesh, eng::Color color);
// Turns node so its +z axis looks at target (world space), with no roll.
void LookAt(eng::Node& node, eng::Vec3 target);
// Clicking the button calls method by name on target, for as long as target lives.
void BindClick(eng::Button& button, eng::Behaviour& target, std::string method);
// The same, passing arg (the menu's buttons pass their identifiers).
void BindClick(eng::Button& button, eng::Behaviour& target, std::string method, eng::Arg arg);

}  // namespace content
