/*
 * Finds a mesh's bounds by scanning all positions on each call, giving zero for a mesh without
 * any.
 */
#include "platform/assets/mesh.h"

namespace eng {

Vec3 Mesh::boundsMin() const {
  if (positions.empty()) return Vec3(0);
  Vec3 m = positions[0];
  for (auto& p : positions) m = glm::min(m, p);
  return m;
}

Vec3 Mesh::boundsMax() const {
  if (positions.empty()) return Vec3(0);
  Vec3 m = positions[0];
  for (auto& p : positions) m = glm::max(m, p);
  return m;
}

}  // namespace eng
