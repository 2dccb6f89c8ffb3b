// The GL ES 3 backend on a real offscreen context (SDL's offscreen driver, Mesa's
// llvmpipe): scene, UI, text, render textures and blend shapes checked pixel by pixel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <ostream>
#include <string>

#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/gl_renderer.h"
#include "platform/render/lighting.h"
#include "platform/runtime/runner.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"
#include "tests/platform/gl_test_support.h"
#include "tests/platform/storage_test_support.h"

namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;

// As bytes this is about 26, 51, 77. The three channels differ, so a swapped channel shows up as a
// mismatch.
constexpr Color kBackground{0.1f, 0.2f, 0.3f, 1};
constexpr Color kRed{1, 0, 0, 1};

// A unit cube centred on the origin, built from six separate quads. Corners are not shared between
// faces, which gives 24 vertices and 36 indices, because each face needs its own flat normal. That
// normal is passed in and not derived from the winding: the front and back quads list their
// corners in the same x, y order.
eng::MeshPtr Box() {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "box";
  auto quad = [&](Vec3 a, Vec3 b, Vec3 c, Vec3 d, Vec3 n) {
    // Taken before the four corners are appended, so the indices point at this quad's own
    // vertices: the second quad has base 4 and adds 4, 5, 6 and 4, 6, 7.
    auto base = static_cast<uint32_t>(m->positions.size());
    for (Vec3 p : {a, b, c, d}) {
      m->positions.push_back(p);
      m->normals.push_back(n);
    }
    m->indices.insert(m->indices.end(), {base, base + 1, base + 2, base, base + 2, base + 3});
  };
  const float h = 0.5f;
  quad({-h, -h, -h}, {h, -h, -h}, {h, h, -h}, {-h, h, -h}, {0, 0, -1});
  quad({-h, -h, h}, {h, -h, h}, {h, h, h}, {-h, h, h}, {0, 0, 1});
  quad({-h, h, -h}, {h, h, -h}, {h, h, h}, {-h, h, h}, {0, 1, 0});
  quad({-h, -h, -h}, {h, -h, -h}, {h, -h, h}, {-h, -h, h}, {0, -1, 0});
  quad({-h, -h, -h}, {-h, h, -h}, {-h, h, h}, {-h, -h, h}, {-1, 0, 0});
  quad({h, -h, -h}, {h, h, -h}, {h, h, h}, {h, -h, h}, {1, 0, 0});
  return m;
}

// A unit square facing the camera whose shape 0 lifts the top edge by one unit.
eng::MeshPtr Flap() {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "flap";
  m->positions = {{-0.5f, -0.5f, 0}, {0.5f, -0.5f, 0}, {0.5f, 0.5f, 0}, {-0.5f, 0.5f, 0}};
  m->normals.assign(4, Vec3(0, 0, -1));
  m->indices = {0, 1, 2, 0, 2, 3};
  // One offset per vertex, in the order of positions. Only the two top corners move, so at full
  // weight the top edge goes from y = 0.5 to y = 1.5 while the bottom edge stays.
  m->blendShapes.push_back({"lift", {{0, 0, 0}, {0, 0, 0}, {0, 1, 0}, {0, 1, 0}}});
  return m;
}

struct Rgba {
  int r, g, b, a;
};
Rgba At(const eng::Image& img, int x, int y) {
  const uint8_t* p = img.pixel(x, y);
  return {p[0], p[1], p[2], p[3]};
}
int Byte(float c) { return static_cast<int>(std::lround(c * 255)); }
bool Near(Rgba p, Color c, int tol = 3) {
  return std::abs(p.r - Byte(c.r)) <= tol && std::abs(p.g - Byte(c.g)) <= tol && std::abs(p.b - Byte(c.b)) <= tol;
}
::testing::AssertionResult IsBackground(Rgba p, Color bg = kBackground) {
  if (Near(p, bg)) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << p.r << "," << p.g << "," << p.b << " is not the background";
}
::testing::AssertionResult IsLitRed(Rgba p) {
  if (p.r > 140 && p.g < 10 && p.b < 10 && p.a == 255) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "pixel " << p.r << "," << p.g << "," << p.b << "," << p.a
                                       << " is not lit red";
}

class GlRender : public ::testing::Test {
 protected:
  void SetUp() override {
    eng::RunnerOptions o;
    o.width = 720;  // small and quick; the pixel checks below are at this size
    o.height = 1280;
    runner_ = gl_test::OpenOffscreen(o);
    if (!runner_) GTEST_SKIP() << gl_test::kNoOffscreenContext;
    eng::World& w = world();
    camNode_ = &w.CreateNode("Main Camera");
    camNode_->SetTag("MainCamera");
    camNode_->SetPosition({0, 0, -5});
    camera_ = &camNode_->AddComponent<eng::Camera>();
    camera_->background = kBackground;
    boxNode_ = &w.CreateNode("Box");
    boxNode_->SetLocalScale(Vec3(2));
    box_ = &boxNode_->AddComponent<eng::MeshRenderer>();
    box_->mesh = Box();
    box_->color = kRed;
  }
  void TearDown() override { runner_.reset(); }
  eng::World& world() { return runner_->engine().world(); }
  // One frame through the runner's loop, then the screen.
  eng::Image Frame() {
    runner_->Run([] { return false; });
    return runner_->Screenshot();
  }
  eng::Node& UiNode(eng::Node& canvas, const char* name, Vec2 at, Vec2 size) {
    eng::Node& n = world().CreateNode(name, &canvas);
    n.SetPosition(Vec3(at, 0));
    n.AddComponent<eng::RectTransform>().size = size;
    return n;
  }
  Vec2 ScreenOf(Vec3 world) const {
    Vec3 s = camera_->WorldToScreenPoint(world);
    return {s.x, s.y};
  }

