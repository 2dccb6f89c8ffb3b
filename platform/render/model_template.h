// Models as templates: a loaded glTF model's node tree built as scene nodes, and the
// library that loads each model file once per engine, the first time something asks for
// it, and registers it as a template at its resource path ("props/chair" is
// assets/props/chair.glb). It is the one cache of models: what it has read can be asked.
// A built model has a node per model node, with the file's names and local poses; a
// node that shows a mesh gets a MeshRenderer (a SkinnedMesh when the mesh has blend
// shapes) for its first primitive and a child "<node>#<k>" for each further one. A model
// with one root node is built as that node; one with several gets a root named after
// the file. The meshes are shared between instances, so a mesh collider can take
// MeshRenderer::mesh as it is.
// Does NOT: add colliders (the content does, on the nodes it names), upload to the GPU,
// or decode textures in an engine whose renderer draws nothing.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/gltf.h"
#include "platform/core/template.h"

namespace eng {

class Context;
class Node;
class World;

// Builds the subtree of model node `node` (the whole model for -1) under parent.
Node& InstantiateModel(World& world, const Model& model, Node* parent = nullptr, int node = -1);

// Held by shared_ptr: the templates it registers keep it alive.
class ModelLibrary : public std::enable_shared_from_this<ModelLibrary> {
 public:
  // root: the directory that resource paths are relative to.
  explicit ModelLibrary(std::string root) : root_(std::move(root)) {}

  // The model at a resource path, read the first time it is asked for; null (its error
  // logged once) when the file is missing or broken. Textures are decoded only when the
  // context's renderer draws.
  ModelPtr Load(Context& context, std::string_view path);
  // Registers the template at path: each instance is the model's tree, or, when the
  // model cannot be read, an empty node named after the path with the error logged
  // against the parent (so the scene goes on).
  void RegisterTemplate(World& world, std::string path);
  [[nodiscard]] const std::string& root() const noexcept { return root_; }
  // The resource paths read so far (whether or not they could be), in path order.
  [[nodiscard]] std::vector<std::string> Loaded() const;
  // The file a resource path names.
  [[nodiscard]] std::string FileOf(std::string_view path) const;

 private:
  struct Entry {
    ModelPtr model;
    std::string error;
  };
  std::string root_;
  std::map<std::string, Entry, std::less<>> loaded_;
};

}  // namespace eng
