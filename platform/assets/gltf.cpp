/*
 * Turns glTF data, from a path or from memory, into the engine's Model. The parser keeps images
 * encoded; Converter then builds materials, meshes, nodes, roots, skins and clips in that order,
 * reading the numbers through AccessorReader and mirroring x on the way. Problems confined to one
 * part usually become warnings and drop that part, while damage to an accessor or a faulty node
 * tree becomes the result's error and no model is returned. The node tree is checked before the
 * model is handed out because the searches and counts over it are recursive.
 */
#include "platform/assets/gltf.h"

#include <tiny_gltf.h>

#include <glm/gtx/matrix_decompose.hpp>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>

#include "platform/assets/gltf_accessor.h"

namespace eng {
namespace {

// Reads any accessor as floats, n components per element: byte stride, normalized
// integers and sparse substitutions handled. An accessor of the wrong type is left out
// with a warning; one whose counts, offsets or strides do not fit its buffer damages the
// whole file (error() says which), and nothing is allocated for it first.
class AccessorReader {
 public:
  AccessorReader(const tinygltf::Model& file, std::vector<std::string>& warnings) : file_(file), warnings_(warnings) {}

  // The first accessor found damaged, or empty.
  [[nodiscard]] const std::string& error() const { return error_; }

  std::vector<float> Floats(int index, int components, std::string_view what) const {
    std::vector<float> out;
    // A failure gives an empty vector, so callers compare the size they get with the size they
    // need.
    if (index < 0 || index >= static_cast<int>(file_.accessors.size())) return Fail(what, "no accessor");
    const tinygltf::Accessor& a = file_.accessors[index];
    if (tinygltf::GetNumComponentsInType(static_cast<uint32_t>(a.type)) != components)
      return Fail(what, "unexpected element type");
    std::string why;
    if (!gltf_detail::Holdable(a.count, components, why)) return Damaged(index, what, why);
    std::optional<gltf_detail::ElementBytes> bytes;
    if (a.bufferView >= 0) {
      bytes = gltf_detail::Locate(file_, a.bufferView, a.byteOffset, a.componentType, a.count, components, why);
      if (!bytes) return Damaged(index, what, why);
    }
    // The zeros matter: an accessor without a buffer view reads as all zeros, and its sparse
    // entries, if it has any, are then written over them.
    out.assign(a.count * static_cast<size_t>(components), 0.0f);
    if (bytes) Copy(*bytes, a.componentType, a.normalized, a.count, components, out.data());
    if (a.sparse.isSparse && !ApplySparse(index, a, components, what, out)) return {};
    return out;
  }

  std::vector<uint32_t> Indices(int index, std::string_view what) const {
    std::vector<uint32_t> out;
    if (index < 0 || index >= static_cast<int>(file_.accessors.size())) return {};
    const tinygltf::Accessor& a = file_.accessors[index];
    // Unlike Floats, this needs a buffer view and does not read sparse substitutions; anything
    // else gives a warning and no indices.
    if (a.type != TINYGLTF_TYPE_SCALAR || a.bufferView < 0) {
      warnings_.push_back(std::string(what) + ": unexpected index accessor");
      return {};
    }
    std::string why;
    auto bytes = gltf_detail::Locate(file_, a.bufferView, a.byteOffset, a.componentType, a.count, 1, why);
    if (!bytes) {
      Damaged(index, std::string(what) + " indices", why);
      return {};
    }
    out.resize(a.count);
    for (size_t i = 0; i < a.count; ++i) out[i] = Index(bytes->first + i * bytes->stride, a.componentType);
    return out;
  }

 private:
  std::vector<float> Fail(std::string_view what, std::string_view why) const {
    warnings_.push_back(std::string(what) + ": " + std::string(why));
    return {};
  }
  std::vector<float> Damaged(int index, std::string_view what, const std::string& why) const {
    // Keeps the first damage only, since later failures would hide where the trouble began. The
    // readers are const, which is why error_ is mutable.
    if (error_.empty()) error_ = gltf_detail::AccessorName(index, std::string(what)) + ": " + why;
    return {};
  }

