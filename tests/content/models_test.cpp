// The committed models: each one the scenes use reads without a warning, keeps the node
// names the builders and the game look for, stays within its triangle budget, and faces
// the way the scene expects; the salon built headless decodes no texture.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <tuple>
#include <vector>

#include "content/content.h"
#include "game/statics.h"
#include "platform/assets/gltf.h"
#include "platform/log/log.h"
#include "platform/render/drawables.h"
#include "platform/runtime/engine.h"

namespace {

struct ModelCase {
  const char* path;
  std::vector<std::string> nodes;  // names the game or the builders rely on
  size_t maxTriangles;
};

// Each entry of the table below runs as a test of its own, so one bad model does not hide the
// results of the others.
class CommittedModel : public ::testing::TestWithParam<ModelCase> {};

TEST_P(CommittedModel, ReadsCleanlyWithItsNamesAndWithinItsBudget) {
  const ModelCase& c = GetParam();
  eng::ModelLoadResult r = eng::LoadModel(std::string(SALON_ASSETS_DIR) + "/" + c.path + ".glb");
  ASSERT_TRUE(r.model) << r.error;
  for (const std::string& w : r.warnings) ADD_FAILURE() << w;
  for (const std::string& n : c.nodes) EXPECT_GE(r.model->FindNode(n), 0) << n;
  EXPECT_GT(r.model->TriangleCount(), 0u);
  EXPECT_LE(r.model->TriangleCount(), c.maxTriangles);
  for (const eng::ModelMesh& m : r.model->meshes)
    for (const eng::ModelPrimitive& p : m.primitives) {
      ASSERT_TRUE(p.material) << m.name << " has a material";
      // The shared white material shows its parts' colours only through the vertices'.
      if (p.material->name != "Painted") continue;
      ASSERT_EQ(p.mesh->colors.size(), p.mesh->positions.size()) << m.name;
      EXPECT_TRUE(
          std::any_of(p.mesh->colors.begin(), p.mesh->colors.end(),
                      [](eng::Vec4 colour) { return colour.x < 0.99f || colour.y < 0.99f || colour.z < 0.99f; }))
          << m.name << ": painted parts are not all white";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Assets, CommittedModel,
    ::testing::Values(
        ModelCase{"salon/room", {"Salon", "Floor", "BackWall", "Mirror", "Shelf"}, 20000},
        ModelCase{"salon/chair", {"Chair"}, 6000}, ModelCase{"tools/tray", {"ToolTray"}, 3000},
        ModelCase{"tools/highlighter", {"Highlighter"}, 3000}, ModelCase{"tools/needle", {"Needle"}, 3000},
        ModelCase{"tools/loop_handle", {"LoopHandle"}, 3000}, ModelCase{"tools/loop_ring", {"LoopRing"}, 3000},
        ModelCase{"tools/pinch_machine", {"PinchMachine"}, 3000}, ModelCase{"tools/tweezer", {"Tweezer"}, 3000},
        ModelCase{"tools/nose_hair_trimmer", {"NoseHairTrimmer"}, 3000}, ModelCase{"tools/clipper", {"Clipper"}, 3000},
        ModelCase{"tools/bottle", {"Bottle"}, 3000}, ModelCase{"tools/blackhead_remover", {"BlackHeadRemover"}, 3000},
        ModelCase{"jewellery/stud", {"Stud"}, 1500}, ModelCase{"jewellery/hoop", {"Hoop"}, 1500},
        ModelCase{"jewellery/dangle", {"Dangle"}, 1500}, ModelCase{"jewellery/rack", {"Rack"}, 1500},
        ModelCase{"jewellery/lock", {"Padlock"}, 1500}, ModelCase{"kits/lipstick", {"Lipstick"}, 2500},
        ModelCase{"kits/mascara", {"Mascara"}, 2500}, ModelCase{"kits/brush", {"Brush"}, 2500},
        ModelCase{"kits/pencil", {"Pencil"}, 2500}, ModelCase{"kits/powder", {"Powder"}, 2500},
        ModelCase{"kits/palette", {"Palette"}, 2500}, ModelCase{"kits/nail_polish", {"NailPolish"}, 2500},
        ModelCase{"kits/perfume", {"Perfume"}, 2500}, ModelCase{"kits/blush", {"Blush"}, 2500}),
    [](const auto& test) {
      std::string name = test.param.path;
      for (char& ch : name)
        if (ch == '/') ch = '_';
      return name;
    });

// The bounds of the model's meshes in its own frame (rest pose, node poses applied).
struct Bounds {
  // Starts inside out, so the first vertex replaces both corners. If the model does not load or
  // the node is not found, the box stays at 1e9 and -1e9, and the position and size checks below
  // fail instead of passing on an empty box.
  eng::Vec3 min{1e9f}, max{-1e9f};
};
void Grow(const eng::Model& m, int node, const eng::Mat4& parent, Bounds& b) {
  const eng::ModelNode& n = m.nodes[node];
  eng::Mat4 local =
      glm::translate(eng::Mat4(1), n.position) * glm::mat4_cast(n.rotation) * glm::scale(eng::Mat4(1), n.scale);
  eng::Mat4 world = parent * local;
  if (n.mesh >= 0)
    for (const eng::ModelPrimitive& p : m.meshes[n.mesh].primitives)
      for (eng::Vec3 v : p.mesh->positions) {
        eng::Vec3 w(world * eng::Vec4(v, 1));
        b.min = glm::min(b.min, w);
        b.max = glm::max(b.max, w);
      }
  for (int c : n.children) Grow(m, c, world, b);
}
// Of the whole model, or of one named node's subtree (the model's roots at the origin,
// so that node's parents must be unmoved, as the scripts leave them).
Bounds BoundsOf(const char* path, const char* node = nullptr) {
  eng::ModelLoadResult r = eng::LoadModel(std::string(SALON_ASSETS_DIR) + "/" + path + ".glb", {false});
  Bounds b;
  if (!r.model) return b;
  if (node) {
    if (int n = r.model->FindNode(node); n >= 0) Grow(*r.model, n, eng::Mat4(1), b);
    return b;
  }
  for (int root : r.model->roots) Grow(*r.model, root, eng::Mat4(1), b);
  return b;
}

// Where the scene puts a model decides which way it must face and how large it is.
TEST(CommittedModels, SitWhereTheSceneExpectsThem) {
  Bounds chair = BoundsOf("salon/chair");
  EXPECT_NEAR(chair.min.y, 0, 0.01f) << "the chair stands on the floor";
  EXPECT_GT(chair.max.z, 0.4f) << "its back behind the customer (+z)";
  EXPECT_LT(chair.max.y, 2.3f) << "below the seated head";
  Bounds floor = BoundsOf("salon/room", "Floor");
  EXPECT_NEAR(floor.max.y, 0, 0.001f) << "the floor's top at 0, where the customers walk";
  Bounds wall = BoundsOf("salon/room", "BackWall");
  EXPECT_NEAR(wall.min.z, 1.15f, 0.001f) << "the back wall behind the chair";
  Bounds mirror = BoundsOf("salon/room", "Mirror");
  // Together with the next check this requires the height 2.85 to lie strictly between the
  // mirror's lower and upper edges.
  EXPECT_LT(mirror.min.y, 2.85f) << "the mirror frames the seated head";
  EXPECT_GT(mirror.max.y, 2.85f);
  // The customer's side is towards smaller z, so the mirror's farthest point may reach the wall's
  // near face at about 1.15 but pass it by no more than a millimetre's worth of tolerance, 0.001.
  EXPECT_LT(mirror.max.z, wall.min.z + 0.001f) << "in front of the wall";
  Bounds needle = BoundsOf("tools/needle");
  EXPECT_NEAR(needle.min.y, 0, 0.001f) << "the needle's tip at its origin";
  for (const char* piece : {"jewellery/stud", "jewellery/hoop", "jewellery/dangle"}) {
    Bounds b = BoundsOf(piece);
    // Only the larger of width and height is judged, so a piece 0.02 wide and 0.05 high passes.
    // Depth along z is left unchecked.
    eng::Vec3 size = b.max - b.min;
    EXPECT_GE(std::max(size.x, size.y), 0.035f) << piece << " is big enough to see and take";
    EXPECT_LE(std::max(size.x, size.y), 0.07f) << piece << " fits its hook";
  }
}

TEST(CommittedModels, TheSalonBuiltHeadlessHasTheModelsAndDecodesNoTexture) {
  // Statics outlive any single engine, so state from an earlier test in the same process has to be
  // reset before the scene is built.
  ResetGameStatics();
  // Declared before the engine, so it is already in place for whatever is logged while the engine
  // is built and the scene loads, and it is destroyed after the engine.
  eng::log::Capture log;
  eng::Engine engine;
  content::RegisterContent(engine.world());
  engine.world().LoadScene("Piercing");
  engine.world().ApplyPendingLoad();
  engine.Frame(1.0f / 60);
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
  EXPECT_EQ(log.Count(eng::log::Level::Warning), 0u);
  for (const char* name : {"Salon", "Floor", "BackWall", "Mirror", "Chair", "Shelf", "ToolTray"})
    EXPECT_TRUE(engine.world().Find(name)) << name;
  size_t textured = 0, drawn = 0;
  for (eng::MeshRenderer* r : engine.world().FindObjectsOfType<eng::MeshRenderer>()) {
    ++drawn;
    // A renderer without a material still counts as drawn, but cannot count as textured.
    if (r->material && (r->material->baseColorTexture || r->material->occlusionTexture)) ++textured;
  }
  // Guards the next check: with no renderers at all, zero textured ones would prove nothing.
  EXPECT_GT(drawn, 0u);
  EXPECT_EQ(textured, 0u) << "no pixel decoded without a renderer";
}

// The props' share of a phone's frame (150 draws, 300k triangles for everything): the
// room, chair, tray, tools and rack as built, each active renderer one draw.
TEST(CommittedModels, TheSalonsPropsStayWithinTheirShareOfAFrame) {
  ResetGameStatics();
  eng::Engine engine;
  content::RegisterContent(engine.world());
  engine.world().LoadScene("Piercing");
  engine.world().ApplyPendingLoad();
  size_t draws = 0, triangles = 0;
  for (const char* root : {"Salon", "ToolsController", "JewelleryRack"}) {
    eng::Node* n = nullptr;
    // Only root nodes are compared, so a node of the same name deeper in the scene is not picked
    // up. The three subtrees are therefore separate and no renderer is counted twice.
    for (auto& r : engine.world().roots())
      if (r->name() == root) n = r.get();
    ASSERT_TRUE(n) << root;
    std::vector<eng::MeshRenderer*> parts;
    n->GetComponentsInChildren<eng::MeshRenderer>(parts, true);
    for (eng::MeshRenderer* r : parts) {
      ++draws;
      // Three indices make a triangle, so 36 indices add 12. A mesh shared by two renderers is
      // added twice, as it would be drawn twice; a renderer without a mesh adds a draw but no
      // triangles.
      triangles += r->mesh ? r->mesh->indices.size() / 3 : 0;
    }
  }
  // Out of the frame's 150 draws and 300,000 triangles, these limits leave 80 draws and 260,000
  // triangles for everything else, such as the customers.
  EXPECT_LE(draws, 70u);
  EXPECT_LE(triangles, 40000u);
  // Puts the measured numbers in the test report, so growth towards the limits shows while the
  // test still passes.
  RecordProperty("draws", static_cast<int>(draws));
  RecordProperty("triangles", static_cast<int>(triangles));
}

// A man's stubble is a shell over the skin whose alpha fades out: where the shell ends,
// the alpha must already be nought, or its edge shows as a stair step along the skin's
// faces (seen beside the jaw in the ear's side view).
TEST(CommittedModels, TheStubbleFadesOutBeforeItsShellEnds) {
  int withStubble = 0;
  for (int i = 0; i < 6; ++i) {
    const std::string path = std::string(SALON_ASSETS_DIR) + "/customers/customer" + std::to_string(i) + ".glb";
    eng::ModelLoadResult r = eng::LoadModel(path, {false});
    ASSERT_TRUE(r.model) << r.error;
    const int node = r.model->FindNode("Stubble");
    if (node < 0 || r.model->nodes[node].mesh < 0) continue;
    ++withStubble;
    for (const eng::ModelPrimitive& p : r.model->meshes[r.model->nodes[node].mesh].primitives) {
      const eng::Mesh& m = *p.mesh;
      ASSERT_EQ(m.colors.size(), m.positions.size()) << path;
      // Vertices welded by place (the file splits them by normal), edges counted by use.
      std::map<std::tuple<int, int, int>, uint32_t> weld;
      std::vector<uint32_t> id(m.positions.size());
      for (size_t v = 0; v < m.positions.size(); ++v) {
        const eng::Vec3 q = glm::round(m.positions[v] * 1e4f);
        id[v] = weld.emplace(std::make_tuple(int(q.x), int(q.y), int(q.z)), uint32_t(weld.size())).first->second;
      }
      std::map<std::pair<uint32_t, uint32_t>, std::pair<int, float>> edges;  // uses, the larger alpha
      for (size_t t = 0; t + 2 < m.indices.size(); t += 3)
        for (int k = 0; k < 3; ++k) {
          const uint32_t a = m.indices[t + k], b = m.indices[t + (k + 1) % 3];
          auto& e = edges[std::minmax(id[a], id[b])];
          ++e.first;
          e.second = std::max({e.second, m.colors[a].w, m.colors[b].w});
        }
      int open = 0;
      for (const auto& [key, e] : edges)
        if (e.first == 1) {
          ++open;
          EXPECT_LT(e.second, 0.01f) << path << ": the shell ends where its alpha is " << e.second;
        }
      EXPECT_GT(open, 0) << path << ": a shell over part of the face has an edge";
    }
  }
  EXPECT_GE(withStubble, 3) << "the three men have stubble";
}

}  // namespace
