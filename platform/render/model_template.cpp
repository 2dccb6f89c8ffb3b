/*
 * Turns a loaded model into scene nodes and caches the result of each load by resource path. A
 * registered template does its work when an instance is made: it calls Load, then
 * InstantiateModel, or builds an empty node if the load gave null. BuildNode recurses depth first,
 * and the child order it leaves is what BuiltNodes in model_skin.cpp counts on.
 */
#include "platform/render/model_template.h"

#include <filesystem>

#include "platform/core/context.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/drawables.h"
#include "platform/render/renderer.h"

namespace eng {
namespace {

MeshRenderer& AddPrimitive(Node& node, const ModelPrimitive& p) {
  MeshRenderer& r = p.mesh->blendShapes.empty() ? node.AddComponent<MeshRenderer>() : node.AddComponent<SkinnedMesh>();
  r.mesh = p.mesh;
  r.material = p.material;
  return r;
}

void SetDefaultWeights(MeshRenderer& r, const ModelMesh& mesh) {
  auto* skinned = dynamic_cast<SkinnedMesh*>(&r);
  if (!skinned) return;
  // Weights are scaled from fractions to percentages: 0.25 becomes 25. Shapes past the end of
  // mesh.weights are left as they were.
  for (int i = 0; i < skinned->blendShapeCount() && i < static_cast<int>(mesh.weights.size()); ++i)
    skinned->SetBlendShapeWeight(i, mesh.weights[i] * 100);
}

Node& BuildNode(World& world, const Model& model, int index, Node* parent) {
  const ModelNode& m = model.nodes[index];
  Node& node = world.CreateNode(m.name, parent);
  node.SetLocalPosition(m.position);
  node.SetLocalRotation(m.rotation);
  node.SetLocalScale(m.scale);
  if (m.mesh >= 0) {
    const ModelMesh& mesh = model.meshes[m.mesh];
    for (size_t k = 0; k < mesh.primitives.size(); ++k) {
      // The first primitive sits on the node itself; k = 2 goes on a child named "<name>#2", the
      // prefix by which BindSkins finds it.
      Node& holder = k == 0 ? node : world.CreateNode(m.name + "#" + std::to_string(k), &node);
      SetDefaultWeights(AddPrimitive(holder, mesh.primitives[k]), mesh);
    }
  }
  // Has to come after the primitive loop: Walk takes the extra primitive nodes to be the first
  // children.
  for (int c : m.children) BuildNode(world, model, c, &node);
  return node;
}

}  // namespace

Node& InstantiateModel(World& world, const Model& model, Node* parent, int node) {
  if (node >= 0 && node < static_cast<int>(model.nodes.size())) return BuildNode(world, model, node, parent);
  if (model.roots.size() == 1) return BuildNode(world, model, model.roots[0], parent);
  Node& root = world.CreateNode(model.name, parent);
  for (int r : model.roots) BuildNode(world, model, r, &root);
  return root;
}

std::string ModelLibrary::FileOf(std::string_view path) const {
  return (std::filesystem::path(root_) / (std::string(path) + ".glb")).string();
}

ModelPtr ModelLibrary::Load(Context& context, std::string_view path) {
  auto it = loaded_.find(path);
  if (it == loaded_.end()) {
    ModelLoadResult r = LoadModel(FileOf(path), {.decodeTextures = context.renderer().shows()});
    for (const std::string& w : r.warnings) log::Warning("model '" + std::string(path) + "': " + w);
    if (!r.model) log::Error("model '" + std::string(path) + "' (" + FileOf(path) + "): " + r.error);
    // A failed load is stored too, with its null model and error, so later requests neither read
    // the file nor log again.
    it = loaded_.emplace(std::string(path), Entry{r.model, r.error}).first;
  }
  return it->second.model;
}

std::vector<std::string> ModelLibrary::Loaded() const {
  std::vector<std::string> out;
  for (const auto& [path, entry] : loaded_) out.push_back(path);
  return out;
}

void ModelLibrary::RegisterTemplate(World& world, std::string path) {
  // The lambda holds a shared_ptr to the library; shared_from_this throws std::bad_weak_ptr when
  // no shared_ptr owns it.
  world.RegisterTemplate(path, Template(path, [self = shared_from_this(), path](World& w, Node* parent) -> Node& {
                           if (ModelPtr model = self->Load(w.context(), path))
                             return InstantiateModel(w, *model, parent);
                           Node& empty = w.CreateNode(std::filesystem::path(path).filename().string(), parent);
                           // Load leaves an entry for path even when it fails, so find has one to
                           // return here.
                           World::ReportSetupError(&empty, "model '" + path + "' could not be read: " +
                                                               self->loaded_.find(path)->second.error);
                           return empty;
                         }));
}

}  // namespace eng
