// Model: what a glTF 2.0 binary file (.glb) holds, as engine data: its node tree
// (names, local poses, which mesh each shows), its meshes (one Mesh per primitive, with
// normals, texture coordinates, vertex colours, bone weights and the named morph targets
// as blend shapes) and its metallic-roughness materials with their textures.
// LoadModel reads the file and converts glTF's right-handed axes to the engine's
// left-handed ones by mirroring x (a model's front, glTF's +z, stays +z; each triangle's
// corners are reordered so that its winding keeps the front), and its top-left texture
// origin to the bottom-left one of Image.
// Does NOT: build scene nodes (see platform/render/model_template.h), upload anything to
// the GPU. Skins and animation clips: gltf_skin.h.
#pragma once

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/gltf_skin.h"
#include "platform/assets/material.h"
#include "platform/assets/mesh.h"
#include "platform/core/math.h"

namespace eng {

// One drawable part of a glTF mesh: a Mesh and the material it is drawn with.
struct ModelPrimitive {
  MeshPtr mesh;
  MaterialPtr material;  // null: the file gave none (glTF's default: white, rough)
};

struct ModelMesh {
  std::string name;
  std::vector<ModelPrimitive> primitives;
  std::vector<float> weights;  // the file's default morph weights, 0..1, one per blend shape
};

struct ModelNode {
  std::string name;
  Vec3 position{0, 0, 0};
  Quat rotation{1, 0, 0, 0};
  Vec3 scale{1, 1, 1};
  int mesh = -1;              // index into Model::meshes; -1: a plain transform
  int skin = -1;              // the file's skin index, kept for the skin loader
  std::vector<int> children;  // indices into Model::nodes, in the file's order
};

struct Model {
  std::string name;              // the file's stem ("chair" for assets/chair.glb)
  std::vector<ModelNode> nodes;  // in the file's order, so glTF node indices hold
  std::vector<int> roots;        // the default scene's root nodes
  std::vector<ModelMesh> meshes;
  std::vector<MaterialPtr> materials;
  int textureCount = 0;          // textures the file has (decoded or not)
  bool texturesDecoded = false;  // false: materials carry no texture images
  std::vector<Skin> skins;       // see gltf_skin.h
  std::vector<AnimationClip> clips;

  // Index of the first node named name, depth first from the roots; -1 when none.
  [[nodiscard]] int FindNode(std::string_view name) const;
  // Triangles drawn by the node and its subtree (the whole model for -1).
  [[nodiscard]] size_t TriangleCount(int node = -1) const;
};

using ModelPtr = std::shared_ptr<const Model>;

struct ModelLoadOptions {
  // Decode texture images (PNG, JPEG). A run with no renderer skips them: it needs the
  // shapes (colliders, points) but never a pixel.
  bool decodeTextures = true;
};

struct ModelLoadResult {
  ModelPtr model;                     // null when the file could not be read
  std::string error;                  // why, when model is null
  std::vector<std::string> warnings;  // parts skipped (unsupported primitive modes, bad accessors)
};

// Reads a .glb file (or a .gltf with its buffers beside it).
[[nodiscard]] ModelLoadResult LoadModel(const std::string& path, const ModelLoadOptions& options = {});
// Reads a .glb held in memory; name becomes the model's name.
[[nodiscard]] ModelLoadResult LoadModelFromMemory(std::span<const uint8_t> glb, std::string name,
                                                  const ModelLoadOptions& options = {});

}  // namespace eng
