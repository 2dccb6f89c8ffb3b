#include "content/meshes.h"

#include <cmath>
#include <numbers>

namespace content::meshes {
namespace {

using eng::Vec3;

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
      uint32_t a = r * (segments + 1) + s, b = a + segments + 1;
      m->indices.insert(m->indices.end(), {a, b, a + 1, a + 1, b, b + 1});
    }
  return m;
}

eng::MeshPtr MakeBox() {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "box";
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
    Vec3 n = glm::normalize(p0 + p1);
    AddQuad(*m, p0 + Vec3(0, -0.5f, 0), p1 + Vec3(0, -0.5f, 0), p1 + Vec3(0, 0.5f, 0), p0 + Vec3(0, 0.5f, 0), n);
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
      close.deltas.push_back(p.y > 0 ? Vec3(0, -p.y * 1.8f, 0) : Vec3(0));
    }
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
    for (float x : {x0, x1, x1, x0}) {
      lift.deltas.push_back(Vec3(0, 0, -0.15f));
      float t = x + 0.5f;  // the peel starts at one end
      peel.deltas.push_back(Vec3(0, 0.2f * t, -0.6f * t * t));
    }
  }
  m->blendShapes.push_back(std::move(lift));
  m->blendShapes.push_back(std::move(peel));
  return m;
}

}  // namespace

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