  static float Component(const uint8_t* p, int type, bool normalized) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_FLOAT: {
        float f;
        // Copied byte by byte because an element may start at an address not aligned for its type.
        std::memcpy(&f, p, 4);
        return f;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return normalized ? *p / 255.0f : *p;
      case TINYGLTF_COMPONENT_TYPE_BYTE: {
        auto v = static_cast<int8_t>(*p);
        // Signed types have one more negative step than positive: -128 / 127 is about -1.008, so
        // it is held at -1. The 16-bit case does the same with -32768.
        return normalized ? std::max(v / 127.0f, -1.0f) : v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? v / 65535.0f : v;
      }
      case TINYGLTF_COMPONENT_TYPE_SHORT: {
        int16_t v;
        std::memcpy(&v, p, 2);
        return normalized ? std::max(v / 32767.0f, -1.0f) : v;
      }
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_INT: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return static_cast<float>(v);
      }
      default: return 0;
    }
  }

  static uint32_t Index(const uint8_t* p, int type) {
    switch (type) {
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_BYTE: return *p;
      case TINYGLTF_COMPONENT_TYPE_UNSIGNED_SHORT: {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
      }
      // Any type other than the two smaller ones is read as four bytes.
      default: {
        uint32_t v;
        std::memcpy(&v, p, 4);
        return v;
      }
    }
  }

  // count located elements into floats at out.
  static void Copy(const gltf_detail::ElementBytes& b, int type, bool normalized, size_t count, int components,
                   float* out) {
    if (count == 0) return;  // out may be null then, and memcpy must not see it
    // Tightly packed floats already have the layout wanted, so one copy does for all of them.
    if (type == TINYGLTF_COMPONENT_TYPE_FLOAT && b.stride == b.elementSize) {
      std::memcpy(out, b.first, count * b.elementSize);  // the usual case
      return;
    }
    for (size_t i = 0; i < count; ++i) {
      // Interleaved data leaves gaps between elements. With a stride of 24 and float components,
      // component 1 of element 2 lies at 2 * 24 + 4 = 52 bytes.
      const uint8_t* e = b.first + i * b.stride;
      for (int c = 0; c < components; ++c)
        out[i * static_cast<size_t>(components) + static_cast<size_t>(c)] =
            Component(e + static_cast<size_t>(c) * static_cast<size_t>(b.componentSize), type, normalized);
    }
  }

  // Replaces single elements of the values already in out: the index list says which, the value
  // list holds the new contents. With 3 components, index 5 overwrites floats 15 to 17. Both lists
  // are located before anything is written, and false means that the damage has been recorded.
  bool ApplySparse(int index, const tinygltf::Accessor& a, int components, std::string_view what,
                   std::vector<float>& out) const {
    const auto n = static_cast<size_t>(std::max(a.sparse.count, 0));
    const std::string part = std::string(what) + " sparse";
    std::string why;
    auto where = gltf_detail::Locate(file_, a.sparse.indices.bufferView, a.sparse.indices.byteOffset,
                                     a.sparse.indices.componentType, n, 1, why);
    if (!where) return Damaged(index, part + " indices", why), false;
    auto values = gltf_detail::Locate(file_, a.sparse.values.bufferView, a.sparse.values.byteOffset, a.componentType, n,
                                      components, why);
    if (!values) return Damaged(index, part + " values", why), false;
    std::vector<float> element(static_cast<size_t>(components));
    for (size_t i = 0; i < n; ++i) {
      const uint32_t at = Index(where->first + i * where->stride, a.sparse.indices.componentType);
      // Must come before the copy below, which would otherwise write outside out.
      if (at >= a.count) return Damaged(index, part, "an index past its accessor"), false;
      Copy(gltf_detail::ElementBytes{values->first + i * values->stride, values->stride, values->elementSize,
                                     values->componentSize},
           a.componentType, a.normalized, 1, components, element.data());
      std::copy(element.begin(), element.end(), out.begin() + static_cast<ptrdiff_t>(size_t{at} * components));
    }
    return true;
  }

