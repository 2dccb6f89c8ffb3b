// The six customers: model, animator, eyes, piercing points, dust, beard, blackheads
// and strip places, all children of one parent (women at positions 0 to 2).
#pragma once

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

// Head-space positions (relative to the head centre, model axes) of a group's points.
[[nodiscard]] std::vector<eng::Vec3> GroupPoints(int customer, int group);
// Where a head-space position is once the customer sits (yaw 180).
[[nodiscard]] eng::Vec3 SeatedWorld(eng::Vec3 headSpace);
// The mean of a group's points, head space.
[[nodiscard]] eng::Vec3 GroupCentre(int customer, int group);

std::vector<CustomerParts> BuildCustomers(eng::World& world, eng::Node& parent);

}  // namespace content
