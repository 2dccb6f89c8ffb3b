// The customers' eyes as their files hold them: open, the lids leave the front of each
// eyeball in view; with the blink shape at full weight they cover it, seen from the
// camera in front of the face; from the side the eyeballs stay inside the head.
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

// Where a ray from far out on the +depth side, running back along the depth axis
// through (u, v) on the other two axes, first meets the surface: its depth, or nothing.
std::optional<float> FirstHit(const Triangles& t, int uAxis, int vAxis, int depthAxis, float u, float v) {
  std::optional<float> best;
  for (size_t i = 0; i + 2 < t.corners.size(); i += 3) {
    const Vec3 a = t.corners[i], b = t.corners[i + 1], c = t.corners[i + 2];
    // Barycentric coordinates of (u, v) in the triangle's projection onto the uv plane.
    const float d = (b[vAxis] - c[vAxis]) * (a[uAxis] - c[uAxis]) + (c[uAxis] - b[uAxis]) * (a[vAxis] - c[vAxis]);
    if (std::abs(d) < 1e-12f) continue;
    const float l1 = ((b[vAxis] - c[vAxis]) * (u - c[uAxis]) + (c[uAxis] - b[uAxis]) * (v - c[vAxis])) / d;
    const float l2 = ((c[vAxis] - a[vAxis]) * (u - c[uAxis]) + (a[uAxis] - c[uAxis]) * (v - c[vAxis])) / d;
    // A little tolerance, so that a ray along a shared edge meets one of its triangles.
    constexpr float kEdge = 1e-4f;
    if (l1 < -kEdge || l2 < -kEdge || l1 + l2 > 1 + kEdge) continue;
    const float depth = l1 * a[depthAxis] + l2 * b[depthAxis] + (1 - l1 - l2) * c[depthAxis];
    if (!best || depth > *best) best = depth;
  }
  return best;
}

// Seen from the camera in front of the face (+z): the z of the first surface at (x, y).
std::optional<float> FrontZ(const Triangles& t, float x, float y) { return FirstHit(t, 0, 1, 2, x, y); }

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
      SCOPED_TRACE("eye at x " + std::to_string(e.front.x) + ", offset " + std::to_string(dx) + ", " +
                   std::to_string(dy));
      const std::optional<float> shut = FrontZ(closed, x, y);
      ASSERT_TRUE(shut.has_value()) << "no closed lid in front of the eye";
      EXPECT_GT(*shut, e.front.z - 0.2f * e.radius) << "the closed lid lies behind the eye's front";
      const std::optional<float> lid = FrontZ(open, x, y);
      EXPECT_TRUE(!lid || *lid < e.front.z - 0.5f * e.radius) << "the open lid hides the eye";
    }
  }
}

// From the customer's right side (+x, the view of a turned customer) the lids and the
// skin hide the right eyeball but for the front of its cornea: a ray through it behind
// its front quarter meets skin or lid first.
TEST_P(CustomerEyes, NoEyeballStandsOutOfTheHeadSeenFromTheSide) {
  const std::string path = std::string(SALON_ASSETS_DIR) + "/customers/customer" + std::to_string(GetParam()) + ".glb";
  eng::ModelLoadResult r = eng::LoadModel(path);
  ASSERT_TRUE(r.model) << r.error;
  const eng::Model& model = *r.model;
  for (const char* part : {"Eyes", "EyeWhites"}) {
    ASSERT_GE(model.FindNode(part), 0) << part;
    EXPECT_LT(
        glm::distance(model.nodes[model.FindNode(part)].position, model.nodes[model.FindNode("HeadSkin")].position),
        1e-5f);
  }
  const Triangles whites = MeshOf(model, "EyeWhites", 0);
  Triangles cover = MeshOf(model, "HeadSkin", 0);
  const Triangles lids = MeshOf(model, "Eyes", 0);
  cover.corners.insert(cover.corners.end(), lids.corners.begin(), lids.corners.end());
  const std::vector<Eye> eyes = Eyes(whites);
  ASSERT_EQ(eyes.size(), 2u);
  const Eye& right = eyes[0];
  int rays = 0;
  for (int i = -4; i <= 4; ++i)
    for (int k = -10; k <= 0; ++k) {
      const float y = right.front.y + 0.2f * right.radius * static_cast<float>(i);
      const float z = right.front.z + 0.2f * right.radius * static_cast<float>(k);
      // Rays along -x: the first hit is the largest x; the depth axis is x, across (z, y).
      const std::optional<float> eye = FirstHit(whites, 2, 1, 0, z, y);
      if (!eye) continue;
      ++rays;
      if (z > right.front.z - 0.25f * right.radius) continue;
      const std::optional<float> skin = FirstHit(cover, 2, 1, 0, z, y);
      EXPECT_TRUE(skin && *skin >= *eye) << "the eyeball shows from the side at y " << y << ", z " << z << ": eye at x "
                                         << *eye << ", skin at x " << (skin ? *skin : -1.0f);
    }
  EXPECT_GT(rays, 10) << "the rays miss the eye";
}

INSTANTIATE_TEST_SUITE_P(Roster, CustomerEyes, ::testing::Range(0, 6));

}  // namespace
