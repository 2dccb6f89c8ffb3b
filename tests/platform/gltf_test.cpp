// The glTF loader and model templates: a small .glb written here with tinygltf's own
// writer (a node tree with poses, a textured quad with vertex colours and a named morph
// target, a material) read back through LoadModel; the axes mirrored into the engine's
// frame; textures decoded only for an engine that draws; damaged files refused with a
// reason; a model template built by resource path, and its mesh under a mesh collider.
#include <gtest/gtest.h>
#include <tiny_gltf.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "platform/assets/gltf.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/drawables.h"
#include "platform/render/model_template.h"
#include "platform/render/renderer.h"
#include "platform/runtime/engine.h"
#include "platform/storage/png.h"

namespace gltftest {
namespace {

using eng::Vec2;
using eng::Vec3;
using eng::Vec4;

// The fixture's quad, in glTF's right-handed frame: in the xy plane, facing +z
// (counter-clockwise seen from +z).
const std::vector<Vec3> kQuad = {{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}};
// Two triangles that share the diagonal from corner 0 to corner 2, both counter-clockwise seen
// from +z. The element type has to stay 16 bits wide, because FixtureModel declares these as
// UNSIGNED_SHORT.
const std::vector<uint16_t> kQuadIndices = {0, 1, 2, 0, 2, 3};
// In glTF's convention v runs down from the top of the picture, so corner 0 names the top-left
// texel. The loaded mesh is expected to hold 1 - v instead.
const std::vector<Vec2> kQuadUvs = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
// Four RGBA bytes per vertex, stored as normalized integers: a byte b stands for b / 255, so the
// third vertex's alpha of 128 reads back as about 0.502.
const std::vector<uint8_t> kQuadColors = {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 128, 255, 255, 255, 0};
// The x part differs per vertex, so deltas that arrive in the wrong order show. It is also what
// the mirror negates: delta 2 is (0.2, 0, 0.5) here and (-0.2, 0, 0.5) once loaded.
Vec3 LiftDelta(int i) { return {0.1f * static_cast<float>(i), 0, 0.5f}; }
// Root: at (1, 2, 3), turned 90 degrees about +y; Child: 1 up, scaled 2, showing the quad.
const Vec3 kRootAt{1, 2, 3};
// Relative to Root. It lies on the axis Root turns about, so the turn leaves it alone and Child
// ends up at (1, 3, 3) in glTF's world.
const Vec3 kChildAt{0, 1, 0};
const float kChildScale = 2;

// Builds a glTF model in memory, one buffer view per accessor.
class GlbWriter {
 public:
  // Public on purpose: the writer appends buffer data, views, accessors and images, while
  // FixtureModel fills in meshes, materials, nodes and scenes directly.
  tinygltf::Model model;

  // The single buffer has to exist before the other methods run, since they append to buffers[0]
  // and their views name buffer 0.
  GlbWriter() { model.buffers.emplace_back(); }