  const tinygltf::Model& file_;
  std::vector<std::string>& warnings_;
  mutable std::string error_;
};

// glTF is right-handed, the engine left-handed: mirror x.
Vec3 Mirror(Vec3 v) { return {-v.x, v.y, v.z}; }
// Mirroring x keeps turns about the x axis and reverses those about y and z. A quarter turn about
// y, (w 0.707, y 0.707), becomes (w 0.707, y -0.707).
Quat Mirror(Quat q) { return {q.w, q.x, -q.y, -q.z}; }

std::vector<Vec3> Vec3s(const std::vector<float>& f) {
  std::vector<Vec3> out(f.size() / 3);
  for (size_t i = 0; i < out.size(); ++i) out[i] = Mirror(Vec3(f[i * 3], f[i * 3 + 1], f[i * 3 + 2]));
  return out;
}

// Encoded image bytes kept as they are; decoding waits for DecodeImage.
bool KeepEncoded(tinygltf::Image* image, const int, std::string*, std::string*, int, int, const unsigned char* bytes,
                 int size, void*) {
  // Nothing is checked here, so an unreadable image does not stop the parse; it shows up as a
  // warning if a material asks for it decoded.
  image->image.assign(bytes, bytes + size);
  image->as_is = true;
  return true;
}

// Decodes an image to RGBA8 with its rows flipped to the engine's bottom-first order.
std::shared_ptr<const Image> DecodeImage(const tinygltf::Image& encoded, std::vector<std::string>& warnings) {
  tinygltf::Image decoded;
  std::string err, warn;
  // The row copy below assumes four bytes a pixel, so an image that decodes to another depth or
  // channel count is refused with the same warning.
  if (encoded.image.empty() ||
      !tinygltf::LoadImageData(&decoded, 0, &err, &warn, 0, 0, encoded.image.data(),
                               static_cast<int>(encoded.image.size()), nullptr) ||
      decoded.bits != 8 || decoded.component != 4) {
    warnings.push_back("image '" + encoded.name + "' could not be decoded " + err);
    return nullptr;
  }
  auto image = std::make_shared<Image>(decoded.width, decoded.height);
  size_t row = static_cast<size_t>(decoded.width) * 4;
  // In an image 4 rows high, source row 0 lands in row 3 and source row 3 in row 0.
  for (int y = 0; y < decoded.height; ++y)
    std::memcpy(image->pixel(0, decoded.height - 1 - y), decoded.image.data() + y * row, row);
  return image;
}

class Converter {
 public:
  Converter(const tinygltf::Model& file, const ModelLoadOptions& options, std::vector<std::string>& warnings)
      : file_(file), options_(options), warnings_(warnings), read_(file, warnings) {}

  std::shared_ptr<Model> Convert(std::string name) {
    auto model = std::make_shared<Model>();
    model->name = std::move(name);
    model->textureCount = static_cast<int>(file_.textures.size());
    model->texturesDecoded = options_.decodeTextures;
    // The order is needed: primitives take shared pointers from the finished materials, nodes
    // check their mesh index against the finished meshes, and Roots can judge child indices only
    // when all nodes exist.
    for (const tinygltf::Material& m : file_.materials) model->materials.push_back(ConvertMaterial(m));
    for (const tinygltf::Mesh& m : file_.meshes) model->meshes.push_back(ConvertMesh(m, model->materials));
    for (const tinygltf::Node& n : file_.nodes) model->nodes.push_back(ConvertNode(n, *model));
    model->roots = Roots(*model);
    gltf_detail::ReadSkinsAndClips(file_, *model, warnings_, skinError_);
    return model;
  }

  // Why the file is damaged (the first accessor that does not fit its buffer), or empty.
  [[nodiscard]] const std::string& damage() const { return read_.error().empty() ? skinError_ : read_.error(); }

