// A skinned mesh's pose as the CPU sees it: which renderers draw skinned, their joint
// matrices for one draw, and the bounds of the posed mesh (for culling). Shared by
// every backend; the vertices themselves are moved on the GPU (see gl_skinning.h).
// Does NOT: pose joints (platform/animation), upload or draw anything.
#pragma once

#include <vector>

#include "platform/assets/mesh.h"
#include "platform/core/math.h"

namespace eng {

class MeshRenderer;

namespace skin_pose {

// Joints one draw can use: 32 matrices are 128 of the 256 uniform vectors that every
// GL ES 3 vertex shader has.
inline constexpr int kMaxJoints = 32;

// True when the renderer's mesh is drawn skinned: it has joints, weights and a skin
// within kMaxJoints.
[[nodiscard]] bool IsSkinned(const MeshRenderer& r);

// The joint matrices of a draw, in the mesh node's space (so the draw's own model
// matrix still applies): inverse(mesh node) * joint * inverse bind. A joint that is gone
// holds its bind pose.
void JointMatrices(const MeshRenderer& r, std::vector<Mat4>& out);
// A box in the mesh's space; empty until it holds a point.
struct Bounds {
  Vec3 min{0}, max{0};
  bool empty = true;
  void Add(Vec3 p);
};
// Per joint index (up to kMaxJoints), the box of the rest positions it weighs on, grown
// by `grow` on every side (for blend shapes). A posed vertex is a weighted mean of its
// joints' moves of it, so it lies within the union of its joints' moved boxes.
[[nodiscard]] std::vector<Bounds> JointBounds(const Mesh& mesh, float grow);
// The box holding every joint's box moved by its matrix: the posed mesh's bounds.
[[nodiscard]] Bounds PosedBounds(const std::vector<Bounds>& joints, const std::vector<Mat4>& matrices);

}  // namespace skin_pose
}  // namespace eng