  // Appends the data to the buffer, describes it with a new view and a new accessor, and returns
  // the accessor's index for use in a primitive. The count is in glTF elements, not in items of T:
  // kQuadColors has 16 bytes but a count of 4, as each element is a VEC4.
  template <class T>
  int Accessor(const std::vector<T>& data, int componentType, int type, size_t count, bool normalized = false) {
    // The buffer is first padded with zeros to a multiple of 4, because glTF wants an accessor's
    // data aligned to its component size and a float takes 4 bytes. A buffer of 13 bytes would
    // grow to 16.
    std::vector<unsigned char>& buf = model.buffers[0].data;
    while (buf.size() % 4) buf.push_back(0);
    tinygltf::BufferView view;
    view.buffer = 0;
    // Taken after the padding and before the insert, so that it is the place where this data
    // begins.
    view.byteOffset = buf.size();
    view.byteLength = data.size() * sizeof(T);
    const auto* bytes = reinterpret_cast<const unsigned char*>(data.data());
    buf.insert(buf.end(), bytes, bytes + view.byteLength);
    model.bufferViews.push_back(view);
    tinygltf::Accessor a;
    a.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    a.componentType = componentType;
    a.type = type;
    a.count = count;
    a.normalized = normalized;
    model.accessors.push_back(a);
    return static_cast<int>(model.accessors.size()) - 1;
  }
  // Flattens the vectors to plain floats, so four points become 12 floats, while the accessor's
  // count stays at the number of points.
  int Vec3s(const std::vector<Vec3>& v) {
    std::vector<float> f;
    for (Vec3 p : v) f.insert(f.end(), {p.x, p.y, p.z});
    int a = Accessor(f, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC3, v.size());
    model.accessors[a].minValues = {-10, -10, -10};  // glTF wants bounds on positions
    model.accessors[a].maxValues = {10, 10, 10};
    return a;
  }
  // Stores the picture as PNG bytes in a view of its own, with no accessor, and returns the
  // image's index for a texture's source. Encoded bytes need no alignment, so nothing is padded
  // here; FixtureModel evens out the end of the buffer afterwards.
  int Image(const eng::Image& image) {
    std::vector<uint8_t> png = eng::EncodePng(image).value();
    std::vector<unsigned char>& buf = model.buffers[0].data;
    tinygltf::BufferView view;
    view.buffer = 0;
    view.byteOffset = buf.size();
    view.byteLength = png.size();
    buf.insert(buf.end(), png.begin(), png.end());
    model.bufferViews.push_back(view);
    tinygltf::Image img;
    img.name = "swatch";
    img.bufferView = static_cast<int>(model.bufferViews.size()) - 1;
    // glTF requires the type when an image lives in a buffer view, as there is no file name to
    // tell it from.
    img.mimeType = "image/png";
    model.images.push_back(img);
    return static_cast<int>(model.images.size()) - 1;
  }
};

// 2x2: red top left, green top right, blue bottom left, white bottom right (as seen).
eng::Image Swatch() {
  eng::Image image(2, 2);
  // Rows count from the bottom: y = 1 is the upper row, so red at (0, 1) is the top-left texel.
  auto set = [&](int x, int y, std::array<uint8_t, 4> c) { std::memcpy(image.pixel(x, y), c.data(), 4); };
  set(0, 1, {255, 0, 0, 255});
  set(1, 1, {0, 255, 0, 255});
  set(0, 0, {0, 0, 255, 255});
  set(1, 0, {255, 255, 255, 255});
  return image;
}

// Assembles the whole fixture. The parts refer to each other by index, so the order in which
// things are pushed matters: the tests and the damage cases rely on mesh 0, material 0, nodes 0 to
// 2 and scene 0. It returns a copy, which a caller may change freely.
tinygltf::Model FixtureModel() {
  GlbWriter w;
  tinygltf::Primitive prim;
  prim.mode = TINYGLTF_MODE_TRIANGLES;
  // The positions go in first and so become accessor 0, the number that the
  // PositionsPastTheirBuffer case expects in its message.
  prim.attributes["POSITION"] = w.Vec3s(kQuad);
  prim.attributes["NORMAL"] = w.Vec3s({{0, 0, 1}, {0, 0, 1}, {0, 0, 1}, {0, 0, 1}});
  std::vector<float> uv;
  for (Vec2 t : kQuadUvs) uv.insert(uv.end(), {t.x, t.y});
  prim.attributes["TEXCOORD_0"] = w.Accessor(uv, TINYGLTF_COMPONENT_TYPE_FLOAT, TINYGLTF_TYPE_VEC2, 4);
  prim.attributes["COLOR_0"] =
      w.Accessor(kQuadColors, TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE, TINYGLTF_TYPE_VEC4, 4, true);
  // Six scalars of two bytes each. IndexPastTheVertices finds these bytes through the accessor's
  // view and overwrites the first one.
  prim.indices = w.Accessor(kQuadIndices, TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT, TINYGLTF_TYPE_SCALAR, 6);
  std::vector<Vec3> lift;
  for (int i = 0; i < 4; ++i) lift.push_back(LiftDelta(i));
  // A morph target is a map from attribute to accessor, and its positions are offsets added to the
  // base ones, one per vertex in the same order.
  prim.targets.push_back({{"POSITION", w.Vec3s(lift)}});
  // Refers to the material pushed further down. Indices are resolved when the file is read, so the
  // material need not exist yet.
  prim.material = 0;

  tinygltf::Mesh mesh;
  mesh.name = "Plate";
  mesh.primitives.push_back(prim);
  // The default weight of the one morph target, as a fraction. The engine's component reports the
  // same value as 25.
  mesh.weights = {0.25};
  // glTF has no field of its own for the names of morph targets; exporters by convention put them
  // in the mesh's extras as targetNames, one string per target.
  mesh.extras = tinygltf::Value(tinygltf::Value::Object{
      {"targetNames", tinygltf::Value(tinygltf::Value::Array{tinygltf::Value(std::string("lift"))})}});
  w.model.meshes.push_back(mesh);

  tinygltf::Material gold;
  gold.name = "Gold";
  gold.pbrMetallicRoughness.baseColorFactor = {1, 0.8, 0.2, 1};
  gold.pbrMetallicRoughness.metallicFactor = 1;
  gold.pbrMetallicRoughness.roughnessFactor = 0.3;
  gold.emissiveFactor = {0.1, 0, 0};
  gold.alphaMode = "MASK";
  gold.alphaCutoff = 0.4;
  gold.doubleSided = true;
  // The base colour and the occlusion name the same texture, which lets a test check that both
  // slots share one decoded image.
  gold.pbrMetallicRoughness.baseColorTexture.index = 0;
  gold.occlusionTexture.index = 0;
  w.model.materials.push_back(gold);
  tinygltf::Texture texture;
  texture.source = w.Image(Swatch());
  w.model.textures.push_back(texture);

  tinygltf::Node root, child, leaf;
  root.name = "Root";
  root.translation = {kRootAt.x, kRootAt.y, kRootAt.z};
  // A quaternion holds the sine and cosine of half the angle, so a turn of 90 degrees uses 45:
  // about (0, 0.7071, 0, 0.7071).
  root.rotation = {0, std::sin(M_PI / 4), 0, std::cos(M_PI / 4)};  // x y z w
  root.children = {1};
  child.name = "Child";
  child.translation = {kChildAt.x, kChildAt.y, kChildAt.z};
  child.scale = {kChildScale, kChildScale, kChildScale};
  child.mesh = 0;
  child.children = {2};
  leaf.name = "Leaf";
  // The order gives the indices used above: Root 0, Child 1, Leaf 2. A node put in front of them
  // would break the children lists and the scene's root.
  w.model.nodes = {root, child, leaf};
  tinygltf::Scene scene;
  scene.nodes = {0};
  w.model.scenes.push_back(scene);
  w.model.defaultScene = 0;
  w.model.asset.version = "2.0";
  // Rounds the buffer up to a multiple of 4, as a .glb's chunks end on 4-byte boundaries and the
  // PNG that went in last can have any length. For example, 301 bytes become (301 + 3) / 4 * 4 =
  // 304.
  w.model.buffers[0].data.resize((w.model.buffers[0].data.size() + 3) / 4 * 4);
  return w.model;
}

// Serialises a model to the bytes of a .glb file, in memory. The two flags turn pretty printing
// off and the binary container on. Without an argument each call builds a new fixture, so no test
// sees another's changes.
std::vector<uint8_t> FixtureGlb(const tinygltf::Model& model = FixtureModel()) {
  tinygltf::TinyGLTF writer;
  std::ostringstream out;
  EXPECT_TRUE(writer.WriteGltfSceneToStream(&model, out, false, true));
  std::string s = out.str();
  return {s.begin(), s.end()};
}

// Writes the fixture and reads it straight back, expecting no error and no warning. These are
// EXPECTs, so after a failed load the caller still gets the null model. The front() of the
// warnings is evaluated only when the check fails, which means that the list has an entry.
eng::ModelPtr LoadFixture(eng::ModelLoadOptions options = {}) {
  eng::ModelLoadResult r = eng::LoadModelFromMemory(FixtureGlb(), "fixture", options);
  EXPECT_TRUE(r.model) << r.error;
  EXPECT_TRUE(r.warnings.empty()) << r.warnings.front();
  return r.model;
}

// Where glTF puts a point of the quad in its own (right-handed) world.
Vec3 GltfWorld(Vec3 p) {
  // The product applies from right to left: scale, move up, turn, move to Root. The corner (1, 0,
  // 0) becomes (2, 0, 0), then (2, 1, 0), then (0, 1, -2) and lastly (1, 3, 1); the engine should
  // show it at (-1, 3, 1).
  glm::mat4 m = glm::translate(glm::mat4(1), kRootAt) * glm::rotate(glm::mat4(1), glm::radians(90.0f), Vec3(0, 1, 0)) *
                glm::translate(glm::mat4(1), kChildAt) * glm::scale(glm::mat4(1), Vec3(kChildScale));
  return Vec3(m * Vec4(p, 1));
}
// The change from glTF's right-handed frame to the engine's: x is negated, y and z stay. It
// applies to points and to offsets alike.
Vec3 Mirrored(Vec3 p) { return {-p.x, p.y, p.z}; }

// Compares each axis by itself with an absolute tolerance, so a failure shows which axes are off;
// the text says which point was meant.
void ExpectNear(Vec3 a, Vec3 b, const std::string& what) {
  EXPECT_NEAR(a.x, b.x, 1e-5f) << what;
  EXPECT_NEAR(a.y, b.y, 1e-5f) << what;
  EXPECT_NEAR(a.z, b.z, 1e-5f) << what;
}

TEST(Gltf, ReadsTheNodeTreeWithItsNamesAndTheDefaultScene) {
  eng::ModelPtr m = LoadFixture();
  ASSERT_EQ(m->nodes.size(), 3u);
  EXPECT_EQ(m->name, "fixture");
  EXPECT_EQ(m->roots, std::vector<int>{0});
  EXPECT_EQ(m->nodes[0].name, "Root");
  EXPECT_EQ(m->nodes[0].children, std::vector<int>{1});
  EXPECT_EQ(m->nodes[1].children, std::vector<int>{2});
  // A mesh index of -1 marks a node that shows nothing, and FindNode gives the same value for a
  // name that is not there.
  EXPECT_EQ(m->nodes[0].mesh, -1);
  EXPECT_EQ(m->nodes[1].mesh, 0);
  EXPECT_EQ(m->FindNode("Leaf"), 2);
  EXPECT_EQ(m->FindNode("Nobody"), -1);
  EXPECT_EQ(m->TriangleCount(), 2u);
  // Node 2 is Leaf, which has no mesh and no children, so its count is zero while the whole model
  // has two triangles.
  EXPECT_EQ(m->TriangleCount(2), 0u);
}

// Each vertex, built as scene nodes, lands where glTF puts it, mirrored in x.
TEST(Gltf, BuiltNodesPlaceEveryVertexAtItsMirroredGltfPosition) {
  eng::Engine engine;
  eng::ModelPtr m = LoadFixture();
  eng::Node& root = eng::InstantiateModel(engine.world(), *m);
  EXPECT_EQ(root.name(), "Root");
  eng::Node& child = root.child(0);
  ASSERT_EQ(child.name(), "Child");
  EXPECT_EQ(child.child(0).name(), "Leaf");
  // The mesh has a blend shape, and the template test finds a SkinnedMesh on this same node.
  // Asking for a MeshRenderer has to find the drawn mesh as well.
  auto* r = child.GetComponent<eng::MeshRenderer>();
  ASSERT_TRUE(r);
  for (size_t i = 0; i < kQuad.size(); ++i)
    ExpectNear(child.TransformPoint(r->mesh->positions[i]), Mirrored(GltfWorld(kQuad[i])),
               "vertex " + std::to_string(i));
}

// In the engine's meshes the winding's cross product points out of the front: the
// mirror keeps the quad's front (and its normal) on the side glTF drew it.
TEST(Gltf, FacesKeepTheirFrontAndNormalsFollowTheMirror) {
  eng::ModelPtr m = LoadFixture();
  const eng::Mesh& mesh = *m->meshes[0].primitives[0].mesh;
  ASSERT_EQ(mesh.indices.size(), 6u);
  for (size_t t = 0; t < 6; t += 3) {
    Vec3 a = mesh.positions[mesh.indices[t]], b = mesh.positions[mesh.indices[t + 1]],
         c = mesh.positions[mesh.indices[t + 2]];
    // Negating x alone would turn the faces round: corners 0, 1, 2 become (0, 0, 0), (-1, 0, 0),
    // (-1, 1, 0), whose cross product points to -z while the normal is +z. The check holds only if
    // the loader also reverses the winding.
    Vec3 front = glm::normalize(glm::cross(b - a, c - a));
    ExpectNear(front, mesh.normals[mesh.indices[t]], "triangle " + std::to_string(t / 3));
  }
  // A normal along z has no x part, so the mirror leaves it as it was.
  ExpectNear(mesh.normals[0], Vec3(0, 0, 1), "normal");
  ExpectNear(mesh.positions[1], Vec3(-1, 0, 0), "mirrored x");
}

TEST(Gltf, ReadsTextureCoordinatesVertexColoursAndTheNamedMorphTarget) {
  eng::ModelPtr m = LoadFixture();
  const eng::Mesh& mesh = *m->meshes[0].primitives[0].mesh;
  ASSERT_EQ(mesh.uvs.size(), 4u);
  ASSERT_EQ(mesh.colors.size(), 4u);
  ASSERT_EQ(mesh.blendShapes.size(), 1u);
  EXPECT_EQ(mesh.blendShapes[0].name, "lift");
  EXPECT_EQ(m->meshes[0].weights, std::vector<float>{0.25f});
  for (size_t i = 0; i < 4; ++i) {
    EXPECT_FLOAT_EQ(mesh.uvs[i].x, kQuadUvs[i].x);
    // The flip of v goes with pictures stored from the bottom row up. Changing one without the
    // other would draw textures upside down.
    EXPECT_FLOAT_EQ(mesh.uvs[i].y, 1 - kQuadUvs[i].y) << "rows from the bottom";
    for (int c = 0; c < 4; ++c) EXPECT_FLOAT_EQ(mesh.colors[i][c], kQuadColors[i * 4 + c] / 255.0f);
    ExpectNear(mesh.blendShapes[0].deltas[i], Mirrored(LiftDelta(static_cast<int>(i))), "delta " + std::to_string(i));
  }
}

// Sampling with the loaded coordinates finds the colour glTF's coordinates name in the
// picture: (0, 0) is its top-left corner.
TEST(Gltf, DecodedTexturesKeepTheirRowsFromTheBottomAndMeetTheirCoordinates) {
  eng::ModelPtr m = LoadFixture();
  const eng::Material& gold = *m->meshes[0].primitives[0].material;
  ASSERT_TRUE(gold.baseColorTexture);
  // Compares the pointers, not the pixels: two separate but equal pictures would fail here.
  EXPECT_EQ(gold.baseColorTexture, gold.occlusionTexture) << "one image, decoded once";
  eng::Image swatch = Swatch();
  EXPECT_EQ(gold.baseColorTexture->rgba, swatch.rgba);
  const eng::Mesh& mesh = *m->meshes[0].primitives[0].mesh;
  // Picks the nearest texel of the 2x2 picture. The quad's coordinates are exactly 0 or 1, so a
  // threshold at one half is enough.
  auto sample = [&](Vec2 uv) {
    const uint8_t* p = gold.baseColorTexture->pixel(uv.x > 0.5f ? 1 : 0, uv.y > 0.5f ? 1 : 0);
    return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
  };
  // Corner 0 was written with (0, 0) and loaded as (0, 1), which selects pixel (0, 1), the upper
  // left one. Corner 2 goes from (1, 1) to (1, 0), the lower right, which is white.
  EXPECT_EQ(sample(mesh.uvs[0]), (std::array<uint8_t, 4>{255, 0, 0, 255})) << "glTF (0, 0): top left, red";
  EXPECT_EQ(sample(mesh.uvs[2]), (std::array<uint8_t, 4>{255, 255, 255, 255})) << "glTF (1, 1): bottom right";
}

TEST(Gltf, ReadsTheMaterialFactors) {
  eng::ModelPtr m = LoadFixture();
  ASSERT_EQ(m->materials.size(), 1u);
  const eng::Material& gold = *m->materials[0];
  // The primitive and the model's list share one material object, so a change made through either
  // is seen by both.
  EXPECT_EQ(m->meshes[0].primitives[0].material, m->materials[0]);
  EXPECT_EQ(gold.name, "Gold");
  EXPECT_FLOAT_EQ(gold.baseColor.g, 0.8f);
  EXPECT_FLOAT_EQ(gold.baseColor.b, 0.2f);
  EXPECT_FLOAT_EQ(gold.metallic, 1);
  EXPECT_FLOAT_EQ(gold.roughness, 0.3f);
  EXPECT_FLOAT_EQ(gold.emissive.r, 0.1f);
  EXPECT_EQ(gold.alphaMode, eng::AlphaMode::Mask);
  EXPECT_FLOAT_EQ(gold.alphaCutoff, 0.4f);
  EXPECT_TRUE(gold.doubleSided);
}

// Skipping the pictures must not cost anything else: materials, positions and blend shapes still
// arrive, and the number of textures is still reported although the materials' texture pointers
// are null.
TEST(Gltf, WithoutDecodingTheShapesAreWholeAndNoPixelIsMade) {
  eng::ModelPtr m = LoadFixture({.decodeTextures = false});
  EXPECT_FALSE(m->texturesDecoded);
  EXPECT_EQ(m->textureCount, 1);
  EXPECT_FALSE(m->materials[0]->baseColorTexture);
  EXPECT_FALSE(m->materials[0]->occlusionTexture);
  EXPECT_EQ(m->meshes[0].primitives[0].mesh->positions.size(), 4u);
  EXPECT_EQ(m->meshes[0].primitives[0].mesh->blendShapes.size(), 1u);
}

// Damaged files: refused with a reason, or read without the part that is broken.
struct DamageCase {
  // Becomes part of the test's name, so it may hold only letters, digits and underscores and must
  // be unique in the list.
  const char* name;
  // A function rather than the bytes themselves, so that a file is built when its case runs and
  // not while the cases are being registered.
  std::function<std::vector<uint8_t>()> bytes;
  bool loads;           // a model comes back (without the broken part)
  const char* message;  // in the error, or in a warning when it loads
};

// Finds the accessor through the primitive instead of assuming its number. It returns a reference
// into the model, so a case can change the count, offset or view in place.
tinygltf::Accessor& Positions(tinygltf::Model& m) {
  return m.accessors[static_cast<size_t>(m.meshes[0].primitives[0].attributes["POSITION"])];
}

// Applies the damage to a new fixture before it is written. The container around it is then still
// well formed, and the loader gets as far as the one broken value.
tinygltf::Model Damaged(const std::function<void(tinygltf::Model&)>& damage) {
  tinygltf::Model m = FixtureModel();
  damage(m);
  return m;
}

class GltfDamage : public ::testing::TestWithParam<DamageCase> {};

TEST_P(GltfDamage, IsReportedAndNeverReadPastItsData) {
  const DamageCase& c = GetParam();
  eng::ModelLoadResult r = eng::LoadModelFromMemory(c.bytes(), "damaged");
  ASSERT_EQ(static_cast<bool>(r.model), c.loads) << r.error;
  // Gathers the error and the warnings into one text, as the expected message is in the first when
  // the file is refused and in the second when it loads.
  std::string said = r.error;
  for (const std::string& w : r.warnings) said += "\n" + w;
  EXPECT_NE(said.find(c.message), std::string::npos) << said;
  // The fixture has a single primitive, so leaving out the broken one leaves no triangles at all.
  if (r.model) {
    EXPECT_EQ(r.model->TriangleCount(), 0u) << "the broken primitive is left out";
  }
}

// The third field separates two kinds of damage. A bad index value or an unsupported primitive
// mode costs just that primitive and gives a warning; the other cases refuse the file. The last
// argument names each test after its case.
INSTANTIATE_TEST_SUITE_P(
    Cases, GltfDamage,
    ::testing::Values(
        DamageCase{"Empty", [] { return std::vector<uint8_t>{}; }, false, "not a glTF file"},
        DamageCase{"NotGlb", [] { return std::vector<uint8_t>(64, 'x'); }, false, "magic"},
        DamageCase{"Truncated",
                   [] {
                     std::vector<uint8_t> b = FixtureGlb();
                     // A .glb states its full length in the header, so half of the bytes no longer
                     // match it.
                     b.resize(b.size() / 2);
                     return b;
                   },
                   false, "Invalid glTF binary"},
        DamageCase{"IndexPastTheVertices",
                   [] {
                     return FixtureGlb(Damaged([](tinygltf::Model& m) {
                       // The accessor's own offset is zero, so its view's offset is where the
                       // first index begins. Indices are little-endian: changing the low byte
                       // turns 00 00 into 09 00, which is 9.
                       size_t at = m.bufferViews[m.accessors[m.meshes[0].primitives[0].indices].bufferView].byteOffset;
                       m.buffers[0].data[at] = 9;  // index 0 becomes 9 of 4 vertices
                     }));
                   },
                   true, "an index past its vertices"},
        // Outside input: counts, offsets and strides that do not fit refuse the whole file,
        // naming the accessor, before anything is allocated or copied for it.
        DamageCase{"PositionsPastTheirBuffer",
                   [] { return FixtureGlb(Damaged([](tinygltf::Model& m) { Positions(m).count = 100000; })); }, false,
                   "accessor 0 (mesh 'Plate' primitive 0 POSITION): data past its buffer"},
        DamageCase{
            "ACountWhoseSizeWraps",  // (count - 1) x 12 wraps to a few bytes
            [] { return FixtureGlb(Damaged([](tinygltf::Model& m) { Positions(m).count = (SIZE_MAX / 12) + 2; })); },
            false, "more than a model holds"},
        DamageCase{"AHugeCount",
                   [] { return FixtureGlb(Damaged([](tinygltf::Model& m) { Positions(m).count = size_t{1} << 40; })); },
                   false, "more than a model holds"},
        DamageCase{"AHugeCountWithoutData",  // zeros of that many elements were allocated
                   [] {
                     return FixtureGlb(Damaged([](tinygltf::Model& m) {
                       // At 12 bytes each, 2^40 positions would take 12 TiB. With no view, glTF
                       // defines the values as zeros, so there is no buffer length to compare the
                       // count with and a limit on the count itself has to catch it.
                       Positions(m).count = size_t{1} << 40;
                       Positions(m).bufferView = -1;
                     }));
                   },
                   false, "more than a model holds"},
        DamageCase{
            "AnOffsetPastTheBuffer",
            [] { return FixtureGlb(Damaged([](tinygltf::Model& m) { Positions(m).byteOffset = size_t{1} << 30; })); },
            false, "data past its buffer"},
        DamageCase{"AViewOffsetThatWraps",
                   [] {
                     return FixtureGlb(Damaged([](tinygltf::Model& m) {
                       // Four bytes below the point where size_t wraps. A plain sum of this offset
                       // and the 48 bytes of positions comes to 44, which looks as if it were
                       // inside the buffer, so the bounds check must not rely on that sum.
                       m.bufferViews[static_cast<size_t>(Positions(m).bufferView)].byteOffset = SIZE_MAX - 3;
                     }));
                   },
                   false, "data past its buffer"},
        DamageCase{"AStrideSmallerThanTheElement",
                   [] {
                     return FixtureGlb(Damaged([](tinygltf::Model& m) {
                       // A position is three floats, 12 bytes; with a stride of 4 each element
                       // would start inside the one before it.
                       m.bufferViews[static_cast<size_t>(Positions(m).bufferView)].byteStride = 4;
                     }));
                   },
                   false, "smaller than its 12-byte element"},
        DamageCase{"IndicesPastTheirBuffer",
                   [] {
                     return FixtureGlb(Damaged([](tinygltf::Model& m) {
                       // 2^30 indices of two bytes claim 2 GiB, where the buffer has 12 bytes of
                       // them.
                       m.accessors[static_cast<size_t>(m.meshes[0].primitives[0].indices)].count = size_t{1} << 30;
                     }));
                   },
                   false, "indices"},
        DamageCase{"AViewOfAMissingBuffer",
                   [] {
                     return FixtureGlb(Damaged([](tinygltf::Model& m) {
                       // The model has one buffer, number 0.
                       m.bufferViews[static_cast<size_t>(Positions(m).bufferView)].buffer = 7;
                     }));
                   },
                   false, "names no buffer"},
        DamageCase{"NodesNestedTooDeep",
                   [] {
                     return FixtureGlb(Damaged([](tinygltf::Model& m) {
                       // The index the first new node will get, 3 in the fixture. Each link names
                       // the next one as its child, 3 to 4 and so on up to 302, and the last has
                       // none, so this is a long chain and not a cycle.
                       const int first = static_cast<int>(m.nodes.size());
                       for (int i = 0; i < 300; ++i) {
                         tinygltf::Node n;
                         n.name = "Link" + std::to_string(i);
                         if (i + 1 < 300) n.children = {first + i + 1};
                         m.nodes.push_back(n);
                       }
                       // Hangs the chain under Root, so that it is part of the scene: 300 links
                       // below the root, past the limit of 256.
                       m.nodes[0].children.push_back(first);
                     }));
                   },
                   false, "nested deeper than 256"},
        DamageCase{"LinesNotTriangles",
                   [] {
                     return FixtureGlb(
                         Damaged([](tinygltf::Model& m) { m.meshes[0].primitives[0].mode = TINYGLTF_MODE_LINE; }));
                   },
                   true, "only triangle lists"}),
    [](const auto& test) { return std::string(test.param.name); });

TEST(Gltf, ANodeTreeWithACycleIsRefused) {
  // Leaf names Root as its child, so the path runs 0, 1, 2, 0. A walk that just followed the
  // children would not end.
  tinygltf::Model m = Damaged([](tinygltf::Model& f) { f.nodes[2].children = {0}; });
  eng::ModelLoadResult r = eng::LoadModelFromMemory(FixtureGlb(m), "cycle");
  EXPECT_FALSE(r.model);
  EXPECT_NE(r.error.find("cycle"), std::string::npos) << r.error;
}

TEST(Gltf, AModelWithSeveralRootsIsBuiltUnderOneNamedAfterIt) {
  tinygltf::Model m = Damaged([](tinygltf::Model& f) {
    tinygltf::Node lamp;
    lamp.name = "Lamp";
    f.nodes.push_back(lamp);
    // Lamp was appended as node 3, so the scene now has two roots. The built node needs a single
    // top, which takes the name given to the loader and keeps the roots in the scene's order.
    f.scenes[0].nodes = {0, 3};
  });
  eng::ModelLoadResult r = eng::LoadModelFromMemory(FixtureGlb(m), "room");
  ASSERT_TRUE(r.model);
  eng::Engine engine;
  eng::Node& root = eng::InstantiateModel(engine.world(), *r.model);
  EXPECT_EQ(root.name(), "room");
  ASSERT_EQ(root.childCount(), 2u);
  EXPECT_EQ(root.child(0).name(), "Root");
  EXPECT_EQ(root.child(1).name(), "Lamp");
}

// A temporary assets directory holding the fixture as props/plate.glb.
class ModelLibraryTest : public ::testing::Test {
 protected:
  // The running test's name is part of the path, which keeps the tests of this fixture out of each
  // other's directories. It has to be declared before the library, whose initialiser reads it.
  std::filesystem::path root = std::filesystem::temp_directory_path() /
                               ("salon-gltf-" + std::to_string(::testing::UnitTest::GetInstance()->random_seed()) +
                                "-" + ::testing::UnitTest::GetInstance()->current_test_info()->name());
  ModelLibraryTest() {
    std::filesystem::create_directories(root / "props");
    std::vector<uint8_t> glb = FixtureGlb();
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before a test can load it.
    std::ofstream(root / "props" / "plate.glb", std::ios::binary)
        .write(reinterpret_cast<const char*>(glb.data()), static_cast<std::streamsize>(glb.size()));
  }
  ~ModelLibraryTest() override { std::filesystem::remove_all(root); }
  // Created before the constructor's body runs, so at that moment the directory may not exist yet;
  // the library is given just its path.
  std::shared_ptr<eng::ModelLibrary> library = std::make_shared<eng::ModelLibrary>(root.string());
};

TEST_F(ModelLibraryTest, ATemplateByResourcePathBuildsTheModelAndSharesItsMeshes) {
  eng::Engine engine;
  // Ties the resource path, written without the .glb ending, to the world. This comes before
  // LoadTemplate asks for the same path.
  library->RegisterTemplate(engine.world(), "props/plate");
  eng::Template t = engine.world().LoadTemplate("props/plate");
  eng::Node& a = t.Instantiate(engine.world());
  eng::Node& b = t.Instantiate(engine.world());
  EXPECT_EQ(a.name(), "Root");
  auto* plate = a.child(0).GetComponent<eng::SkinnedMesh>();
  ASSERT_TRUE(plate) << "a mesh with blend shapes gets a SkinnedMesh";
  EXPECT_FLOAT_EQ(plate->GetBlendShapeWeight(0), 25) << "the file's default weight";
  // Both instances point to one mesh object, so building the model again does not copy its
  // vertices. The same goes for the library: loading a path twice returns the same model.
  EXPECT_EQ(plate->mesh, b.child(0).GetComponent<eng::SkinnedMesh>()->mesh);
  EXPECT_EQ(library->Load(engine, "props/plate"), library->Load(engine, "props/plate"));
}

// A stand-in for a renderer that draws: only the texture decision depends on it.
class DrawingRenderer final : public eng::Renderer {
 public:
  void RenderFrame(eng::World&) override {}
  void RenderCamera(eng::Camera&) override {}
  eng::Image ReadPixels(int, int, int w, int h) override { return eng::Image(w, h); }
  eng::Image ReadScreen() override { return {}; }
};

TEST_F(ModelLibraryTest, TexturesAreDecodedOnlyWhenTheEngineDraws) {
  eng::Engine headless;
  eng::ModelPtr shapes = library->Load(headless, "props/plate");
  ASSERT_TRUE(shapes);
  EXPECT_FALSE(shapes->texturesDecoded);
  EXPECT_FALSE(shapes->materials[0]->baseColorTexture);

  eng::Engine::Options options;
  options.renderer = std::make_unique<DrawingRenderer>();
  eng::Engine drawing(std::move(options));
  // A second library is needed because the first one already holds this model without its pixels,
  // and a repeated Load returns the model it has.
  auto other = std::make_shared<eng::ModelLibrary>(root.string());
  eng::ModelPtr full = other->Load(drawing, "props/plate");
  ASSERT_TRUE(full);
  EXPECT_TRUE(full->texturesDecoded);
  EXPECT_TRUE(full->materials[0]->baseColorTexture);
}

TEST_F(ModelLibraryTest, AMissingModelIsAnEmptyNamedNodeAndAnErrorNamingItsPlace) {
  // Starts capturing before the template is built, so that the error logged on the way is caught.
  eng::log::Capture log;
  eng::Engine engine;
  library->RegisterTemplate(engine.world(), "props/nothing");
  eng::Node& parent = engine.world().CreateNode("Shelf");
  // The parent is passed in so that the message can give the place in the tree, Shelf/nothing. The
  // node's name is the last part of the resource path, as there is no file to take one from.
  eng::Node& n = engine.world().LoadTemplate("props/nothing").Instantiate(engine.world(), &parent);
  EXPECT_EQ(n.name(), "nothing");
  EXPECT_EQ(n.childCount(), 0u);
  EXPECT_TRUE(
      log.Contains(eng::log::Level::Error, "Shelf/nothing: model 'props/nothing' could not be read: no such file"));
  engine.Frame(1.0f / 60);  // the game goes on
}

// The model's mesh feeds a mesh collider as it is: a ray hits the quad where it was drawn.
TEST_F(ModelLibraryTest, AModelMeshUnderAMeshColliderIsHitWhereItIsDrawn) {
  eng::Engine engine;
  library->RegisterTemplate(engine.world(), "props/plate");
  eng::Node& plate = engine.world().LoadTemplate("props/plate").Instantiate(engine.world());
  eng::Node& child = plate.child(0);
  // The collider takes the very mesh that the renderer draws, without a conversion, so both must
  // agree on the mirror and the winding.
  child.AddComponent<eng::MeshCollider>().mesh = child.GetComponent<eng::MeshRenderer>()->mesh;
  engine.Frame(0.02f);
  // The quad's centre, and a ray towards it along the quad's normal in the world.
  Vec3 centre = child.TransformPoint(Vec3(-0.5f, 0.5f, 0));
  // The normal comes from two transformed points, so it includes the node's turn. Their distance
  // is 2 because of Child's scale, hence the normalize. The centre is at (-1, 4, 2) and the normal
  // is (-1, 0, 0), so the ray starts at (-6, 4, 2) and runs along +x.
  Vec3 normal = glm::normalize(child.TransformPoint(Vec3(-0.5f, 0.5f, 1)) - centre);
  eng::RaycastHit hit;
  ASSERT_TRUE(engine.physics().Raycast(centre + normal * 5.0f, -normal, hit));
  EXPECT_EQ(hit.node.get(), &child);
  ExpectNear(hit.point, centre, "hit point");
  // Checks the centre against glTF's own transform, since the hit alone would also pass if the
  // drawn mesh and the collider were misplaced together.
  ExpectNear(centre, Mirrored(GltfWorld(Vec3(0.5f, 0.5f, 0))), "the quad's centre in glTF's world, mirrored");
}

}  // namespace
}  // namespace gltftest

