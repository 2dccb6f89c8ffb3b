// The six customers: model (from assets/customers), animator with its motions, eyes,
// piercing points, dust, beard, blackheads and strip places, all children of one parent
// (women at positions 0 to 2). The face's parts follow the head bone.
#pragma once

#include <string>
#include <vector>

#include "platform/core/math.h"

namespace eng {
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
// Head-space places of a model's spot markers named prefix_0, prefix_1... ("Dust",
// "BlackHead", "Strip", "Beard"): on the skin, seated, as the model's script found them.
[[nodiscard]] std::vector<eng::Vec3> SpotMarkers(int customer, const std::string& prefix);
// Head-space positions (relative to the head centre, model axes) of a group's points.
[[nodiscard]] std::vector<eng::Vec3> GroupPoints(int customer, int group);
// Where a head-space position is once the customer sits (yaw 180).
[[nodiscard]] eng::Vec3 SeatedWorld(eng::Vec3 headSpace);
// Where the head centre is (world) when the photo is taken: stood up from the chair,
// over the feet, and the staging's step forward.
[[nodiscard]] eng::Vec3 PhotoHead();
// The mean of a group's points, head space.
[[nodiscard]] eng::Vec3 GroupCentre(int customer, int group);

std::vector<CustomerParts> BuildCustomers(eng::World& world, eng::Node& parent);

}  // namespace content
