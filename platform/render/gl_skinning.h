// GPU skinning for the GL backend: the skinned variant of a vertex shader and the joint
// attributes of a mesh's vertex array (the joint matrices come from skin_pose.h). A skinned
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
#include "platform/render/skin_pose.h"

namespace eng {

namespace gl_skinning {

inline constexpr int kMaxJoints = skin_pose::kMaxJoints;
inline constexpr GLuint kJointsAttribute = 6;
inline constexpr GLuint kWeightsAttribute = 7;

// The vertex shader with its aPos and aNormal skinned: the joint inputs, the uJoints
// uniform and two macros go in just before "void main". Empty when there is no main.
[[nodiscard]] std::string SkinnedVariant(std::string_view vertexSource);

// Adds the mesh's joint indices and weights to the bound vertex array (as floats at
// kJointsAttribute and kWeightsAttribute). Returns the two buffers, to delete with it.
struct Buffers {
  GLuint joints = 0, weights = 0;
};
[[nodiscard]] Buffers Upload(const Mesh& mesh);
void Delete(Buffers& b);

// Sets uJoints on the program in use.
void SetJoints(GLint location, const std::vector<Mat4>& matrices);

}  // namespace gl_skinning
}  // namespace eng
