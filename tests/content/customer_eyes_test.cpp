// The customers' eyes as their files hold them: open, the lids leave the front of each
// eyeball in view; with the blink shape at full weight they cover it, seen from the
// camera in front of the face.
#include <gtest/gtest.h>
#include <cmath>
#include <optional>
#include <string>
#include <vector>
#include "platform/assets/gltf.h"

namespace {

using eng::Vec3;

struct Triangles {
  std::vector<Vec3> corners;  // three per triangle
};

// The triangles of a model node's mesh, with each blend shape at the given full weight
// (0 or 1), in the node's own space.
Triangles MeshOf(const eng::Model& model, const char* name, float weight) {
  Triangles out;
  const int n = model.FindNode(name);
  if (n < 0 || model.nodes[n].mesh < 0) return out;
  for (const eng::ModelPrimitive& p : model.meshes[model.nodes[n].mesh].primitives) {
    const eng::Mesh& m = *p.mesh;
    for (uint32_t index : m.indices) {
      Vec3 v = m.positions[index];
      for (const eng::BlendShape& s : m.blendShapes) v += s.deltas[index] * weight;
      out.corners.push_back(v);
    }
  }
  return out;
}

// The z of the nearest surface met by a ray from far in front (+z) down -z through
// (x, y), or nothing.
std::optional<float> FrontZ(const Triangles& t, float x, float y) {
  std::optional<float> best;
  for (size_t i = 0; i + 2 < t.corners.size(); i += 3) {
    const Vec3 a = t.corners[i], b = t.corners[i + 1], c = t.corners[i + 2];
    // Barycentric coordinates of (x, y) in the triangle's projection onto the xy plane.
    const float d = (b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y);
    if (std::abs(d) < 1e-12f) continue;
    const float u = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / d;
    const float v = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / d;
    if (u < 0 || v < 0 || u + v > 1) continue;
    const float z = u * a.z + v * b.z + (1 - u - v) * c.z;
    if (!best || z > *best) best = z;
  }
  return best;
}

struct Eye {
  Vec3 front;    // the eyeball's front-most point
  float radius;  // half its width
};

// Each eyeball (the customer's right at +x, then the left), from the whites' vertices.
std::vector<Eye> Eyes(const Triangles& whites) {
  std::vector<Eye> out;
  for (float side : {1.0f, -1.0f}) {
    Eye e{{0, 0, -1e9f}, 0};
    float lo = 1e9f, hi = -1e9f;
    for (Vec3 v : whites.corners) {
      if (v.x * side <= 0) continue;
      if (v.z > e.front.z) e.front = v;
      lo = std::min(lo, v.x);
      hi = std::max(hi, v.x);
    }
    e.radius = (hi - lo) / 2;
    if (e.radius > 0) out.push_back(e);
  }
  return out;
}

class CustomerEyes : public ::testing::TestWithParam<int> {};

TEST_P(CustomerEyes, TheLidsUncoverTheEyesOpenAndCoverThemClosed) {
  const std::string path = std::string(SALON_ASSETS_DIR) + "/customers/customer" + std::to_string(GetParam()) + ".glb";
  eng::ModelLoadResult r = eng::LoadModel(path);
  ASSERT_TRUE(r.model) << r.error;
  const eng::Model& model = *r.model;
  // The lids and the eyeballs hang on the same bone at the same pose: one space.
  const int lidsNode = model.FindNode("Eyes"), whitesNode = model.FindNode("EyeWhites");
  ASSERT_GE(lidsNode, 0);
  ASSERT_GE(whitesNode, 0);
  ASSERT_LT(glm::distance(model.nodes[lidsNode].position, model.nodes[whitesNode].position), 1e-5f);
  const eng::ModelMesh& lidMesh = model.meshes[model.nodes[lidsNode].mesh];
  ASSERT_FALSE(lidMesh.primitives.empty());
  ASSERT_FALSE(lidMesh.primitives[0].mesh->blendShapes.empty());
  EXPECT_EQ(lidMesh.primitives[0].mesh->blendShapes[0].name, "Blink");

  const std::vector<Eye> eyes = Eyes(MeshOf(model, "EyeWhites", 0));
  ASSERT_EQ(eyes.size(), 2u);
  const Triangles open = MeshOf(model, "Eyes", 0), closed = MeshOf(model, "Eyes", 1);
  for (const Eye& e : eyes) {
    // The pupil and points across the iris, up, down and to both sides.
    const float k = 0.35f * e.radius;
    for (auto [dx, dy] : {std::pair{0.0f, 0.0f}, {k, 0.0f}, {-k, 0.0f}, {0.0f, k}, {0.0f, -k}}) {
      const float x = e.front.x + dx, y = e.front.y + dy;
      SCOPED_TRACE("eye at x " + std::to_string(e.front.x) + ", offset " + std::to_string(dx) + ", " + std::to_string(dy));
      const std::optional<float> shut = FrontZ(closed, x, y);
      ASSERT_TRUE(shut.has_value()) << "no closed lid in front of the eye";
      EXPECT_GT(*shut, e.front.z - 0.2f * e.radius) << "the closed lid lies behind the eye's front";
      const std::optional<float> lid = FrontZ(open, x, y);
      EXPECT_TRUE(!lid || *lid < e.front.z - 0.5f * e.radius) << "the open lid hides the eye";
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Roster, CustomerEyes, ::testing::Range(0, 6));

}  // namespace
