// The backend-neutral frame, headless: what a camera's draw lists hold (culled to the
// view and the light's box, opaque nearest first, see-through farthest first, skinned
// meshes culled by their posed bounds) and the UI's order and layout.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/frame.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;

eng::MeshPtr Cube() {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "cube";
  for (int i = 0; i < 8; ++i)
    m->positions.emplace_back(i & 1 ? 0.5f : -0.5f, i & 2 ? 0.5f : -0.5f, i & 4 ? 0.5f : -0.5f);
  m->indices = {0, 1, 3, 0, 3, 2, 4, 5, 7, 4, 7, 6, 0, 1, 5, 0, 5, 4};
  return m;
}

class RenderFrame : public ::testing::Test {
 protected:
  RenderFrame() {
    engine.screen() = {720, 1280};
    eng::Node& cam = world().CreateNode("Main Camera");
    cam.SetTag("MainCamera");
    cam.SetPosition({0, 0, -5});  // looking down +z
    camera = &cam.AddComponent<eng::Camera>();
  }
  eng::World& world() { return engine.world(); }
  eng::MeshRenderer& Shape(const std::string& name, Vec3 at, float alpha = 1) {
    eng::Node& n = world().CreateNode(name);
    n.SetPosition(at);
    auto& r = n.AddComponent<eng::MeshRenderer>();
    r.mesh = Cube();
    r.color = {1, 0, 0, alpha};
    return r;
  }
  eng::SceneList Build() {
    eng::SceneList out;
    builder.BuildScene(*camera, 720, 1280, out);
    return out;
  }
  // The names of the listed items, in list order.
  static std::vector<std::string> Names(const eng::SceneList& s, const std::vector<uint32_t>& list) {
    std::vector<std::string> out;
    for (uint32_t i : list) out.push_back(s.items[i].renderer->node().name());
    return out;
  }

  eng::Engine engine;
  eng::Camera* camera = nullptr;
  eng::FrameBuilder builder;
};

TEST_F(RenderFrame, ShapesOutsideTheViewAreCulledAndInsideAreKept) {
  struct Case {
    const char* name;
    Vec3 at;
    bool inView;
  } cases[] = {
      {"ahead", {0, 0, 0}, true},
      {"at the left edge", {-2.2f, 0, 0}, true},  // the cube's right half inside the view
      {"far left", {-20, 0, 0}, false},
      {"behind", {0, 0, -12}, false},
      {"past the far plane", {0, 0, 2000}, false},
  };
  for (const Case& c : cases) Shape(c.name, c.at);
  const eng::SceneList s = Build();
  ASSERT_EQ(s.items.size(), std::size(cases));
  const std::vector<std::string> drawn = Names(s, s.opaque);
  for (const Case& c : cases)
    EXPECT_EQ(std::find(drawn.begin(), drawn.end(), c.name) != drawn.end(), c.inView) << c.name;
}

TEST_F(RenderFrame, OpaqueShapesGoNearestFirstAndSeeThroughOnesFarthestFirst) {
  Shape("opaque far", {0, 0, 4});
  Shape("glass near", {0, 0, 1}, 0.5f);
  Shape("opaque near", {0, 0, 0});
  Shape("glass far", {0, 0, 5}, 0.5f);
  Shape("opaque middle", {0, 0, 2});
  Shape("glass middle", {0, 0, 3}, 0.5f);
  const eng::SceneList s = Build();
  EXPECT_EQ(Names(s, s.opaque), (std::vector<std::string>{"opaque near", "opaque middle", "opaque far"}));
  EXPECT_EQ(Names(s, s.blended), (std::vector<std::string>{"glass far", "glass middle", "glass near"}));
}

TEST_F(RenderFrame, OnlyOpaqueCastingShapesGoIntoTheShadowMap) {
  Shape("caster", {0, 0, 0});
  Shape("glass", {1, 0, 0}, 0.5f);
  Shape("held tool", {-1, 0, 0}).castShadows = false;
  const eng::SceneList s = Build();
  EXPECT_EQ(Names(s, s.casters), (std::vector<std::string>{"caster"}));
}