 private:
  std::shared_ptr<const Image> Texture(int texture) {
    // A texture that is switched off, absent (a negative index) or out of range gives null, and
    // the material is kept without it.
    if (!options_.decodeTextures || texture < 0 || texture >= static_cast<int>(file_.textures.size())) return nullptr;
    int source = file_.textures[texture].source;
    if (source < 0 || source >= static_cast<int>(file_.images.size())) return nullptr;
    // Sized on first use, so a file whose textures are not decoded never fills the cache.
    // Materials that use the same image share one decoded copy.
    if (images_.empty()) images_.resize(file_.images.size());
    if (!images_[source]) images_[source] = DecodeImage(file_.images[source], warnings_);
    return images_[source];
  }

  MaterialPtr ConvertMaterial(const tinygltf::Material& m) {
    auto out = std::make_shared<Material>();
    const tinygltf::PbrMetallicRoughness& pbr = m.pbrMetallicRoughness;
    out->name = m.name;
    // A missing component takes the fallback: 1 for the base colour, which leaves it white and
    // opaque, and 0 for the emissive colour, which adds no light.
    auto f = [](const std::vector<double>& v, size_t i, float fallback) {
      return i < v.size() ? static_cast<float>(v[i]) : fallback;
    };
    out->baseColor = {f(pbr.baseColorFactor, 0, 1), f(pbr.baseColorFactor, 1, 1), f(pbr.baseColorFactor, 2, 1),
                      f(pbr.baseColorFactor, 3, 1)};
    out->metallic = static_cast<float>(pbr.metallicFactor);
    out->roughness = static_cast<float>(pbr.roughnessFactor);
    out->emissive = {f(m.emissiveFactor, 0, 0), f(m.emissiveFactor, 1, 0), f(m.emissiveFactor, 2, 0), 1};
    // An unknown mode string is treated as opaque.
    out->alphaMode = m.alphaMode == "BLEND"  ? AlphaMode::Blend
                     : m.alphaMode == "MASK" ? AlphaMode::Mask
                                             : AlphaMode::Opaque;
    out->alphaCutoff = static_cast<float>(m.alphaCutoff);
    out->doubleSided = m.doubleSided;
    out->baseColorTexture = Texture(pbr.baseColorTexture.index);
    out->occlusionTexture = Texture(m.occlusionTexture.index);
    return out;
  }

  static std::vector<std::string> TargetNames(const tinygltf::Mesh& m) {
    std::vector<std::string> names;
    if (!m.extras.IsObject() || !m.extras.Has("targetNames")) return names;
    const tinygltf::Value& list = m.extras.Get("targetNames");
    // An entry that is not a string still adds an empty name, so that name i keeps belonging to
    // target i.
    if (list.IsArray())
      for (size_t i = 0; i < list.ArrayLen(); ++i)
        names.push_back(list.Get(static_cast<int>(i)).IsString() ? list.Get(static_cast<int>(i)).Get<std::string>()
                                                                 : std::string());
    return names;
  }

  ModelMesh ConvertMesh(const tinygltf::Mesh& m, const std::vector<MaterialPtr>& materials) {
    ModelMesh out;
    out.name = m.name;
    for (double w : m.weights) out.weights.push_back(static_cast<float>(w));
    std::vector<std::string> targetNames = TargetNames(m);
    for (size_t p = 0; p < m.primitives.size(); ++p) {
      std::string what = "mesh '" + m.name + "' primitive " + std::to_string(p);
      MeshPtr mesh = ConvertPrimitive(m.primitives[p], what, targetNames);
      if (!mesh) continue;
      // The number is the primitive's place in the file, so it stays the same when an earlier one
      // is dropped: if primitive 0 of "head" fails, the other is still "head#1".
      mesh->name = m.primitives.size() == 1 ? m.name : m.name + "#" + std::to_string(p);
      int mat = m.primitives[p].material;
      out.primitives.push_back({mesh, mat >= 0 && mat < static_cast<int>(materials.size()) ? materials[mat] : nullptr});
    }
    return out;
  }

