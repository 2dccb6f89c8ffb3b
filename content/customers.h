// The six customers: model (from assets/customers, read through the engine's model
// library), animator with its motions, eyes, piercing points, dust, beard, blackheads and
// strip places. Their model nodes are children of one parent (women at positions 0 to
// 2); a scene fills in only the one it shows, so a start reads one customer's file, not
// six. The face's parts follow the head bone.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"

#include "platform/assets/gltf.h"

namespace eng {
class Context;
class ModelLibrary;
class Node;
class SkinnedMesh;
class World;
}  // namespace eng

namespace content {

struct CustomerParts {
  eng::Node* model = nullptr;
  eng::Node* pinPoints = nullptr;
  eng::Node* dust = nullptr;
  eng::Node* beard = nullptr;
  eng::Node* blackHeads = nullptr;
  eng::Node* strips = nullptr;
  eng::SkinnedMesh* eyes = nullptr;
};

// Point groups, in the order their index means: 0 seen after a left turn, 1 after a
// right turn, 3 the left eye, 4 the right eye, the others facing front.
enum class Group { RightEar = 0, LeftEar = 1, Nose = 2, LeftEye = 3, RightEye = 4, Lip = 5 };
inline constexpr int kGroups = 6;

// The resource path of a customer's model ("customers/customer3").
[[nodiscard]] std::string CustomerModelPath(int customer);
// A customer's model, read through the library the first time; an empty model (no rig,
// no spots) when its file cannot be read, the library having logged why.
[[nodiscard]] eng::ModelPtr CustomerModel(eng::ModelLibrary& library, eng::Context& context, int customer);
// Head-space places of a model's spot markers named prefix_0, prefix_1... ("Dust",
// "BlackHead", "Strip", "Beard"): on the skin, seated, as the model's script found them.
[[nodiscard]] std::vector<eng::Vec3> SpotMarkers(const eng::Model& customer, const std::string& prefix);
// Head-space positions (relative to the head centre, model axes) of a group's points.
[[nodiscard]] std::vector<eng::Vec3> GroupPoints(const eng::Model& customer, int group);
// Where a head-space position is once the customer sits (yaw 180).
[[nodiscard]] eng::Vec3 SeatedWorld(eng::Vec3 headSpace);
// Where the head centre is (world) when the photo is taken: stood up from the chair,
// over the feet, and the staging's step forward.
[[nodiscard]] eng::Vec3 PhotoHead();
// The mean of a group's points, head space.
[[nodiscard]] eng::Vec3 GroupCentre(const eng::Model& customer, int group);

// The six customers' model nodes under parent, in roster order, at the start pose:
// inactive and empty until BuildCustomer fills one in.
std::vector<eng::Node*> BuildCustomerNodes(eng::World& world, eng::Node& parent);
// Customer i's rig, animator, eyes, points and spots, built from its model into its
// model node.
CustomerParts BuildCustomer(eng::World& world, eng::Node& model, int i, const eng::ModelPtr& file);

}  // namespace content
