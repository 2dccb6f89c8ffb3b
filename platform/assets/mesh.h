// Mesh: triangles with normals and blend shapes (per-vertex position deltas).
// Built procedurally by content code; shared between renderers and mesh colliders, and
// so kept below both (physics needs no renderer for its meshes).
// Does NOT: load model files, skin to bones, or hold GPU buffers (the backend keeps
// them by backendId).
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
  std::vector<BlendShape> blendShapes;
  uint32_t backendId = 0;  // the backend's buffers; 0 until uploaded

  // Axis-aligned bounds of the rest pose.
  [[nodiscard]] Vec3 boundsMin() const;
  [[nodiscard]] Vec3 boundsMax() const;
};

using MeshPtr = std::shared_ptr<Mesh>;

}  // namespace eng
