/*
 * Builds the joint matrices of a skinned draw and boxes round the posed mesh. JointBounds reads
 * only the rest mesh, while JointMatrices follows the nodes as they stand at the call; PosedBounds
 * then pairs the two results by joint index.
 */
#include "platform/render/skin_pose.h"

#include <algorithm>

#include "platform/core/node.h"
#include "platform/render/drawables.h"

namespace eng::skin_pose {

bool IsSkinned(const MeshRenderer& r) {
  return r.skin && r.mesh && !r.mesh->joints.empty() && r.mesh->weights.size() == r.mesh->joints.size() &&
         !r.skin->joints.empty() && static_cast<int>(r.skin->joints.size()) <= kMaxJoints;
}

void JointMatrices(const MeshRenderer& r, std::vector<Mat4>& out) {
  // Identity goes in first, so a slot whose joint is gone or has no inverse bind leaves its
  // vertices at rest.
  out.assign(kMaxJoints, Mat4(1));
  if (!r.skin) return;
  const Mat4 toMesh = glm::inverse(r.node().localToWorld());
  const SkinJoints& skin = *r.skin;
  for (size_t k = 0; k < skin.joints.size() && k < out.size(); ++k) {
    const Node* joint = skin.joints[k].get();
    if (!joint || k >= skin.inverseBind.size()) continue;
    out[k] = toMesh * joint->localToWorld() * skin.inverseBind[k];
  }
}

void Bounds::Add(Vec3 p) {
  if (empty) {
    min = max = p;
    empty = false;
    return;
  }
  min = glm::min(min, p);
  max = glm::max(max, p);
}

std::vector<Bounds> JointBounds(const Mesh& mesh, float grow) {
  if (mesh.joints.empty() || mesh.weights.size() != mesh.joints.size() || mesh.positions.size() != mesh.joints.size())
    return {};
  std::vector<Bounds> out(kMaxJoints);
  for (size_t v = 0; v < mesh.positions.size(); ++v)
    for (int k = 0; k < 4; ++k)
      if (mesh.weights[v][k] > 0) out[std::min<int>(mesh.joints[v][k], kMaxJoints - 1)].Add(mesh.positions[v]);
  for (Bounds& b : out) {
    if (b.empty) continue;
    b.min -= Vec3(grow);
    b.max += Vec3(grow);
  }
  return out;
}

Bounds PosedBounds(const std::vector<Bounds>& joints, const std::vector<Mat4>& matrices) {
  Bounds out;
  for (size_t k = 0; k < joints.size() && k < matrices.size(); ++k) {
    const Bounds& b = joints[k];
    if (b.empty) continue;
    // A rotation can make any corner the extreme one, so all eight are moved. The bits of c pick
    // the sides: 5 (binary 101) takes max x, min y, max z.
    for (int c = 0; c < 8; ++c) {
      const Vec3 corner((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z);
      out.Add(Vec3(matrices[k] * Vec4(corner, 1)));
    }
  }
  return out;
}

}  // namespace eng::skin_pose