TEST_F(RenderFrame, HiddenRenderersAreNotListed) {
  Shape("shown", {0, 0, 0});
  Shape("disabled", {0, 0, 0}).SetEnabled(false);
  Shape("inactive", {0, 0, 0}).node().SetActive(false);
  Shape("clear", {0, 0, 0}, 0);
  Shape("no mesh", {0, 0, 0}).mesh = nullptr;
  Shape("flat", {0, 0, 0}).node().SetLocalScale({1, 0, 1});
  world().DestroyImmediate(Shape("gone", {0, 0, 0}).node());
  const eng::SceneList s = Build();
  EXPECT_EQ(Names(s, s.opaque), (std::vector<std::string>{"shown"}));
}

TEST_F(RenderFrame, AMeshWithIndicesPastItsVerticesIsLeftOutAndNamedOnce) {
  auto& bad = Shape("broken", {0, 0, 0});
  auto mesh = Cube();
  mesh->indices.push_back(0);
  mesh->indices.push_back(1);
  mesh->indices.push_back(99);
  bad.mesh = mesh;
  eng::log::Capture log;
  EXPECT_TRUE(Build().items.empty());
  EXPECT_TRUE(Build().items.empty());
  EXPECT_EQ(log.Count(eng::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains(eng::log::Level::Error, "Mesh 'cube' on "));
  EXPECT_TRUE(log.Contains(eng::log::Level::Error, "broken has triangle indices past its 8 vertices"));
}

// A mesh edited in place to more vertices gets its bounds again.
TEST_F(RenderFrame, AMeshThatChangesSizeIsMeasuredAgain) {
  auto& r = Shape("growing", {0, 0, 0});
  EXPECT_FLOAT_EQ(builder.ShapeFor(r)->boundsMax.x, 0.5f);
  auto& m = const_cast<eng::Mesh&>(*r.mesh);
  m.positions.emplace_back(3, 0, 0);
  m.indices.insert(m.indices.end(), {0, 1, 8});
  EXPECT_FLOAT_EQ(builder.ShapeFor(r)->boundsMax.x, 3.0f);
  EXPECT_EQ(builder.cachedShapes(), 1u);
}

// A skinned quad at the origin whose one joint moves it: culled where its pose puts it,
// not where its rest pose is.
TEST_F(RenderFrame, ASkinnedMeshIsCulledByItsPosedBounds) {
  struct Case {
    const char* name;
    Vec3 joint;
    bool inView;
  } cases[] = {{"at rest", {0, 0, 0}, true}, {"moved away", {40, 0, 0}, false}, {"moved back in", {1, 0, 0}, true}};
  eng::Node& joint = world().CreateNode("Joint");
  auto& r = Shape("skinned", {0, 0, 0});
  auto m = Cube();
  m->joints.assign(m->positions.size(), glm::u16vec4(0));
  m->weights.assign(m->positions.size(), eng::Vec4(1, 0, 0, 0));
  r.mesh = m;
  auto skin = std::make_shared<eng::SkinJoints>();
  skin->joints.emplace_back(&joint);
  skin->inverseBind.emplace_back(1);
  r.skin = skin;
  for (const Case& c : cases) {
    joint.SetPosition(c.joint);
    const eng::SceneList s = Build();
    ASSERT_EQ(s.items.size(), 1u);
    EXPECT_EQ(s.items[0].joints, 0) << c.name;
    EXPECT_EQ(s.items[0].jointCount, 1) << c.name;
    EXPECT_NEAR(s.items[0].boundsMin.x, c.joint.x - 0.5f, 1e-4) << c.name;
    EXPECT_EQ(s.opaque.size(), c.inView ? 1u : 0u) << c.name;
  }
}

TEST_F(RenderFrame, ParticlesAreListedPerSystem) {
  auto& ps = world().CreateNode("Sparks").AddComponent<eng::ParticleSystem>();
  ps.Play();
  ps.Simulate(0.1f);
  world().CreateNode("Idle").AddComponent<eng::ParticleSystem>();
  const eng::SceneList s = Build();
  ASSERT_EQ(s.particles.size(), 1u);
  EXPECT_EQ(s.particles[0].points.size(), ps.particles().size());
}

// A burst: every particle at once, evenly round the node's forward axis (every other one
// reaching 0.7 as far), in the palette's colours in turn, fading out over its last
// moments; the system's sprite and size go with its points to the renderer.
TEST_F(RenderFrame, ABurstSpreadsRoundItsAxisInThePalettesColoursAndFades) {
  eng::Node& n = world().CreateNode("Burst");
  auto& ps = n.AddComponent<eng::ParticleSystem>();
  const Color gold{1, 0.8f, 0.2f, 1}, pink{1, 0.5f, 0.7f, 1};
  ps.colors = {gold, pink};
  ps.sprite = std::make_shared<eng::Image>(4, 4);
  ps.size = 0.3f;
  ps.speed = 0;
  ps.spread = 2;
  ps.gravity = 0;
  ps.lifetime = 1;
  ps.fadeSeconds = 0.5f;
  ps.Emit(4);
  EXPECT_EQ(ps.playCount(), 0) << "a burst is not a play";
  ASSERT_EQ(ps.particles().size(), 4u);
  const Vec3 expected[] = {{2, 0, 0}, {0, 1.4f, 0}, {-2, 0, 0}, {0, -1.4f, 0}};  // right, up, left, down
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_NEAR(glm::length(ps.particles()[i].velocity - expected[i]), 0, 1e-4f) << i;
    EXPECT_EQ(ps.particles()[i].color.r, (i % 2 == 0 ? gold : pink).r) << i;
    EXPECT_EQ(ps.particles()[i].color.g, (i % 2 == 0 ? gold : pink).g) << i;
  }
  ps.Simulate(0.25f);
  eng::SceneList s = Build();
  ASSERT_EQ(s.particles.size(), 1u);
  EXPECT_EQ(s.particles[0].sprite, ps.sprite);
  EXPECT_FLOAT_EQ(s.particles[0].size, 0.3f);
  ASSERT_EQ(s.particles[0].colors.size(), 4u);
  EXPECT_FLOAT_EQ(s.particles[0].colors[0].a, 1) << "not yet fading";
  ps.Simulate(0.5f);  // a quarter of a second left: half faded
  s = Build();
  ASSERT_EQ(s.particles[0].colors.size(), 4u);
  EXPECT_NEAR(s.particles[0].colors[1].a, 0.5f, 1e-4f);
  EXPECT_FLOAT_EQ(s.particles[0].colors[1].g, pink.g);
  ps.Simulate(0.3f);
  EXPECT_TRUE(ps.particles().empty()) << "gone after their lifetime";
  EXPECT_TRUE(Build().particles.empty());

  // A system that bursts on Play throws its burst on every Play, playing or not.
  ps.burstOnPlay = 6;
  ps.rate = 0;
  ps.Play();
  EXPECT_EQ(ps.particles().size(), 6u);
  ps.Play();
  EXPECT_EQ(ps.particles().size(), 12u);
  EXPECT_EQ(ps.playCount(), 1);
}