namespace gltftest {
namespace {

// The model tools/art/fixture.py makes with Blender's exporter, as committed.
TEST(GltfFromBlender, TheExportersTreeShapeKeyMaterialsAndTextureArrive) {
  eng::Engine::Options options;
  // With a renderer present the library decodes the textures, which the check of the picture's
  // width below needs.
  options.renderer = std::make_unique<DrawingRenderer>();
  eng::Engine engine(std::move(options));
  auto library = std::make_shared<eng::ModelLibrary>(SALON_ASSETS_DIR);
  eng::ModelPtr m = library->Load(engine, "test/fixture");
  ASSERT_TRUE(m);
  library->RegisterTemplate(engine.world(), "test/fixture");
  eng::Node& base = engine.world().LoadTemplate("test/fixture").Instantiate(engine.world());
  ASSERT_EQ(base.name(), "Base");
  eng::Node& post = base.child(0);
  eng::Node& knob = post.child(0);
  EXPECT_EQ(post.name(), "Post");
  EXPECT_EQ(knob.name(), "Knob");
  ExpectNear(post.position(), Vec3(-0.5f, 0.5f, 0), "Blender's +x is the engine's -x");
  ExpectNear(knob.position(), Vec3(-0.5f, 1.15f, 0), "Blender's z is up");

  auto* box = post.GetComponent<eng::SkinnedMesh>();
  ASSERT_TRUE(box);
  ASSERT_EQ(box->blendShapeCount(), 1);
  const eng::BlendShape& press = box->mesh->blendShapes[0];
  EXPECT_EQ(press.name, "press");
  // The shape key lowers the upper half of the box: vertices above its origin move down by 0.25
  // and the others stay where they are.
  for (size_t i = 0; i < press.deltas.size(); ++i)
    ExpectNear(press.deltas[i], box->mesh->positions[i].y > 0 ? Vec3(0, -0.25f, 0) : Vec3(0), "press");
  ASSERT_TRUE(box->material);
  EXPECT_EQ(box->material->name, "Painted");
  ASSERT_TRUE(box->material->baseColorTexture);
  EXPECT_EQ(box->material->baseColorTexture->width, 4);
  // One texture coordinate for each vertex, or none could be looked up by the vertex's index.
  EXPECT_EQ(box->mesh->uvs.size(), box->mesh->positions.size());

  auto* ball = knob.GetComponent<eng::MeshRenderer>();
  ASSERT_TRUE(ball && ball->material);
  EXPECT_EQ(ball->material->name, "Steel");
  EXPECT_FLOAT_EQ(ball->material->metallic, 1);
  EXPECT_FLOAT_EQ(ball->material->roughness, 0.25f);
  // Every normal of the ball points away from its centre: the winding and the normals
  // came through the mirror together.
  for (size_t i = 0; i < ball->mesh->positions.size(); ++i)
    EXPECT_GT(glm::dot(ball->mesh->normals[i], ball->mesh->positions[i]), 0) << i;
  const std::vector<uint32_t>& ix = ball->mesh->indices;
  for (size_t t = 0; t < ix.size(); t += 3) {
    Vec3 a = ball->mesh->positions[ix[t]], b = ball->mesh->positions[ix[t + 1]], c = ball->mesh->positions[ix[t + 2]];
    // The sum of the corners is three times the triangle's centre, seen from the middle of the
    // ball; only the sign matters, so it is not divided. Zero is allowed, as a triangle without
    // area has no direction to face.
    EXPECT_GE(glm::dot(glm::cross(b - a, c - a), a + b + c), 0) << "triangle " << t / 3 << " faces out";
  }
}

}  // namespace
}  // namespace gltftest
