// Vector math shared by every module: glm types plus the world's conventions.
//
// World: left-handed, y up, +z forward. Euler angles are degrees, applied z, then x,
// then y (rotation = Ry * Rx * Rz), and are read back in [0, 360).
// Does NOT: know about nodes or screens.
#pragma once

#include <glm/glm.hpp>
#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/quaternion.hpp>

namespace eng {

using Vec2 = glm::vec2;
using Vec3 = glm::vec3;
using Vec4 = glm::vec4;
using Quat = glm::quat;
using Mat4 = glm::mat4;

inline constexpr Vec3 kForward{0, 0, 1};
inline constexpr Vec3 kUp{0, 1, 0};
inline constexpr Vec3 kRight{1, 0, 0};

// Euler angles in degrees (z, then x, then y) to a rotation.
[[nodiscard]] Quat QuatFromEuler(Vec3 eulerDegrees);
// A rotation to Euler angles in degrees, each in [0, 360).
[[nodiscard]] Vec3 EulerFromQuat(Quat q);
// An angle in degrees wrapped into [0, 360).
[[nodiscard]] float WrapDegrees(float degrees);
// Distance of the x and y components only; z is ignored.
[[nodiscard]] inline float XYDistance(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.y - b.y)); }
// Two vectors count as equal when the squared length of their difference is below 1e-10.
[[nodiscard]] inline bool ApproxEqual(Vec3 a, Vec3 b) {
  Vec3 d = a - b;
  return glm::dot(d, d) < 1e-10f;
}

}  // namespace eng