  // Reads one vertex attribute with N floats per vertex and passes each group to make. An absent
  // attribute returns true and leaves out empty; one that cannot be read, or whose count does not
  // match the positions, returns false and also leaves out empty. Callers can therefore tell "not
  // there" from "not usable".
  template <class T, int N, class Make>
  bool Optional(const tinygltf::Primitive& p, const char* attribute, size_t count, const std::string& what,
                std::vector<T>& out, Make make) {
    auto it = p.attributes.find(attribute);
    if (it == p.attributes.end()) return true;
    std::vector<float> f = read_.Floats(it->second, N, what + " " + attribute);
    if (f.size() != count * N) {
      if (!f.empty()) warnings_.push_back(what + " " + attribute + ": count differs from POSITION");
      return false;
    }
    out.resize(count);
    for (size_t i = 0; i < count; ++i) out[i] = make(&f[i * N]);
    return true;
  }

  MeshPtr ConvertPrimitive(const tinygltf::Primitive& p, const std::string& what,
                           const std::vector<std::string>& targetNames) {
    if (p.mode != TINYGLTF_MODE_TRIANGLES && p.mode != -1) {
      warnings_.push_back(what + ": only triangle lists are drawn (mode " + std::to_string(p.mode) + ")");
      return nullptr;
    }
    auto position = p.attributes.find("POSITION");
    if (position == p.attributes.end()) {
      warnings_.push_back(what + ": no POSITION");
      return nullptr;
    }
    auto mesh = std::make_shared<Mesh>();
    mesh->positions = Vec3s(read_.Floats(position->second, 3, what + " POSITION"));
    size_t n = mesh->positions.size();
    // No usable positions means nothing to draw; the other attributes are measured against this
    // count.
    if (n == 0) return nullptr;
    if (p.indices >= 0) {
      mesh->indices = read_.Indices(p.indices, what);
    } else {
      // Without an index list the vertices form triangles in the order they are stored: 0 1 2, 3 4
      // 5 and so on.
      mesh->indices.resize(n);
      for (size_t i = 0; i < n; ++i) mesh->indices[i] = static_cast<uint32_t>(i);
    }
    // Cuts off an incomplete last triangle: 8 indices become 6. The swap below reads two places
    // ahead and relies on it.
    mesh->indices.resize(mesh->indices.size() / 3 * 3);
    // The mirror turns each triangle over: swap two corners so that the winding's
    // cross product points out of the front again, as in the engine's own meshes.
    for (size_t i = 0; i < mesh->indices.size(); i += 3) std::swap(mesh->indices[i + 1], mesh->indices[i + 2]);
    // Has to run before FlatNormals, which looks up positions by these indices without a check.
    if (std::any_of(mesh->indices.begin(), mesh->indices.end(), [n](uint32_t i) { return i >= n; })) {
      warnings_.push_back(what + ": an index past its vertices");
      return nullptr;
    }
    Optional<Vec3, 3>(p, "NORMAL", n, what, mesh->normals,
                      [](const float* f) { return Mirror(Vec3(f[0], f[1], f[2])); });
    // Covers both a mesh without normals and one whose normals were rejected.
    if (mesh->normals.empty()) FlatNormals(*mesh);
    // v is turned over to match the image rows, which DecodeImage stores bottom first.
    Optional<Vec2, 2>(p, "TEXCOORD_0", n, what, mesh->uvs, [](const float* f) { return Vec2(f[0], 1 - f[1]); });
    // Colours may have three or four components. If reading four fails, three are tried with an
    // alpha of 1; a mesh without colours returns true at once and skips the second try.
    if (!Optional<Vec4, 4>(p, "COLOR_0", n, what, mesh->colors,
                           [](const float* f) { return Vec4(f[0], f[1], f[2], f[3]); }))
      Optional<Vec4, 3>(p, "COLOR_0", n, what, mesh->colors, [](const float* f) { return Vec4(f[0], f[1], f[2], 1); });
    Optional<glm::u16vec4, 4>(p, "JOINTS_0", n, what, mesh->joints, [](const float* f) {
      // The joint numbers have passed through float, which holds every 16-bit integer exactly.
      return glm::u16vec4(static_cast<uint16_t>(f[0]), static_cast<uint16_t>(f[1]), static_cast<uint16_t>(f[2]),
                          static_cast<uint16_t>(f[3]));
    });
    Optional<Vec4, 4>(p, "WEIGHTS_0", n, what, mesh->weights,
                      [](const float* f) { return Vec4(f[0], f[1], f[2], f[3]); });
    for (size_t t = 0; t < p.targets.size(); ++t) {
      BlendShape shape{t < targetNames.size() ? targetNames[t] : "target " + std::to_string(t), {}};
      auto target = p.targets[t].find("POSITION");
      if (target != p.targets[t].end()) shape.deltas = Vec3s(read_.Floats(target->second, 3, what + " target"));
      // A target without positions, or with the wrong number of them, stays in the list as a shape
      // that moves nothing, so the later targets keep their indices.
      if (shape.deltas.size() != n) shape.deltas.assign(n, Vec3(0));
      mesh->blendShapes.push_back(std::move(shape));
    }
    return mesh;
  }

