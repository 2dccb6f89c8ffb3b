// GPU skinning: the skinned variant of a vertex shader, the bounds of a posed mesh, and
// a two-bone column drawn on a real offscreen context whose pixels and shadow follow
// its bones.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/gl_skinning.h"
#include "platform/render/lighting.h"
#include "platform/runtime/runner.h"
#include "tests/platform/gl_test_support.h"

namespace {

using eng::Mat4;
using eng::Vec2;
using eng::Vec3;
using eng::Vec4;

TEST(GlSkinningSource, TheVariantSkinsThePositionAndNormalInsideMainOnly) {
  const std::string source =
      "#version 300 es\nlayout(location = 0) in vec3 aPos;\nin vec3 aNormal;\n"
      "void main() { gl_Position = vec4(aPos, 1.0); }";
  const std::string v = eng::gl_skinning::SkinnedVariant(source);
  ASSERT_FALSE(v.empty());
  EXPECT_EQ(v.rfind("#version 300 es\n", 0), 0u) << "the version line stays first";
  const size_t declared = v.find("in vec3 aPos;"), skinned = v.find("#define aPos"), main = v.find("void main");
  EXPECT_LT(declared, skinned) << "the input is declared under its own name";
  EXPECT_LT(skinned, main);
  EXPECT_NE(v.find("uniform mat4 uJoints[" + std::to_string(eng::gl_skinning::kMaxJoints) + "]"), std::string::npos);
  EXPECT_TRUE(eng::gl_skinning::SkinnedVariant("#version 300 es\nin vec3 aPos;").empty());
}

constexpr float kHalf = 0.25f;  // the column's half width

// A box from y0 to y1 (24 vertices, a normal per face), its vertices on joint `joint`,
// or shared half and half with `joint + 1` at the top when `blendTop`.
void AddBox(eng::Mesh& m, float y0, float y1, int joint, bool blendTop = false) {
  const Vec3 lo(-kHalf, y0, -kHalf), hi(kHalf, y1, kHalf);
  auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    auto base = static_cast<uint32_t>(m.positions.size());
    for (Vec3 p : {a, b, c, d}) {
      m.positions.push_back(p);
      m.normals.push_back(n);
      const bool top = blendTop && p.y == y1;
      m.joints.emplace_back(joint, top ? joint + 1 : 0, 0, 0);
      m.weights.push_back(top ? Vec4(0.5f, 0.5f, 0, 0) : Vec4(1, 0, 0, 0));
    }
    m.indices.insert(m.indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {lo.x, hi.y, lo.z}, {0, 0, -1});
  quad({lo.x, lo.y, hi.z}, {hi.x, lo.y, hi.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 0, 1});
  quad({lo.x, hi.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {lo.x, hi.y, hi.z}, {0, 1, 0});
  quad({lo.x, lo.y, lo.z}, {hi.x, lo.y, lo.z}, {hi.x, lo.y, hi.z}, {lo.x, lo.y, hi.z}, {0, -1, 0});
  quad({lo.x, lo.y, lo.z}, {lo.x, hi.y, lo.z}, {lo.x, hi.y, hi.z}, {lo.x, lo.y, hi.z}, {-1, 0, 0});
  quad({hi.x, lo.y, lo.z}, {hi.x, hi.y, lo.z}, {hi.x, hi.y, hi.z}, {hi.x, lo.y, hi.z}, {1, 0, 0});
}

// A column two units high: the lower unit on joint 0 (at the origin), the upper unit on
// joint 1 (bound one unit up); the lower box's top ring is shared by both joints.
eng::MeshPtr Column() {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "column";
  AddBox(*m, 0, 1, 0, true);
  AddBox(*m, 1, 2, 1);
  return m;
}

const std::vector<Mat4> kInverseBind = {Mat4(1), glm::translate(Mat4(1), Vec3(0, -1, 0))};

// The posed mesh as the shader skins it, on the CPU.
std::vector<Vec3> SkinOnCpu(const eng::Mesh& m, const std::vector<Mat4>& joints) {
  std::vector<Vec3> out;
  for (size_t v = 0; v < m.positions.size(); ++v) {
    Mat4 s(0);
    for (int k = 0; k < 4; ++k) s += m.weights[v][k] * joints[m.joints[v][k]];
    out.push_back(Vec3(s * Vec4(m.positions[v], 1)));
  }
  return out;
}

struct Pose {
  const char* name;
  Vec3 lowerEuler, upperEuler;  // degrees
  Vec3 lowerAt;
};
void PrintTo(const Pose& p, std::ostream* os) { *os << p.name; }

class GlSkinningBounds : public ::testing::TestWithParam<Pose> {};

TEST_P(GlSkinningBounds, ThePosedBoundsHoldEveryPosedVertex) {
  const eng::MeshPtr m = Column();
  const Pose& p = GetParam();
  const Mat4 lower = glm::translate(Mat4(1), p.lowerAt) * glm::mat4_cast(eng::QuatFromEuler(p.lowerEuler));
  const Mat4 upper = lower * glm::translate(Mat4(1), Vec3(0, 1, 0)) * glm::mat4_cast(eng::QuatFromEuler(p.upperEuler));
  const std::vector<Mat4> joints = {lower * kInverseBind[0], upper * kInverseBind[1]};
  const auto bounds = eng::skin_pose::PosedBounds(eng::skin_pose::JointBounds(*m, 0), joints);
  ASSERT_FALSE(bounds.empty);
  for (Vec3 v : SkinOnCpu(*m, joints)) {
    EXPECT_TRUE(glm::all(glm::greaterThanEqual(v, bounds.min - Vec3(1e-4f))) &&
                glm::all(glm::lessThanEqual(v, bounds.max + Vec3(1e-4f))))
        << v.x << "," << v.y << "," << v.z;
  }
  // Not the whole world either: within the column's reach from its root.
  EXPECT_LT(glm::length(bounds.max - bounds.min), 2 * (2 + 2 * kHalf));
}

INSTANTIATE_TEST_SUITE_P(Poses, GlSkinningBounds,
                         ::testing::Values(Pose{"Rest", {}, {}, {}}, Pose{"Bent", {}, {0, 0, 90}, {}},
                                           Pose{"Folded", {}, {0, 0, 170}, {}},
                                           Pose{"TiltedAndMoved", {30, 0, 10}, {-60, 20, 0}, {3, -1, 2}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST(GlSkinningBoundsOf, AMeshWithoutJointsHasNone) {
  eng::Mesh rigid;
  rigid.positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  EXPECT_TRUE(eng::skin_pose::JointBounds(rigid, 0).empty());
  EXPECT_TRUE(eng::skin_pose::PosedBounds({}, {Mat4(1)}).empty);
}

struct Rgba {
  int r, g, b;
};

class GlSkinned : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::RunnerOptions o;
    o.width = 540;
    o.height = 960;
    runner_ = gl_test::OpenOffscreen(o);
    if (!runner_) GTEST_SKIP() << gl_test::kNoOffscreenContext;
    eng::World& w = world();
    eng::Node& cam = w.CreateNode("Main Camera");
    cam.SetTag("MainCamera");
    cam.SetPosition({0, 4, -6});
    cam.SetRotation(eng::QuatFromEuler({30, 0, 0}));
    camera_ = &cam.AddComponent<eng::Camera>();
    camera_->background = {0.1f, 0.2f, 0.3f, 1};

    gl_test::AddFloor(w);

    eng::Node& figure = w.CreateNode("Figure");
    lower_ = &w.CreateNode("Lower", &figure);
    upper_ = &w.CreateNode("Upper", lower_);
    upper_->SetLocalPosition({0, 1, 0});
    // The skinned mesh's node sits apart from its bones: only the joints place it.
    eng::Node& body = w.CreateNode("Body", &figure);
    body.SetLocalPosition({5, 0, 3});
    auto& column = body.AddComponent<eng::SkinnedMesh>();
    column.mesh = Column();
    column.color = {1, 0, 0, 1};
    auto skin = std::make_shared<eng::SkinJoints>();
    skin->joints = {lower_, upper_};
    skin->inverseBind = kInverseBind;
    column.skin = skin;
  }
  void TearDown() override { runner_.reset(); }
  eng::World& world() { return runner_->engine().world(); }
  eng::Image Frame() {
    runner_->Run([] { return false; });
    return runner_->Screenshot();
  }
  Rgba At(const eng::Image& img, Vec3 worldPoint) const {
    const Vec3 s = camera_->WorldToScreenPoint(worldPoint);
    const uint8_t* p = img.pixel(static_cast<int>(s.x), static_cast<int>(s.y));
    return {p[0], p[1], p[2]};
  }
  static bool IsRed(Rgba p) { return p.r > 100 && p.g < 20 && p.b < 20; }
  // Where the key light's ray through p meets the floor.
  static Vec3 ShadowOf(Vec3 p) {
    const Vec3 toLight = eng::Style().toLight;
    return p - toLight * (p.y / toLight.y);
  }
  // A point in the upper bone's space, in the world as it is posed now.
  Vec3 OnUpper(Vec3 local) const { return Vec3(upper_->localToWorld() * Vec4(local, 1)); }

  std::unique_ptr<eng::Runner> runner_;
  eng::Camera* camera_ = nullptr;
  eng::Node* lower_ = nullptr;
  eng::Node* upper_ = nullptr;
};

TEST_F(GlSkinned, TheColumnAndItsShadowFollowTheBentBone) {
  const Vec3 tipLocal(0, 0.9f, 0), elbowLocal(0, 0.6f, 0);
  const Vec3 restTip = OnUpper(tipLocal), restElbow = OnUpper(elbowLocal);
  const eng::Image rest = Frame();

  upper_->SetLocalRotation(eng::QuatFromEuler({0, 0, 90}));
  const Vec3 bentTip = OnUpper(tipLocal), bentElbow = OnUpper(elbowLocal);
  ASSERT_LT(bentTip.x, -0.8f) << "the fixture bends the arm towards the light's side";
  const eng::Image bent = Frame();

  EXPECT_TRUE(IsRed(At(rest, restElbow))) << "drawn at its bones, not at its own node";
  EXPECT_TRUE(IsRed(At(rest, Vec3(0, 0.5f, 0))));
  EXPECT_FALSE(IsRed(At(rest, bentElbow)));
  EXPECT_TRUE(IsRed(At(bent, bentElbow))) << "the upper half swung out with its bone";
  EXPECT_FALSE(IsRed(At(bent, restTip)));
  EXPECT_TRUE(IsRed(At(bent, Vec3(0, 0.5f, 0)))) << "the lower half stays";

  // The upright tip's shadow is gone from the floor, the bent one's is there.
  const Rgba restTipShadowThen = At(rest, ShadowOf(restTip)), restTipShadowNow = At(bent, ShadowOf(restTip));
  EXPECT_LT(restTipShadowThen.g + 25, restTipShadowNow.g) << restTipShadowThen.g << " then, " << restTipShadowNow.g;
  const Rgba bentTipShadowThen = At(rest, ShadowOf(bentTip)), bentTipShadowNow = At(bent, ShadowOf(bentTip));
  EXPECT_LT(bentTipShadowNow.g + 25, bentTipShadowThen.g) << bentTipShadowNow.g << " now, " << bentTipShadowThen.g;
}

// Culled by its posed bounds: seen when only the bent arm is in view, and not drawn when
// its bones carry it out of view.
TEST_F(GlSkinned, CullingFollowsThePose) {
  upper_->SetLocalRotation(eng::QuatFromEuler({0, 0, 90}));
  const Vec3 elbow = OnUpper({0, 0.7f, 0});
  eng::Node& cam = camera_->node();
  cam.SetPosition(elbow + Vec3(0, 0, -1.5f));
  cam.SetRotation(eng::QuatFromEuler({0, 0, 0}));
  camera_->fieldOfView = 20;
  const eng::Image img = Frame();
  const Vec3 s = camera_->WorldToScreenPoint(elbow);
  ASSERT_GE(s.x, 0);
  ASSERT_LT(s.x, img.width);
  const uint8_t* p = img.pixel(static_cast<int>(s.x), static_cast<int>(s.y));
  EXPECT_TRUE(IsRed({p[0], p[1], p[2]}));
  const auto drawn = runner_->engine().renderer().stats().triangles;
  lower_->SetPosition({40, 0, 0});
  Frame();
  EXPECT_LT(runner_->engine().renderer().stats().triangles, drawn) << "out of view, the column is culled";
}

}  // namespace
