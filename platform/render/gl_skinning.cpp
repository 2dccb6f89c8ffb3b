/*
 * Turns a rigid vertex shader into a skinned one by inserting text before its main, and supplies
 * what that text reads: joint indices and weights in two buffers, and joint matrices in a uniform.
 * Upload records its attributes in whichever vertex array is bound, so the mesh's own array must
 * be bound first. SetJoints likewise acts on the program in use.
 */
#include "platform/render/gl_skinning.h"

#include <algorithm>

namespace eng::gl_skinning {
namespace {

// A macro does not expand inside itself, so each use of aPos in main reads the input
// moved by its joints.
constexpr std::string_view kSkinning = R"(layout(location = 6) in vec4 aJoints;
layout(location = 7) in vec4 aWeights;
uniform mat4 uJoints[32];
mat4 SkinMatrix() {
  return aWeights.x * uJoints[int(aJoints.x)] + aWeights.y * uJoints[int(aJoints.y)] +
         aWeights.z * uJoints[int(aJoints.z)] + aWeights.w * uJoints[int(aJoints.w)];
}
#define aPos ((SkinMatrix() * vec4(aPos, 1.0)).xyz)
#define aNormal (mat3(SkinMatrix()) * aNormal)
)";

}  // namespace

// The insertion follows the source's #version line, which must come first, and its declarations of
// aPos and aNormal, which the macros would otherwise rewrite.
std::string SkinnedVariant(std::string_view source) {
  const size_t main = source.find("void main");
  if (main == std::string_view::npos) return {};
  std::string out(source.substr(0, main));
  out += kSkinning;
  out += source.substr(main);
  return out;
}

Buffers Upload(const Mesh& mesh) {
  Buffers b;
  // Both names stay 0 here; Delete still accepts them, as GL ignores buffer 0.
  if (mesh.joints.empty() || mesh.weights.size() != mesh.joints.size()) return b;
  std::vector<Vec4> joints(mesh.joints.size());
  for (size_t i = 0; i < joints.size(); ++i) {
    // Clamped because the shader indexes uJoints with this value unchecked.
    const glm::u16vec4 j = glm::min(mesh.joints[i], glm::u16vec4(kMaxJoints - 1));
    joints[i] = Vec4(j);
  }
  glGenBuffers(1, &b.joints);
  glBindBuffer(GL_ARRAY_BUFFER, b.joints);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(joints.size() * sizeof(Vec4)), joints.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(kJointsAttribute);
  glVertexAttribPointer(kJointsAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(Vec4), nullptr);
  glGenBuffers(1, &b.weights);
  glBindBuffer(GL_ARRAY_BUFFER, b.weights);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(mesh.weights.size() * sizeof(Vec4)), mesh.weights.data(),
               GL_STATIC_DRAW);
  glEnableVertexAttribArray(kWeightsAttribute);
  glVertexAttribPointer(kWeightsAttribute, 4, GL_FLOAT, GL_FALSE, sizeof(Vec4), nullptr);
  return b;
}

void Delete(Buffers& b) {
  GLuint bufs[] = {b.joints, b.weights};
  glDeleteBuffers(2, bufs);
  b = {};
}

void SetJoints(GLint location, const std::vector<Mat4>& matrices) {
  // An empty list has no first matrix to point at.
  if (location < 0 || matrices.empty()) return;
  glUniformMatrix4fv(location, static_cast<GLsizei>(matrices.size()), GL_FALSE, &matrices[0][0][0]);
}

}  // namespace eng::gl_skinning