  // Adds each triangle's cross product to its three corners and normalizes the sums. The product's
  // length is twice the triangle's area, so larger triangles weigh more where a vertex is shared.
  // Corners (0,0,0), (1,0,0), (0,1,0) give (0,0,1). A vertex whose sum is zero, such as one no
  // triangle uses, gets an upward normal instead of a division by zero.
  static void FlatNormals(Mesh& m) {
    m.normals.assign(m.positions.size(), Vec3(0));
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      Vec3 a = m.positions[m.indices[i]], b = m.positions[m.indices[i + 1]], c = m.positions[m.indices[i + 2]];
      Vec3 n = glm::cross(b - a, c - a);
      for (int k = 0; k < 3; ++k) m.normals[m.indices[i + k]] += n;
    }
    for (Vec3& n : m.normals) n = glm::length(n) > 0 ? glm::normalize(n) : Vec3(0, 1, 0);
  }

  static ModelNode ConvertNode(const tinygltf::Node& n, const Model& model) {
    ModelNode out;
    out.name = n.name;
    // The matrix is stored column by column, so element 13 is column 3, row 1: the y translation.
    // It is split into position, rotation and scale; skew and perspective are dropped.
    if (n.matrix.size() == 16) {
      Mat4 m;
      for (int c = 0; c < 4; ++c)
        for (int r = 0; r < 4; ++r) m[c][r] = static_cast<float>(n.matrix[c * 4 + r]);
      Vec3 skew;
      Vec4 perspective;
      glm::decompose(m, out.scale, out.rotation, out.position, skew, perspective);
      out.position = Mirror(out.position);
      out.rotation = Mirror(out.rotation);
    }
    // Separate values, where present, replace those taken from a matrix. Scale needs no mirroring,
    // because factors along the axes are the same on both sides of the mirror.
    if (n.translation.size() == 3)
      out.position = Mirror(Vec3(static_cast<float>(n.translation[0]), static_cast<float>(n.translation[1]),
                                 static_cast<float>(n.translation[2])));
    if (n.rotation.size() == 4)
      out.rotation = Mirror(Quat(static_cast<float>(n.rotation[3]), static_cast<float>(n.rotation[0]),
                                 static_cast<float>(n.rotation[1]), static_cast<float>(n.rotation[2])));
    if (n.scale.size() == 3)
      out.scale = Vec3(static_cast<float>(n.scale[0]), static_cast<float>(n.scale[1]), static_cast<float>(n.scale[2]));
    // A mesh index outside the model becomes -1, which TriangleCount relies on when it looks
    // meshes up unchecked.
    out.mesh = n.mesh >= 0 && n.mesh < static_cast<int>(model.meshes.size()) ? n.mesh : -1;
    out.skin = n.skin;
    out.children = n.children;  // checked against the node count once all are read
    return out;
  }

  // The default scene's roots; without scenes, every node that is no one's child.
  std::vector<int> Roots(Model& model) const {
    int count = static_cast<int>(model.nodes.size());
    // Removes child indices that point at no node. The isChild table below, NodeTreeFault and the
    // recursive walks index by child without checking again.
    for (ModelNode& n : model.nodes) std::erase_if(n.children, [count](int c) { return c < 0 || c >= count; });
    std::vector<int> roots;
    // A file that names no default scene uses its first one.
    int scene = file_.defaultScene >= 0 ? file_.defaultScene : 0;
    if (scene < static_cast<int>(file_.scenes.size())) {
      for (int r : file_.scenes[scene].nodes)
        if (r >= 0 && r < count) roots.push_back(r);
      return roots;
    }
    std::vector<bool> isChild(count, false);
    for (const ModelNode& n : model.nodes)
      for (int c : n.children) isChild[c] = true;
    for (int i = 0; i < count; ++i)
      if (!isChild[i]) roots.push_back(i);
    return roots;
  }

  const tinygltf::Model& file_;
  const ModelLoadOptions& options_;
  std::vector<std::string>& warnings_;
  AccessorReader read_;
  std::string skinError_;
  std::vector<std::shared_ptr<const Image>> images_;  // decoded once, shared by materials
};

