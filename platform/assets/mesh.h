// Mesh: triangles with normals, optional texture coordinates, vertex colours and bone
// weights, and blend shapes (per-vertex position deltas). Built procedurally by content
// code or read from model files; shared between renderers and mesh colliders, and so
// kept below both (physics needs no renderer for its meshes).
// Does NOT: pose bones, or hold GPU buffers (a backend keeps them by the mesh's address, checked
// against a weak owner).
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/core/math.h"

namespace eng {

struct BlendShape {
  std::string name;
  std::vector<Vec3> deltas;  // one per vertex, at weight 100
};

struct Mesh {
  std::string name;
  std::vector<Vec3> positions;
  std::vector<Vec3> normals;
  std::vector<uint32_t> indices;  // triangles
  // Optional per-vertex attributes: each is empty or one per position.
  std::vector<Vec2> uvs;
  std::vector<Vec4> colors;          // linear RGBA, multiplied with the material
  std::vector<glm::u16vec4> joints;  // indices into the skin's joints
  std::vector<Vec4> weights;         // bone weights, summing to 1
  std::vector<BlendShape> blendShapes;

  // Axis-aligned bounds of the rest pose.
  [[nodiscard]] Vec3 boundsMin() const;
  [[nodiscard]] Vec3 boundsMax() const;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace eng
