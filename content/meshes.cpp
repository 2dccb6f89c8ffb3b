/*
 * Generates the simple meshes in code: unit primitives, shapes made from a profile or outline, and
 * the customers' eyes and strip with their blend shapes. Most are put together from AddQuad and
 * AddTriangle, which add fresh vertices with one normal per face, so edges stay crisp; the sphere
 * and the lathe share vertices around the turn to look smooth. Sphere, Box and Cylinder each
 * return one shared mesh, which a caller must copy before changing it, while the others build a
 * new mesh on each call.
 */
#include "content/meshes.h"

#include <cmath>
#include <numbers>

namespace content::meshes {
namespace {

using eng::Vec3;

// The corners go around the face in order, since it is split along the diagonal from a to c. The
// base index is read before the corners are added, so the same mesh can take many faces.
void AddQuad(eng::Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
  auto base = static_cast<uint32_t>(m.positions.size());
  for (Vec3 p : {a, b, c, d}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
  }
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
}

eng::MeshPtr MakeSphere(int rings, int segments, float radius) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "sphere";
  // Rows run from the top pole to the bottom one. Both loops include their end value, so the first
  // column is repeated to close the turn: 6 rings and 8 segments give 7 by 9, or 63 vertices.
  for (int r = 0; r <= rings; ++r) {
    float v = static_cast<float>(r) / rings * std::numbers::pi_v<float>;
    for (int s = 0; s <= segments; ++s) {
      float u = static_cast<float>(s) / segments * 2 * std::numbers::pi_v<float>;
      Vec3 n(std::sin(v) * std::cos(u), std::cos(v), std::sin(v) * std::sin(u));
      m->positions.push_back(n * radius);
      m->normals.push_back(n);
    }
  }
  for (int r = 0; r < rings; ++r)
    for (int s = 0; s < segments; ++s) {
      // a lies on this row and b directly below it on the next; a + 1 and b + 1 are their
      // neighbours around the turn.
      uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
      m->indices.insert(m->indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return m;
}

eng::MeshPtr MakeBox() {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "box";
  // Half of a unit edge, so the scale put on a box is also its size in the world.
  const float h = 0.5f;
  AddQuad(*m, {-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  AddQuad(*m, {h, -h, -h}, {-h, -h, -h}, {-h, h, -h}, {h, h, -h}, {0, 0, -1});
  AddQuad(*m, {h, -h, h}, {h, -h, -h}, {h, h, -h}, {h, h, h}, {1, 0, 0});
  AddQuad(*m, {-h, -h, -h}, {-h, -h, h}, {-h, h, h}, {-h, h, -h}, {-1, 0, 0});
  AddQuad(*m, {-h, h, h}, {h, h, h}, {h, h, -h}, {-h, h, -h}, {0, 1, 0});
  AddQuad(*m, {-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  return m;
}

eng::MeshPtr MakeCylinder(int segments) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "cylinder";
  for (int s = 0; s < segments; ++s) {
    float a0 = static_cast<float>(s) / segments * 2 * std::numbers::pi_v<float>;
    float a1 = static_cast<float>(s + 1) / segments * 2 * std::numbers::pi_v<float>;
    Vec3 p0(0.5f * std::cos(a0), 0, 0.5f * std::sin(a0)), p1(0.5f * std::cos(a1), 0, 0.5f * std::sin(a1));
    // The sum of the two rim points aims at the middle of the side, so each side is shaded flat.
    Vec3 n = glm::normalize(p0 + p1);
    AddQuad(*m, p0 + Vec3(0, -0.5f, 0), p1 + Vec3(0, -0.5f, 0), p1 + Vec3(0, 0.5f, 0), p0 + Vec3(0, 0.5f, 0), n);
    // The caps reuse AddQuad with the centre as both first and last corner: the first triangle is
    // the wedge, the second has no area.
    AddQuad(*m, Vec3(0, 0.5f, 0), p0 + Vec3(0, 0.5f, 0), p1 + Vec3(0, 0.5f, 0), Vec3(0, 0.5f, 0), {0, 1, 0});
    AddQuad(*m, Vec3(0, -0.5f, 0), p1 + Vec3(0, -0.5f, 0), p0 + Vec3(0, -0.5f, 0), Vec3(0, -0.5f, 0), {0, -1, 0});
  }
  return m;
}

// Two flattened spheres (the eyeballs' visible part) and the lids' closing as a blend
// shape that pulls the upper half down over the lower half.
eng::MeshPtr MakeEyes() {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "eyes";
  eng::BlendShape close{"close", {}};
  for (float side : {-1.0f, 1.0f}) {
    eng::MeshPtr ball = MakeSphere(8, 12, 0.5f);
    auto base = static_cast<uint32_t>(m->positions.size());
    for (size_t i = 0; i < ball->positions.size(); ++i) {
      Vec3 p = ball->positions[i] * Vec3(1, 0.6f, 0.3f) + Vec3(side * 0.9f, 0, 0);
      m->positions.push_back(p);
      m->normals.push_back(ball->normals[i]);
      // One delta for each vertex, zeros included, because deltas are matched to positions by
      // order. At full closing a lid point at 0.3 moves down by 0.54 to -0.24, close to the lower
      // edge at -0.3.
      close.deltas.push_back(p.y > 0 ? Vec3(0, -p.y * 1.8f, 0) : Vec3(0));
    }
    // The ball's indices count from its own first vertex, so the second eye's have to be moved
    // past the first eye's vertices.
    for (uint32_t idx : ball->indices) m->indices.push_back(base + idx);
  }
  m->blendShapes.push_back(std::move(close));
  return m;
}

eng::MeshPtr MakeStrip() {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "strip";
  const int cols = 8;
  eng::BlendShape lift{"lift", {}}, peel{"peel", {}};
  for (int c = 0; c < cols; ++c) {
    float x0 = -0.5f + static_cast<float>(c) / cols, x1 = x0 + 1.0f / cols;
    AddQuad(*m, {x0, -0.5f, 0}, {x1, -0.5f, 0}, {x1, 0.5f, 0}, {x0, 0.5f, 0}, {0, 0, -1});
    // The same corner order as the AddQuad call above; another order would give the deltas to the
    // wrong vertices.
    for (float x : {x0, x1, x1, x0}) {
      const float t = x + 0.5f;  // 0 at the end the strip is peeled to
      const float s = 2 * x;     // -1 and 1 at the ends
      // Lifted: off the skin, both ends curled up towards the camera, so seen from the
      // front it is shorter but centred where it is held, and unrolls as it settles.
      lift.deltas.push_back(Vec3(-0.35f * x * s * s, 0, -0.15f - 0.25f * s * s));
      // Peeled: the far end pulled up and back over the strip.
      peel.deltas.push_back(Vec3(-0.6f * t * t, 0.2f * t, -0.6f * t * t));
    }
  }
  m->blendShapes.push_back(std::move(lift));
  m->blendShapes.push_back(std::move(peel));
  return m;
}

void AddTriangle(eng::Mesh& m, Vec3 a, Vec3 b, Vec3 c, Vec3 n) {
  auto base = static_cast<uint32_t>(m.positions.size());
  for (Vec3 p : {a, b, c}) {
    m.positions.push_back(p);
    m.normals.push_back(n);
  }
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
}

}  // namespace

// Turns a profile of (radius, height) points around the y axis, one band for each pair of
// neighbours. Bands do not share vertices, so the profile's corners stay sharp. Fewer than two
// points give an empty mesh.
eng::MeshPtr Lathe(const std::vector<eng::Vec2>& profile, int segments) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "lathe";
  const float step = 2 * std::numbers::pi_v<float> / static_cast<float>(segments);
  for (size_t i = 0; i + 1 < profile.size(); ++i) {
    const eng::Vec2 a = profile[i], b = profile[i + 1];
    const eng::Vec2 d = b - a;
    // A repeated point would make a zero-length edge, which has no direction to normalize, so it
    // adds no band.
    if (glm::length(d) < 1e-6f) continue;
    const eng::Vec2 n2 = glm::normalize(eng::Vec2(d.y, -d.x));  // outward for a bottom-to-top profile
    auto base = static_cast<uint32_t>(m->positions.size());
    for (int s = 0; s <= segments; ++s) {
      const float u = step * static_cast<float>(s);
      const float c = std::cos(u), sn = std::sin(u);
      for (eng::Vec2 p : {a, b}) {
        m->positions.push_back({p.x * c, p.y, p.x * sn});
        m->normals.push_back({n2.x * c, n2.y, n2.x * sn});
      }
    }
    for (int s = 0; s < segments; ++s) {
      // k and k + 1 are the band's two edges at this angle, k + 2 and k + 3 the same at the next;
      // the extra column at the end closes the turn.
      const uint32_t k = base + 2 * static_cast<uint32_t>(s);
      m->indices.insert(m->indices.end(), {k, k + 1, k + 2, k + 2, k + 1, k + 3});
    }
  }
  return m;
}

eng::MeshPtr Prism(const std::vector<eng::Vec2>& outline, float height) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "prism";
  const size_t n = outline.size();
  eng::Vec2 centre(0);
  // The caps fan out from the average of the points, so the whole rim must be visible from there;
  // an outline bent around its centre would get overlapping caps.
  for (eng::Vec2 p : outline) centre += p / static_cast<float>(n);
  const Vec3 top(centre.x, height, centre.y), bottom(centre.x, 0, centre.y);
  for (size_t i = 0; i < n; ++i) {
    const eng::Vec2 a = outline[i], b = outline[(i + 1) % n];
    const Vec3 a0(a.x, 0, a.y), b0(b.x, 0, b.y), a1(a.x, height, a.y), b1(b.x, height, b.y);
    Vec3 side = glm::cross(b0 - a0, Vec3(0, 1, 0));
    // Turns the normal away from the centre, so it points outward whichever way the outline runs.
    if (glm::dot(side, a0 - bottom) < 0) side = -side;
    AddQuad(*m, a0, b0, b1, a1, glm::normalize(side));
    AddTriangle(*m, top, a1, b1, {0, 1, 0});
    AddTriangle(*m, bottom, b0, a0, {0, -1, 0});
  }
  return m;
}

eng::MeshPtr Star(float outer, float inner, float thickness) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "star";
  std::vector<Vec3> rim;
  for (int i = 0; i < 10; ++i) {
    const float a = std::numbers::pi_v<float> * (0.5f + static_cast<float>(i) / 5);
    const float r = i % 2 == 0 ? outer : inner;
    rim.push_back({r * std::cos(a), r * std::sin(a), 0});
  }
  // Only the two centres have depth; the rim stays at z = 0. A thickness of 0.16 puts them at
  // -0.08 and 0.08, and the star thins to a sharp edge.
  const Vec3 front(0, 0, -thickness * 0.5f), back(0, 0, thickness * 0.5f);
  for (size_t i = 0; i < rim.size(); ++i) {
    const Vec3 a = rim[i], b = rim[(i + 1) % rim.size()];
    // The faces rise to a ridge at the centre, so the light catches each arm.
    for (Vec3 apex : {front, back}) {
      Vec3 n = glm::normalize(glm::cross(b - apex, a - apex));
      if (n.z * apex.z < 0) n = -n;  // each face looks away from the star's middle plane
      AddTriangle(*m, apex, a, b, n);
    }
  }
  return m;
}

eng::MeshPtr Sphere() {
  static const eng::MeshPtr m = MakeSphere(12, 16, 0.5f);
  return m;
}
eng::MeshPtr Ball(float radius) { return MakeSphere(6, 8, radius); }
eng::MeshPtr Box() {
  static const eng::MeshPtr m = MakeBox();
  return m;
}
eng::MeshPtr Cylinder() {
  static const eng::MeshPtr m = MakeCylinder(16);
  return m;
}
eng::MeshPtr Eyes() { return MakeEyes(); }  // one per customer: each blinks on its own
eng::MeshPtr Strip() { return MakeStrip(); }

}  // namespace content::meshes
