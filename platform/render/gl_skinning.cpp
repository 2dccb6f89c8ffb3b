/*
 * Skins meshes on the GPU: it splices a four-joint blend into an existing vertex shader, uploads
 * each vertex's joints and weights, and works out the pose's matrices from the scene's nodes. The
 * same matrices also move boxes measured per joint in the unposed mesh, which bounds a posed mesh
 * without visiting its vertices. Upload needs the mesh's vertex array bound. JointMatrices must
 * run before PosedBounds and SetJoints, and SetJoints needs the skinned program in use.
 */
#include "platform/render/gl_skinning.h"

#include "platform/core/node.h"
#include "platform/render/drawables.h"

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

std::string SkinnedVariant(std::string_view source) {
  const size_t main = source.find("void main");
  if (main == std::string_view::npos) return {};
  // The splice goes right before main: #version stays first, and the input declarations are
  // already past when the macros take over their names. A shader without aNormal just leaves that
  // macro unused.
  std::string out(source.substr(0, main));
  out += kSkinning;
  out += source.substr(main);
  return out;
}

bool IsSkinned(const MeshRenderer& r) {
  // A skin with too many joints counts as unskinned as a whole, rather than being posed in part.
  return r.skin && r.mesh && !r.mesh->joints.empty() && r.mesh->weights.size() == r.mesh->joints.size() &&
         !r.skin->joints.empty() && static_cast<int>(r.skin->joints.size()) <= kMaxJoints;
}

Buffers Upload(const Mesh& mesh) {
  Buffers b;
  if (mesh.joints.empty() || mesh.weights.size() != mesh.joints.size()) return b;
  std::vector<Vec4> joints(mesh.joints.size());
  for (size_t i = 0; i < joints.size(); ++i) {
    // Keeps the shader's index inside uJoints: with a limit of 32, joint 40 reads matrix 31.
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
  // Zeroed names make a second call harmless, since GL ignores buffer 0 and may have given the old
  // names to new buffers.
  b = {};
}

void JointMatrices(const MeshRenderer& r, std::vector<Mat4>& out) {
  // Full length each time, so no matrix of an earlier draw survives in the uniform; a missing
  // joint keeps the identity.
  out.assign(kMaxJoints, Mat4(1));
  if (!r.skin) return;
  const Mat4 toMesh = glm::inverse(r.node().localToWorld());
  const SkinJoints& skin = *r.skin;
  for (size_t k = 0; k < skin.joints.size() && k < out.size(); ++k) {
    const Node* joint = skin.joints[k].get();
    if (!joint || k >= skin.inverseBind.size()) continue;
    // Read from the right: unposed mesh to joint, joint to world, world back to mesh. The last
    // step is needed because the shader applies uModel afterwards.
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
  // A vertex widens the box of each joint that has weight on it, so a blend of its posed positions
  // stays within the union of the posed boxes.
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
    // Rotation can make any corner the outermost, so all eight are moved. The bits of c choose max
    // or min per axis: 5 is max x, min y, max z.
    for (int c = 0; c < 8; ++c) {
      const Vec3 corner((c & 1) ? b.max.x : b.min.x, (c & 2) ? b.max.y : b.min.y, (c & 4) ? b.max.z : b.min.z);
      out.Add(Vec3(matrices[k] * Vec4(corner, 1)));
    }
  }
  return out;
}

void SetJoints(GLint location, const std::vector<Mat4>& matrices) {
  // The location is -1 when the program has no uJoints, as in an unskinned variant.
  if (location < 0 || matrices.empty()) return;
  glUniformMatrix4fv(location, static_cast<GLsizei>(matrices.size()), GL_FALSE, &matrices[0][0][0]);
}

}  // namespace eng::gl_skinning
