// GPU skinning for the GL backend: the skinned variant of a vertex shader, the joint
// attributes of a mesh's vertex array, and the joint matrices of one draw. A skinned
// vertex moves by its four weighted joints before the shader's own transform, so the
// rest of the pipeline (lighting, shadows) is the same for rigid and skinned meshes.
// Does NOT: pose joints (platform/animation) or choose what is drawn.
#pragma once

#include <epoxy/gl.h>

#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/mesh.h"
#include "platform/core/math.h"

namespace eng {

class MeshRenderer;

namespace gl_skinning {

// Joints one draw can use: 32 matrices are 128 of the 256 uniform vectors that every
// GL ES 3 vertex shader has.
inline constexpr int kMaxJoints = 32;
inline constexpr GLuint kJointsAttribute = 6;
inline constexpr GLuint kWeightsAttribute = 7;

// The vertex shader with its aPos and aNormal skinned: the joint inputs, the uJoints
// uniform and two macros go in just before "void main". Empty when there is no main.
[[nodiscard]] std::string SkinnedVariant(std::string_view vertexSource);

// True when the renderer's mesh is drawn skinned: it has joints, weights and a skin
// within kMaxJoints.
[[nodiscard]] bool IsSkinned(const MeshRenderer& r);

// Adds the mesh's joint indices and weights to the bound vertex array (as floats at
// kJointsAttribute and kWeightsAttribute). Returns the two buffers, to delete with it.
struct Buffers {
  GLuint joints = 0, weights = 0;
};
[[nodiscard]] Buffers Upload(const Mesh& mesh);
void Delete(Buffers& b);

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

// Sets uJoints on the program in use.
void SetJoints(GLint location, const std::vector<Mat4>& matrices);

}  // namespace gl_skinning
}  // namespace eng