// Text as a fixed-width font would draw it: 10 pixels a character, 20 high, lines 24 apart.
class FixedText final : public eng::TextMetrics {
 public:
  float LineSkip(int size) override { return 24; }
  Vec2 LineBox(std::string_view line, int size) override {
    return line.empty() ? Vec2(0) : Vec2(10.0f * static_cast<float>(line.size()), 20);
  }
};

class RenderUi : public RenderFrame {
 protected:
  eng::Node& CanvasNode(const char* name, int sortingOrder, eng::Node* parent = nullptr) {
    eng::Node& n = world().CreateNode(name, parent);
    n.AddComponent<eng::Canvas>().sortingOrder = sortingOrder;
    return n;
  }
  eng::Node& Panel(eng::Node& parent, const char* name, Vec2 at, Color color) {
    eng::Node& n = world().CreateNode(name, &parent);
    n.SetPosition(Vec3(at, 0));
    n.AddComponent<eng::RectTransform>().size = {100, 50};
    n.AddComponent<eng::UiImage>().color = color;
    return n;
  }
  std::vector<eng::UiDraw> BuildUi() {
    std::vector<eng::UiDraw> out;
    builder.BuildUi(engine, text, out);
    return out;
  }
  // Each draw's colour's red, which the panels below use as their number.
  static std::vector<int> Order(const std::vector<eng::UiDraw>& ui) {
    std::vector<int> out;
    for (const eng::UiDraw& d : ui) out.push_back(static_cast<int>(std::lround(d.color.r * 10)));
    return out;
  }
  FixedText text;
};