  std::unique_ptr<eng::Runner> runner_;
  eng::Node* camNode_ = nullptr;
  eng::Camera* camera_ = nullptr;
  eng::Node* boxNode_ = nullptr;
  eng::MeshRenderer* box_ = nullptr;
};

TEST_F(GlRender, DrawsTheBoxTheUiAndTextOverTheBackground) {
  eng::Node& canvas = world().CreateNode("Canvas");
  canvas.AddComponent<eng::Canvas>();
  UiNode(canvas, "Panel", {600, 1150}, {100, 100}).AddComponent<eng::UiImage>().color = {0, 1, 0, 1};
  auto& label = UiNode(canvas, "Label", {200, 200}, {300, 80}).AddComponent<eng::Text>();
  label.text = "Hello";
  label.fontSize = 48;
  label.color = {1, 1, 1, 1};

  const eng::Image img = Frame();
  ASSERT_EQ(img.width, 720);
  ASSERT_EQ(img.height, 1280);
  EXPECT_TRUE(IsLitRed(At(img, 360, 640)));
  EXPECT_TRUE(IsBackground(At(img, 20, 640)));
  EXPECT_TRUE(IsBackground(At(img, 360, 1000)));
  EXPECT_TRUE(Near(At(img, 600, 1150), {0, 1, 0, 1}, 1));
  EXPECT_TRUE(IsBackground(At(img, 600, 1210)));  // above the panel's top edge

  int lit = 0, outside = 0;
  // These bounds are the label's own rectangle: centre (200, 200) and size 300 by 80 give x from
  // 50 to 350 and y from 160 to 240. The wide tolerance of 40 leaves out faint glyph edges.
  for (int y = 160; y < 240; ++y)
    for (int x = 50; x < 350; ++x)
      if (!Near(At(img, x, y), kBackground, 40)) ++lit;
  // A strip just above the label, where glyphs would show if the text were placed too high or
  // drawn too large.
  for (int y = 250; y < 320; ++y)
    for (int x = 50; x < 350; ++x)
      if (!Near(At(img, x, y), kBackground, 40)) ++outside;
  EXPECT_GT(lit, 300) << "the label's glyphs";
  EXPECT_EQ(outside, 0);
}

// The scene shader's sums are Shade()'s: the box's face turned to the camera, plain.
TEST_F(GlRender, APlainSurfaceIsLitAsTheStyleSays) {
  eng::SurfacePoint p;
  p.albedo = eng::SrgbToLinear(kRed);
  p.plain = true;
  // The expected colour comes from the CPU version of the lighting, so a change of style moves
  // both sides and the test fails only when shader and Shade() disagree. The albedo goes in
  // linear; the result is compared directly with the screen's bytes.
  const Vec3 want = eng::Shade(p);
  const Rgba got = At(Frame(), 360, 640);
  EXPECT_TRUE(Near(got, {want.x, want.y, want.z, 1}, 3)) << got.r << "," << got.g << "," << got.b;
}

// A procedural quad with texture coordinates and a two-colour texture (left half, right
// half), drawn through a material: each half shows its texel colour, lit.
struct Surface {
  const char* name;
  Vec3 vertexColor;      // linear, on every vertex
  eng::Color baseColor;  // the material's, linear
  float metallic;
};
void PrintTo(const Surface& s, std::ostream* os) { *os << s.name; }

class GlRenderMaterial : public GlRender, public ::testing::WithParamInterface<Surface> {};