// A node tree with a cycle (a node its own ancestor) would build forever, and one nested
// deeper than any model is would overflow the stack of every walk over it: refuse both.
// Walked without recursion, for the same reason.
inline constexpr size_t kMaxNodeDepth = 256;

// Walks depth first with an explicit path and returns the reason for refusing the tree, or an
// empty string. Meeting a node that is still on the path means a cycle: with 0 -> 1 -> 0, node 0
// is in state 1 when node 1 reaches it. A node in state 2 has been walked already and is not
// entered again, so one shared by two parents is no cycle.
std::string NodeTreeFault(const Model& model) {
  std::vector<uint8_t> state(model.nodes.size(), 0);  // 0 unseen, 1 on the path, 2 done
  struct Frame {
    int node;
    size_t next;  // the next child to visit
  };
  std::vector<Frame> path;
  for (size_t start = 0; start < model.nodes.size(); ++start) {
    if (state[start] != 0) continue;
    path.push_back({static_cast<int>(start), 0});
    state[start] = 1;
    while (!path.empty()) {
      Frame& f = path.back();
      const std::vector<int>& children = model.nodes[static_cast<size_t>(f.node)].children;
      if (f.next == children.size()) {
        state[static_cast<size_t>(f.node)] = 2;
        path.pop_back();
        continue;
      }
      // The position is advanced before the push below, because growing the path may move its
      // frames and leave f dangling.
      const int c = children[f.next++];
      if (state[static_cast<size_t>(c)] == 1) return "its node tree has a cycle";
      if (state[static_cast<size_t>(c)] == 2) continue;
      if (path.size() >= kMaxNodeDepth) return "its nodes are nested deeper than " + std::to_string(kMaxNodeDepth);
      state[static_cast<size_t>(c)] = 1;
      path.push_back({c, 0});
    }
  }
  return {};
}

ModelLoadResult Finish(bool ok, const tinygltf::Model& file, std::string err, std::string warn, std::string name,
                       const ModelLoadOptions& options) {
  ModelLoadResult result;
  if (!warn.empty()) result.warnings.push_back(warn);
  if (!ok) {
    result.error = err.empty() ? "not a glTF file" : err;
    return result;
  }
  Converter converter(file, options, result.warnings);
  std::shared_ptr<Model> model = converter.Convert(std::move(name));
  // Checked only after the whole conversion, since the readers record damage and carry on with
  // empty data. The model built from such data is discarded here.
  if (!converter.damage().empty()) {
    result.error = converter.damage();
    return result;
  }
  if (const std::string why = NodeTreeFault(*model); !why.empty()) {
    result.error = why;
    return result;
  }
  // Set only on this last path, so a result with an error has a null model. Warnings are kept
  // either way.
  result.model = std::move(model);
  return result;
}