TEST_F(RenderUi, CanvasesGoBySortingOrderThenSceneOrder) {
  // In the scene: Top, First, Second, Back; their canvases attached in another order, so
  // the registry's order must not decide between equal sorting orders.
  eng::Node& top = world().CreateNode("Top");
  eng::Node& first = world().CreateNode("First");
  eng::Node& second = world().CreateNode("Second");
  eng::Node& back = world().CreateNode("Back");
  for (auto [node, order] : {std::pair{&second, 0}, {&back, -1}, {&first, 0}, {&top, 5}})
    node->AddComponent<eng::Canvas>().sortingOrder = order;
  Panel(second, "3", {10, 10}, {0.3f, 0, 0, 1});
  Panel(top, "5", {10, 10}, {0.5f, 0, 0, 1});
  Panel(first, "1", {10, 10}, {0.1f, 0, 0, 1});
  Panel(first, "2", {10, 10}, {0.2f, 0, 0, 1});
  Panel(back, "0", {10, 10}, {0.0f, 0, 0, 1});
  EXPECT_EQ(Order(BuildUi()), (std::vector<int>{0, 1, 2, 3, 5}));
}

TEST_F(RenderUi, ANestedCanvasIsDrawnInlineOnce) {
  eng::Node& outer = CanvasNode("Outer", 0);
  Panel(outer, "a", {10, 10}, {0.1f, 0, 0, 1});
  eng::Node& inner = CanvasNode("Inner", 9, &outer);
  Panel(inner, "b", {10, 10}, {0.2f, 0, 0, 1});
  Panel(outer, "c", {10, 10}, {0.3f, 0, 0, 1});
  Panel(outer, "off", {10, 10}, {0.8f, 0, 0, 1}).SetActive(false);
  eng::Node& hidden = CanvasNode("Hidden", 0);
  Panel(hidden, "h", {10, 10}, {0.9f, 0, 0, 1});
  hidden.SetActive(false);
  EXPECT_EQ(Order(BuildUi()), (std::vector<int>{1, 2, 3}));
}

TEST_F(RenderUi, TextIsCentredLineUnderLineAndPanelsCastTheirShadowFirst) {
  eng::Node& canvas = CanvasNode("Canvas", 0);
  eng::Node& panel = Panel(canvas, "Panel", {200, 300}, {1, 1, 1, 1});
  panel.GetComponent<eng::UiImage>()->shadow = 10;
  panel.GetComponent<eng::UiImage>()->cornerRadius = 8;
  auto& label = panel.AddComponent<eng::Text>();
  label.text = "abcd\n\nab";
  label.fontSize = 30;
  const std::vector<eng::UiDraw> ui = BuildUi();
  ASSERT_EQ(ui.size(), 4u);  // shadow, panel, two lines (the empty one draws nothing)
  EXPECT_GT(ui[0].softness, 0) << "the shadow under the panel";
  EXPECT_LT(ui[0].min.y, ui[1].min.y);
  EXPECT_FLOAT_EQ(ui[1].radius, 8);
  EXPECT_EQ(ui[2].kind, eng::UiDraw::Kind::Text);
  EXPECT_EQ(ui[2].text, "abcd");
  EXPECT_EQ(ui[3].text, "ab");
  // Three lines 24 apart centred on y = 300: tops at 336, 312, 288; each box drawn up from
  // the line's bottom, one skip below its top.
  EXPECT_EQ(ui[2].min, Vec2(180, 312));
  EXPECT_EQ(ui[2].max, Vec2(220, 332));
  EXPECT_EQ(ui[3].min, Vec2(190, 264));
}

}  // namespace
