/*
 * Retraces the child order in which InstantiateModel built a model, so that scene nodes can be
 * matched to model indices by position. BuiltNodes fills that table first; BindSkins then uses it
 * to turn each skin's joint indices into node pointers and gives them to the mesh renderers. Both
 * need the same model, and the tree must still have its child order as built.
 */
#include "platform/render/model_skin.h"

#include <memory>

#include "platform/core/node.h"
#include "platform/render/drawables.h"

namespace eng {
namespace {

// InstantiateModel's layout: a node's further primitives come first among its children
// ("<name>#<k>"), then its model children in order.
void Walk(Node& node, const Model& model, int index, std::vector<Node*>& out) {
  out[index] = &node;
  const ModelNode& m = model.nodes[index];
  size_t first = 0;
  // A mesh of 3 primitives puts 2 extra nodes first, so model child 0 is scene child 2. The empty
  // check keeps 0 - 1 from wrapping round in size_t.
  if (m.mesh >= 0 && !model.meshes[m.mesh].primitives.empty()) first = model.meshes[m.mesh].primitives.size() - 1;
  for (size_t c = 0; c < m.children.size(); ++c)
    if (first + c < node.childCount()) Walk(node.child(static_cast<long long>(first + c)), model, m.children[c], out);
}

}  // namespace

std::vector<Node*> BuiltNodes(Node& built, const Model& model, int node) {
  std::vector<Node*> out(model.nodes.size(), nullptr);
  if (node >= 0 && node < static_cast<int>(model.nodes.size())) {
    Walk(built, model, node, out);
  } else if (model.roots.size() == 1) {
    Walk(built, model, model.roots[0], out);
  } else {
    // Without a single root, built is the added parent, which stands for no model node and so gets
    // no entry.
    for (size_t r = 0; r < model.roots.size() && r < built.childCount(); ++r)
      Walk(built.child(static_cast<long long>(r)), model, model.roots[r], out);
  }
  return out;
}

int BindSkins(const Model& model, const std::vector<Node*>& built) {
  int bound = 0;
  for (size_t i = 0; i < model.nodes.size() && i < built.size(); ++i) {
    const ModelNode& m = model.nodes[i];
    if (!built[i] || m.skin < 0 || m.skin >= static_cast<int>(model.skins.size())) continue;
    const Skin& skin = model.skins[m.skin];
    auto joints = std::make_shared<SkinJoints>();
    // A joint with no node is kept as null rather than skipped, so that joint k still pairs with
    // inverseBind[k].
    for (int j : skin.joints)
      joints->joints.emplace_back(j >= 0 && j < static_cast<int>(built.size()) ? built[j] : nullptr);
    joints->inverseBind = skin.inverseBind;
    std::vector<MeshRenderer*> renderers;
    if (auto* r = built[i]->GetComponent<MeshRenderer>()) renderers.push_back(r);
    for (size_t c = 0; c < built[i]->childCount(); ++c) {
      Node& holder = built[i]->child(static_cast<long long>(c));
      if (holder.name().rfind(m.name + "#", 0) == 0)
        if (auto* r = holder.GetComponent<MeshRenderer>()) renderers.push_back(r);
    }
    for (MeshRenderer* r : renderers) r->skin = joints;
    bound += static_cast<int>(renderers.size());
  }
  return bound;
}

}  // namespace eng