tinygltf::TinyGLTF MakeParser() {
  tinygltf::TinyGLTF parser;
  // Must be set before parsing; the parser calls it for the images it meets while loading.
  parser.SetImageLoader(KeepEncoded, nullptr);
  return parser;
}

ModelLoadResult ReadModelFile(const std::string& path, const ModelLoadOptions& options) {
  tinygltf::TinyGLTF parser = MakeParser();
  tinygltf::Model file;
  std::string err, warn;
  std::error_code ec;
  // The error code overload reports a path that cannot be examined as missing instead of throwing.
  if (!std::filesystem::is_regular_file(path, ec)) return {nullptr, "no such file", {}};
  // Any extension except .gltf is read as the binary form. The model is named after the file
  // without its extension, so "parts/ear.glb" gives "ear".
  bool binary = std::filesystem::path(path).extension() != ".gltf";
  bool ok =
      binary ? parser.LoadBinaryFromFile(&file, &err, &warn, path) : parser.LoadASCIIFromFile(&file, &err, &warn, path);
  return Finish(ok, file, err, warn, std::filesystem::path(path).stem().string(), options);
}

ModelLoadResult ReadModelBytes(std::span<const uint8_t> glb, std::string name, const ModelLoadOptions& options) {
  tinygltf::TinyGLTF parser = MakeParser();
  tinygltf::Model file;
  std::string err, warn;
  // Empty input skips the parser, so err stays empty and Finish reports "not a glTF file".
  bool ok =
      !glb.empty() && parser.LoadBinaryFromMemory(&file, &err, &warn, glb.data(), static_cast<unsigned>(glb.size()));
  return Finish(ok, file, err, warn, std::move(name), options);
}

// A file's damage must never leave the loader as an exception: a scene that reads a
// model would lose everything built after it.
template <class F>
ModelLoadResult Guarded(F&& load) {
  try {
    return load();
  } catch (const std::bad_alloc&) {
    return {nullptr, "it asks for more memory than there is", {}};
  } catch (const std::exception& e) {
    return {nullptr, std::string("it cannot be read: ") + e.what(), {}};
  }
}

}  // namespace

// Searches depth first from each root in order and returns the first match, so with duplicate
// names the one met earliest wins. Nodes that no root reaches are not found. Gives -1 when nothing
// matches.
int Model::FindNode(std::string_view wanted) const {
  std::function<int(int)> search = [&](int i) {
    if (nodes[i].name == wanted) return i;
    for (int c : nodes[i].children)
      if (int found = search(c); found >= 0) return found;
    return -1;
  };
  for (int r : roots)
    if (int found = search(r); found >= 0) return found;
  return -1;
}

// Counts a node's own triangles and those of everything below it; a negative index means the whole
// model. A mesh is counted once for each node that shows it, so a 100-triangle mesh on two nodes
// gives 200. Other indices must be valid, as they are not checked.
size_t Model::TriangleCount(int node) const {
  if (node < 0) {
    size_t total = 0;
    for (int r : roots) total += TriangleCount(r);
    return total;
  }
  size_t total = 0;
  if (nodes[node].mesh >= 0)
    for (const ModelPrimitive& p : meshes[nodes[node].mesh].primitives) total += p.mesh->indices.size() / 3;
  for (int c : nodes[node].children) total += TriangleCount(c);
  return total;
}

ModelLoadResult LoadModel(const std::string& path, const ModelLoadOptions& options) {
  return Guarded([&] { return ReadModelFile(path, options); });
}

ModelLoadResult LoadModelFromMemory(std::span<const uint8_t> glb, std::string name, const ModelLoadOptions& options) {
  // Capturing by reference and moving the name is sound because Guarded runs the lambda once,
  // before this function returns.
  return Guarded([&] { return ReadModelBytes(glb, std::move(name), options); });
}

}  // namespace eng