TEST_P(GlRenderMaterial, TexturesVertexColoursAndTheBaseColourMultiply) {
  const Surface& c = GetParam();
  // The box spans z from -1 to 1 and would hide the quad, which lies at z = 0.
  boxNode_->SetActive(false);
  auto quad = std::make_shared<eng::Mesh>();
  quad->positions = {{-1, -1, 0}, {1, -1, 0}, {1, 1, 0}, {-1, 1, 0}};
  quad->normals.assign(4, Vec3(0, 0, -1));
  // The texture's u runs from 0 at x = -1 to 1 at x = 1, so its left half lands on the left half
  // of the quad.
  quad->uvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
  quad->colors.assign(4, eng::Vec4(c.vertexColor, 1));
  quad->indices = {0, 1, 2, 0, 2, 3};
  auto texture = std::make_shared<eng::Image>(16, 16);
  const eng::Color left{0.9f, 0.6f, 0.2f, 1}, right{0.2f, 0.5f, 0.9f, 1};  // sRGB, as pictures are
  for (int y = 0; y < 16; ++y)
    for (int x = 0; x < 16; ++x) {
      const eng::Color& k = x < 8 ? left : right;
      uint8_t* px = texture->pixel(x, y);
      px[0] = uint8_t(Byte(k.r)), px[1] = uint8_t(Byte(k.g)), px[2] = uint8_t(Byte(k.b)), px[3] = 255;
    }
  auto material = std::make_shared<eng::Material>();
  material->baseColor = c.baseColor;
  material->metallic = c.metallic;
  material->roughness = 1;
  material->baseColorTexture = texture;
  eng::Node& n = world().CreateNode("Quad");
  auto& r = n.AddComponent<eng::MeshRenderer>();
  r.mesh = quad;
  r.material = material;
  const eng::Image img = Frame();
  // The samples sit at u = 0.25 and u = 0.75, which are texels 4 and 12 of 16. Both are four
  // texels from the colour change at 8, so filtering between neighbours does not mix the two
  // colours.
  for (float x : {-0.5f, 0.5f}) {
    const eng::Color& k = x < 0 ? left : right;
    eng::SurfacePoint p;
    // The product is taken in linear space: the texel is converted from sRGB first, while the
    // vertex and base colours are linear already. In the tinted case this halves the green and
    // quarters the blue.
    p.albedo = eng::SrgbToLinear(k) * c.vertexColor * Vec3(c.baseColor.r, c.baseColor.g, c.baseColor.b);
    p.metallic = c.metallic;
    p.roughness = 1;
    // The direction to the eye differs between the two sample points and affects the highlight, so
    // it is worked out for each; for x = -0.5 it is the normalized (0.5, 0, -5).
    p.toEye = glm::normalize(camNode_->position() - Vec3(x, 0, 0));
    const Vec3 want = eng::Shade(p);
    const Vec2 at = ScreenOf({x, 0, 0});
    const Rgba got = At(img, int(at.x), int(at.y));
    EXPECT_TRUE(Near(got, {want.x, want.y, want.z, 1}, 4))
        << (x < 0 ? "left: " : "right: ") << got.r << "," << got.g << "," << got.b << " want " << Byte(want.x) << ","
        << Byte(want.y) << "," << Byte(want.z);
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, GlRenderMaterial,
                         ::testing::Values(Surface{"TextureAlone", {1, 1, 1}, {1, 1, 1, 1}, 0},
                                           Surface{"HalvedByVertexColours", {0.5f, 0.5f, 0.5f}, {1, 1, 1, 1}, 0},
                                           Surface{"TintedByTheBaseColour", {1, 1, 1}, {1, 0.5f, 0.25f, 1}, 0},
                                           Surface{"Metal", {1, 1, 1}, {1, 1, 1, 1}, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

// The key light's shadow: a box over a floor darkens the floor where it blocks the light.
struct Caster {
  bool castShadows;
  const char* name;
};
void PrintTo(const Caster& c, std::ostream* os) { *os << c.name; }

class GlRenderShadow : public GlRender, public ::testing::WithParamInterface<Caster> {};

// The box on its floor, its shadow asked for or not.
TEST_P(GlRenderShadow, TheBoxCastsASoftShadowOnTheFloorWhenItCastsShadows) {
  // From 4 units up and 6 back, a pitch of 35 degrees meets the floor near z = -0.3, which keeps
  // both the shadow and the lit floor beside it in view.
  camNode_->SetPosition({0, 4, -6});
  camNode_->SetRotation(eng::QuatFromEuler({35, 0, 0}));
  boxNode_->SetLocalScale(Vec3(1));
  // At this height the unit box hovers with its underside at y = 0.7, leaving the floor below it
  // visible to the camera.
  boxNode_->SetPosition({0, 1.2f, 0});
  box_->castShadows = GetParam().castShadows;
  gl_test::AddFloor(world());
  const eng::Image img = Frame();
  // Down the light's ray from the box's centre to the floor, and well aside of it.
  const Vec3 toLight = eng::Style().toLight;
  // Follows the light from the box's centre down to y = 0. With a toLight of (0.3, 0.6, 0), say,
  // the factor is 2 and the point is (-0.6, 0, 0). It needs a light above the horizon, because
  // toLight.y is the divisor.
  const Vec3 shadowed = Vec3(0, 1.2f, 0) - toLight * (1.2f / toLight.y);
  // Three units to the side is well clear of a box one unit wide, and the floor there is otherwise
  // the same.
  const Vec2 in = ScreenOf(shadowed), out = ScreenOf(shadowed + Vec3(3, 0, 0));
  const Rgba dark = At(img, int(in.x), int(in.y)), lit = At(img, int(out.x), int(out.y));
  if (GetParam().castShadows) {
    EXPECT_LT(dark.g + 25, lit.g) << dark.g << " in the shadow, " << lit.g << " in the light";
  } else {
    // The same two points must now match, which shows that the darkening in the other case comes
    // from castShadows and not from where the points lie on the floor.
    EXPECT_NEAR(dark.g, lit.g, 4) << "no shadow where the box would cast one";
  }
}

INSTANTIATE_TEST_SUITE_P(Casters, GlRenderShadow,
                         ::testing::Values(Caster{true, "Casting"}, Caster{false, "NotCasting"}),
                         [](const auto& test) { return std::string(test.param.name); });

// A slanted edge of the box over the background: smoothed, the pixels the edge crosses
// take a share of each side; a jagged edge has none between.
struct Smoothing {
  eng::GlRenderer::Antialiasing mode;
  const char* name;
  bool smooth;
};
void PrintTo(const Smoothing& s, std::ostream* os) { *os << s.name; }

class GlRenderEdges : public GlRender, public ::testing::WithParamInterface<Smoothing> {};

TEST_P(GlRenderEdges, SlantedEdgesAreSmoothed) {
  // The engine hands out the general Renderer; the mode and the sample count belong to the GL
  // backend, so a null here means that another backend is running.
  auto* gl = dynamic_cast<eng::GlRenderer*>(&runner_->engine().renderer());
  ASSERT_NE(gl, nullptr);
  gl->SetAntialiasing(GetParam().mode);
  // A sample count of 1 after asking for multisampling means the driver gave none, and there would
  // be no smoothing to measure.
  if (GetParam().mode == eng::GlRenderer::Antialiasing::Multisample && gl->samples() == 1)
    GTEST_SKIP() << "no multisampling on this driver";
  // The turn is about the viewing axis, so the camera still sees just the front face. Its edges
  // become slanted without bringing in a side face whose different shade would be counted as an
  // in-between pixel.
  boxNode_->SetRotation(eng::QuatFromEuler({0, 0, 20}));
  const eng::Image img = Frame();
  const Rgba red = At(img, 360, 640);
  int between = 0;
  // Eighty rows around the middle and the left half of the picture, so that only the box's left
  // edge is crossed.
  for (int y = 600; y < 680; ++y)
    for (int x = 0; x < 360; ++x) {
      const Rgba p = At(img, x, y);
      const int fromBackground = std::abs(p.r - Byte(kBackground.r)) + std::abs(p.b - Byte(kBackground.b));
      const int fromRed = std::abs(p.r - red.r) + std::abs(p.b - red.b);
      // A pixel counts when it is far from both colours, by the summed difference in red and blue.
      // If the face is (200, 0) in those channels and the background (26, 77), an even mix of
      // (113, 38) is 126 from the background and 125 from the face, while a pixel of either colour
      // is near 0 from its own side.
      if (fromBackground > 30 && fromRed > 30) ++between;
    }
  if (GetParam().smooth) {
    // Half the rows is enough: the edge need not leave a clearly mixed pixel in each one.
    EXPECT_GE(between, 40) << "pixels between the box and the background along 80 rows of its left edge";
  } else {
    EXPECT_EQ(between, 0);
  }
  EXPECT_TRUE(IsLitRed(red)) << "the face itself is untouched";
  EXPECT_TRUE(IsBackground(At(img, 20, 640)));
}

INSTANTIATE_TEST_SUITE_P(Modes, GlRenderEdges,
                         ::testing::Values(Smoothing{eng::GlRenderer::Antialiasing::None, "None", false},
                                           Smoothing{eng::GlRenderer::Antialiasing::Multisample, "Multisample", true},
                                           Smoothing{eng::GlRenderer::Antialiasing::EdgeFilter, "EdgeFilter", true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(GlRender, RoundedPanelsLeaveTheirCornersClear) {
  eng::Node& canvas = world().CreateNode("Canvas");
  canvas.AddComponent<eng::Canvas>();
  auto& img = UiNode(canvas, "Panel", {360, 1100}, {200, 100}).AddComponent<eng::UiImage>();
  img.color = {0, 1, 0, 1};
  // The panel covers 260 to 460 by 1050 to 1150. The arc of its bottom-left corner is centred at
  // (300, 1090), and the pixel (262, 1052) lies about 54 from there, beyond the radius of 40.
  // Between the arcs the edges stay straight, so the pixels at the middle of the left and bottom
  // edges are filled.
  img.cornerRadius = 40;
  const eng::Image shot = Frame();
  EXPECT_TRUE(IsBackground(At(shot, 262, 1052))) << "the bottom-left corner is cut";
  EXPECT_TRUE(IsBackground(At(shot, 457, 1147))) << "the top-right corner is cut";
  EXPECT_TRUE(Near(At(shot, 262, 1100), {0, 1, 0, 1}, 1)) << "the middle of the left edge is the panel";
  EXPECT_TRUE(Near(At(shot, 360, 1052), {0, 1, 0, 1}, 1)) << "the middle of the bottom edge is the panel";
}

struct Hidden {
  const char* name;
  bool disableRenderer, deactivateNode;
};
void PrintTo(const Hidden& h, std::ostream* os) { *os << h.name; }

class GlRenderHidden : public GlRender, public ::testing::WithParamInterface<Hidden> {};

// With the box out of the picture, by either route, the centre pixel must show the background.
TEST_P(GlRenderHidden, SkipsDisabledRenderersAndInactiveNodes) {
  if (GetParam().disableRenderer) box_->SetEnabled(false);
  if (GetParam().deactivateNode) boxNode_->SetActive(false);
  EXPECT_TRUE(IsBackground(At(Frame(), 360, 640)));
}

INSTANTIATE_TEST_SUITE_P(Cases, GlRenderHidden,
                         ::testing::Values(Hidden{"RendererDisabled", true, false},
                                           Hidden{"NodeInactive", false, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(GlRender, BlendsSeeThroughColoursOverWhatIsBehind) {
  box_->color = {1, 0, 0, 0.5f};
  const Rgba p = At(Frame(), 360, 640);
  EXPECT_GT(p.r, 80);
  // The red box adds next to no blue, so at alpha 0.5 what remains is half the background's 77,
  // about 38.
  EXPECT_NEAR(p.b, Byte(kBackground.b) / 2, 4);  // half the background shows through
  // The blend must not carry the box's alpha of 0.5 into the frame, which stays opaque.
  EXPECT_EQ(p.a, 255);
}

TEST_F(GlRender, CameraRendersIntoItsTextureAndReadPixelsReadsTheActiveTarget) {
  eng::Node& photoNode = world().CreateNode("PhotoCamera");
  photoNode.SetPosition({0, 0, -5});
  auto& photo = photoNode.AddComponent<eng::Camera>();
  photo.background = {0.9f, 0.9f, 0.2f, 1};
  photo.targetTexture = std::make_shared<eng::RenderTexture>(64, 48);
  Frame();  // the screen has its own frame first

  photo.Render();
  eng::Renderer& renderer = runner_->engine().renderer();
  renderer.SetActiveTarget(photo.targetTexture);
  const eng::Image shot = renderer.ReadPixels(0, 0, 64, 48);
  ASSERT_EQ(shot.width, 64);
  ASSERT_EQ(shot.height, 48);
  EXPECT_TRUE(IsLitRed(At(shot, 32, 24)));
  EXPECT_TRUE(IsBackground(At(shot, 1, 24), photo.background));
  EXPECT_EQ(shot.rgba, photo.targetTexture->pixels.rgba);

  // A rectangle hanging off the target: what lies outside stays blank.
  const eng::Image corner = renderer.ReadPixels(-4, -4, 8, 8);
  ASSERT_EQ(corner.width, 8);
  EXPECT_EQ(At(corner, 1, 1).a, 0);
  EXPECT_TRUE(IsBackground(At(corner, 6, 6), photo.background));
  EXPECT_TRUE(renderer.ReadPixels(0, 0, -3, 5).empty());

  renderer.SetActiveTarget(nullptr);
  EXPECT_TRUE(IsLitRed(At(renderer.ReadPixels(360, 640, 1, 1), 0, 0))) << "with no active target the screen is read";
}

struct Lift {
  // In percent: the flap's top edge stands at 0.5 + weight / 100. Weight 15 puts it at 0.65, below
  // the probe at 0.75, and weight 40 at 0.9, above it.
  float weight;
  bool covered;  // a point 0.75 units above the flap's centre
};
void PrintTo(const Lift& l, std::ostream* os) { *os << "weight " << l.weight; }

class GlRenderBlendShape : public GlRender, public ::testing::WithParamInterface<Lift> {};

TEST_P(GlRenderBlendShape, WeightsMoveTheSilhouette) {
  boxNode_->SetActive(false);
  eng::Node& n = world().CreateNode("Flap");
  auto& flap = n.AddComponent<eng::SkinnedMesh>();
  flap.mesh = Flap();
  flap.color = kRed;
  Frame();  // drawn once at rest, so the weight must reach the uploaded mesh
  flap.SetBlendShapeWeight(0, GetParam().weight);
  const eng::Image img = Frame();
  const Vec2 probe = ScreenOf({0, 0.75f, 0});
  const Vec2 centre = ScreenOf({0, 0, 0});
  // The centre is covered at each weight, which shows that the flap is drawn even in the cases
  // where the probe must see the background.
  EXPECT_TRUE(IsLitRed(At(img, int(centre.x), int(centre.y))));
  const Rgba p = At(img, int(probe.x), int(probe.y));
  if (GetParam().covered) {
    EXPECT_TRUE(IsLitRed(p));
  } else {
    EXPECT_TRUE(IsBackground(p));
  }
}

INSTANTIATE_TEST_SUITE_P(Weights, GlRenderBlendShape,
                         ::testing::Values(Lift{0, false}, Lift{15, false}, Lift{40, true}, Lift{100, true}),
                         [](const auto& test) { return "Weight" + std::to_string(int(test.param.weight)); });

TEST_F(GlRender, ParticlesShowAsPoints) {
  boxNode_->SetActive(false);
  eng::Node& n = world().CreateNode("Spray");
  auto& ps = n.AddComponent<eng::ParticleSystem>();
  ps.color = {1, 1, 1, 1};
  ps.Play();
  const eng::Image img = Frame();
  // Stops here when nothing was emitted, because front() on an empty list is undefined.
  ASSERT_FALSE(ps.particles().empty());
  const Vec2 at = ScreenOf(ps.particles().front().position);
  EXPECT_FALSE(IsBackground(At(img, int(at.x), int(at.y))));
}

// A particle with a sprite shows the sprite's shape in the particle's own colour, at the
// system's size: here a sprite whose left half alone is opaque.
TEST_F(GlRender, SpriteParticlesShowTheSpritesShapeInTheirColour) {
  boxNode_->SetActive(false);
  auto half = std::make_shared<eng::Image>(8, 8);
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      uint8_t* p = half->pixel(x, y);
      p[0] = p[1] = p[2] = 255;
      p[3] = x < 4 ? 255 : 0;
    }
  auto& ps = world().CreateNode("Stars").AddComponent<eng::ParticleSystem>();
  ps.sprite = half;
  ps.colors = {{0, 1, 0, 1}};
  ps.size = 0.5f;  // about 110 pixels across, 5 units in front of the camera
  ps.speed = ps.spread = ps.gravity = 0;
  ps.Emit(1);
  const eng::Image img = Frame();
  ASSERT_EQ(ps.particles().size(), 1u);
  const Vec2 at = ScreenOf(ps.particles().front().position);
  EXPECT_TRUE(Near(At(img, int(at.x) - 25, int(at.y)), {0, 1, 0, 1}, 8)) << "the opaque half, in green";
  EXPECT_TRUE(IsBackground(At(img, int(at.x) + 25, int(at.y)))) << "the clear half";
  EXPECT_TRUE(IsBackground(At(img, int(at.x) - 75, int(at.y)))) << "beyond the particle's size";
}

TEST_F(GlRender, OverlayDrawingLandsOnTopOfTheFrame) {
  eng::Renderer& renderer = runner_->engine().renderer();
  runner_->engine().AddRenderHook([&renderer] {
    eng::Renderer& r = renderer;
    r.DrawRect({0, 0}, {100, 100}, {0, 0, 1, 1});
    eng::Image checker(2, 1);
    // Only the coloured channel and alpha are written; the other bytes are expected to be zero in
    // a new image, giving one red and one green pixel.
    checker.pixel(0, 0)[0] = 255, checker.pixel(0, 0)[3] = 255;
    checker.pixel(1, 0)[1] = 255, checker.pixel(1, 0)[3] = 255;
    // Stretched to 120 by 80, each source pixel covers 60 columns. The checks at x = 305 and x =
    // 415 stay near the outer edges, away from the middle where scaling may mix the two.
    r.DrawImage({300, 600}, {420, 680}, checker);
    r.DrawText({500, 20}, "Ad", 40, {1, 1, 1, 1});
  });
  const eng::Image img = Frame();
  EXPECT_TRUE(Near(At(img, 50, 50), {0, 0, 1, 1}, 1));
  EXPECT_TRUE(Near(At(img, 305, 640), {1, 0, 0, 1}, 2)) << "the image's left pixel";
  EXPECT_TRUE(Near(At(img, 415, 640), {0, 1, 0, 1}, 2)) << "the image's right pixel";
  // The measured size bounds the search for glyph pixels, so this also checks that MeasureText and
  // DrawText agree on where the text lies.
  const Vec2 box = renderer.MeasureText("Ad", 40);
  EXPECT_GT(box.x, 20);
  EXPECT_GT(box.y, 30);
  int lit = 0;
  for (int y = 20; y < 20 + int(box.y); ++y)
    for (int x = 500; x < 500 + int(box.x); ++x) lit += At(img, x, y).r > 200 && At(img, x, y).b > 200;
  EXPECT_GT(lit, 50);
}

// The capture's deferred read keeps the frame it was asked in: the frames drawn while
// the read waits for its fence go to another target, and the screen stays right.
TEST_F(GlRender, AScreenCaptureIsTheFrameItWasAskedInWhileLaterFramesGoOn) {
  storage_test::TempDir dir;
  eng::Services& s = runner_->engine().services();
  // Sends the pictures to a temporary folder for this test; it must be in place before the capture
  // is asked for.
  s.pictures = eng::PictureStore(dir.path());
  // Only asks for the capture: the picture is that of the next frame, still with the red box.
  ASSERT_TRUE(s.CaptureScreenshot("shot.png"));
  const eng::Image asked = Frame();
  EXPECT_TRUE(IsLitRed(At(asked, 360, 640)));
  box_->color = {0, 1, 0, 1};  // later frames show a green box
  eng::Image later;
  for (int i = 0; i < 3; ++i) later = Frame();
  EXPECT_GT(At(later, 360, 640).g, 100) << "later frames are drawn and shown";
  // Completes the pending capture, so that the file can be read on the next line without waiting
  // for further frames.
  s.capture->Flush();
  const auto shot = s.pictures.Read("shot.png");
  ASSERT_TRUE(shot.has_value());
  ASSERT_EQ(shot->width, asked.width);
  ASSERT_EQ(shot->height, asked.height);
  // The comparison is exact because PNG loses nothing; a single pixel taken from a later, green
  // frame would fail it.
  EXPECT_EQ(shot->rgba, asked.rgba);
  EXPECT_GT(At(Frame(), 360, 640).g, 100);
}

TEST_F(GlRender, ChangingTextDoesNotGrowTheCacheWithoutBound) {
  eng::Node& canvas = world().CreateNode("Canvas");
  canvas.AddComponent<eng::Canvas>();
  auto& counter = UiNode(canvas, "Likes", {360, 300}, {300, 60}).AddComponent<eng::Text>();
  auto* gl = dynamic_cast<eng::GlRenderer*>(&runner_->engine().renderer());
  ASSERT_NE(gl, nullptr);
  // Each pass shows a string not seen before, 100000 to 100399. With 400 texts made and fewer than
  // 250 cached at the end, old entries must have been dropped along the way.
  for (int i = 0; i < 400; ++i) {
    counter.text = std::to_string(100000 + i);
    runner_->engine().Frame(1.0f / 60);
  }
  EXPECT_LT(gl->cachedTexts(), 250u);
}

// How near b is to a, in dB (same sizes): about 30 and up reads as the same picture.
double Psnr(const eng::Image& a, const eng::Image& b) {
  double sum = 0;
  for (size_t i = 0; i < a.rgba.size(); ++i) {
    if (i % 4 == 3) continue;
    const double d = static_cast<double>(a.rgba[i]) - b.rgba[i];
    sum += d * d;
  }
  const double mse = sum / (static_cast<double>(a.rgba.size()) * 0.75);
  return mse == 0 ? 99.0 : 10 * std::log10(255.0 * 255.0 / mse);
}

// The scene drawn at half the drawable's resolution and stretched back: the same picture,
// a little softer; the UI drawn on it keeps the drawable's full resolution (a panel's
// edge on an odd pixel stays a clean step, which a stretched half picture would blur).
TEST_F(GlRender, AHalfRenderScaleDrawsTheSameSceneSofterAndTheUiSharp) {
  auto* gl = dynamic_cast<eng::GlRenderer*>(&runner_->engine().renderer());
  ASSERT_NE(gl, nullptr);
  eng::Node& canvas = world().CreateNode("Canvas");
  canvas.AddComponent<eng::Canvas>();
  const Color green{0, 1, 0, 1};
  UiNode(canvas, "Panel", {151, 201}, {100, 100}).AddComponent<eng::UiImage>().color = green;  // x 101 to 201
  const eng::Image full = Frame();
  EXPECT_EQ(gl->lastScene().width, 720);
  gl->SetRenderScale(0.5f);
  const eng::Image half = Frame();
  EXPECT_EQ(gl->lastScene().width, 360);
  EXPECT_EQ(gl->lastScene().height, 640);
  ASSERT_EQ(half.width, 720);
  ASSERT_EQ(half.height, 1280);
  const double psnr = Psnr(full, half);
  EXPECT_GT(psnr, 30) << "the same picture";
  EXPECT_LT(psnr, 99) << "drawn at another resolution";
  EXPECT_TRUE(IsLitRed(At(half, 360, 640)));
  for (int y : {160, 200, 240}) {
    EXPECT_TRUE(IsBackground(At(half, 100, y))) << y;
    EXPECT_TRUE(Near(At(half, 101, y), green, 1)) << y;
    EXPECT_TRUE(Near(At(half, 200, y), green, 1)) << y;
    EXPECT_TRUE(IsBackground(At(half, 201, y))) << y;
  }
}

// A screenshot (and a read of the screen) is the screen's size whatever the drawable's;
// a camera's texture keeps its own.
TEST_F(GlRender, ScreenshotsAreTheScreensSizeOnAnyDrawable) {
  eng::Renderer& r = runner_->engine().renderer();
  eng::Node& photo = world().CreateNode("Photo");
  photo.SetPosition({0, 0, -5});
  auto& lens = photo.AddComponent<eng::Camera>();
  lens.targetTexture = std::make_shared<eng::RenderTexture>(256, 192);
  lens.background = kBackground;
  for (eng::Screen drawable : {eng::Screen{360, 640}, eng::Screen{1440, 2560}, eng::Screen{720, 1280}}) {
    SCOPED_TRACE(std::to_string(drawable.width) + "x" + std::to_string(drawable.height));
    r.SetDrawableSize(drawable.width, drawable.height);
    const eng::Image shot = Frame();
    ASSERT_EQ(shot.width, 720);
    ASSERT_EQ(shot.height, 1280);
    EXPECT_TRUE(IsLitRed(At(shot, 360, 640)));
    EXPECT_TRUE(IsBackground(At(shot, 20, 640)));
    EXPECT_EQ(r.ReadPixels(0, 0, 720, 1280).rgba, shot.rgba);
    const eng::Image later = r.ReadScreenLater()->Take();
    EXPECT_EQ(later.width, 720);
    EXPECT_EQ(later.height, 1280);
    r.RenderCamera(lens);
    EXPECT_EQ(lens.targetTexture->pixels.width, 256);
    EXPECT_EQ(lens.targetTexture->pixels.height, 192);
    EXPECT_TRUE(IsLitRed(At(lens.targetTexture->pixels, 128, 96)));
  }
}

// Text is rasterised at its size on the drawable and measured in the screen's units, so
// its box keeps its size in the layout on any drawable.
TEST_F(GlRender, TextKeepsItsSizeInScreenUnitsOnALargerDrawable) {
  eng::Renderer& r = runner_->engine().renderer();
  const Vec2 atScreen = r.MeasureText("Hello 42", 48);
  r.SetDrawableSize(1440, 2560);
  const Vec2 atDouble = r.MeasureText("Hello 42", 48);
  EXPECT_NEAR(atDouble.x, atScreen.x, 0.05f * atScreen.x);
  EXPECT_NEAR(atDouble.y, atScreen.y, 0.05f * atScreen.y);
}

// Digits sit on a grid of one cell each (tabular): a counter keeps its width whatever its
// value, and each digit is drawn a whole cell after the one before it.
TEST_F(GlRender, DigitsAreEvenlySpaced) {
  eng::Renderer& r = runner_->engine().renderer();
  const float cell = r.MeasureText("1", 48).x;
  ASSERT_GT(cell, 0);
  for (const char* digits : {"0", "4", "8", "7"}) EXPECT_EQ(r.MeasureText(digits, 48).x, cell) << digits;
  for (const char* number : {"1111", "1000", "8888", "2468"})
    EXPECT_EQ(r.MeasureText(number, 48).x, 4 * cell) << number;

  runner_->engine().AddRenderHook([&r] {
    r.DrawText({100, 100}, "11", 48, {1, 1, 1, 1});
    r.DrawText({100, 300}, "1", 48, {1, 1, 1, 1});
  });
  const eng::Image img = Frame();
  // The columns with ink in a band of rows.
  auto ink = [&](int y0) {
    std::vector<int> columns;
    for (int x = 90; x < 300; ++x)
      for (int y = y0; y < y0 + 60; ++y)
        if (!Near(At(img, x, y), kBackground, 60)) {
          columns.push_back(x);
          break;
        }
    return columns;
  };
  const std::vector<int> one = ink(100 + 0 * 200 + 200), pair = ink(100);
  ASSERT_FALSE(one.empty());
  std::vector<int> want = one;
  for (int x : one) want.push_back(x + static_cast<int>(cell));
  EXPECT_EQ(pair, want) << "the second 1 is the first moved by one cell";
}

// A mesh's buffers are made once and drawn from every frame; a mesh edited in place to
// another size is uploaded again (its new triangle shows); meshes replaced every frame
// do not pile up.
TEST_F(GlRender, TheMeshCacheReusesBuffersAndUploadsAResizedMesh) {
  auto* gl = dynamic_cast<eng::GlRenderer*>(&runner_->engine().renderer());
  ASSERT_NE(gl, nullptr);
  Frame();
  const uint32_t buffers = gl->MeshBuffersOf(*box_);
  ASSERT_NE(buffers, 0u);
  for (int i = 0; i < 3; ++i) Frame();
  EXPECT_EQ(gl->MeshBuffersOf(*box_), buffers);
  EXPECT_EQ(gl->cachedMeshes(), 1u);

  const Vec2 right = ScreenOf({1.12f, 0, -1});
  EXPECT_TRUE(IsBackground(At(Frame(), static_cast<int>(right.x), static_cast<int>(right.y))));
  // A triangle out to the right of the box, in the box's own space (scaled by 2).
  eng::Mesh& m = *box_->mesh;
  const auto base = static_cast<uint32_t>(m.positions.size());
  m.positions.insert(m.positions.end(), {{0.5f, -0.3f, -0.5f}, {0.64f, 0, -0.5f}, {0.5f, 0.3f, -0.5f}});
  m.normals.insert(m.normals.end(), 3, Vec3(0, 0, -1));
  m.indices.insert(m.indices.end(), {base, base + 1, base + 2});
  EXPECT_TRUE(IsLitRed(At(Frame(), static_cast<int>(right.x), static_cast<int>(right.y))));
  EXPECT_EQ(gl->cachedMeshes(), 1u);

  for (int i = 0; i < 70; ++i) {  // past a sweep (every 60 frames)
    box_->mesh = Box();
    runner_->engine().Frame(1.0f / 60);
  }
  EXPECT_LT(gl->cachedMeshes(), 40u) << "the replaced meshes' buffers are freed";
}

// Offscreen nothing swaps, so each frame of the runner's loop is ended by hand: the
// driver is never more than a frame behind (llvmpipe held every frame's work before).
TEST_F(GlRender, EveryOffscreenFrameOfTheRunnerIsEnded) {
  auto* gl = dynamic_cast<eng::GlRenderer*>(&runner_->engine().renderer());
  ASSERT_NE(gl, nullptr);
  for (int i = 0; i < 5; ++i) Frame();
  // Taking a screenshot after each frame must not count as ending another one.
  EXPECT_EQ(gl->framesEnded(), 5u);
  EXPECT_TRUE(IsLitRed(At(runner_->Screenshot(), 360, 640)));
}

TEST(GlRunner, LetterboxCentresTheFrame) {
  struct Case {
    int ww, wh;
    eng::GlRenderer::Viewport want;
  } cases[] = {{360, 640, {0, 0, 360, 640}}, {720, 640, {180, 0, 360, 640}}, {360, 1000, {0, 180, 360, 640}}};
  for (const Case& c : cases) {
    // The 720 by 1280 frame is scaled by the smaller of the two ratios and centred. A 720 by 640
    // window gives min(1, 0.5) = 0.5, so 360 by 640 with bars of (720 - 360) / 2 = 180 left and
    // right; a 360 by 1000 window gets its bars of 180 above and below.
    auto v = eng::GlRenderer::Letterbox(c.ww, c.wh, 720, 1280);
    EXPECT_EQ(v.x, c.want.x);
    EXPECT_EQ(v.y, c.want.y);
    EXPECT_EQ(v.width, c.want.width);
    EXPECT_EQ(v.height, c.want.height);
  }
}

}  // namespace
