// Skinned models in the scene: which scene node InstantiateModel built for each model
// node, and the joints that each skinned mesh renderer of a built model is bound to.
// Does NOT: pose the joints (platform/animation) or draw (the renderer skins on the GPU).
#pragma once

#include <vector>

#include "platform/assets/gltf.h"

namespace eng {

class Node;

// The scene node built for each model node (by model index) in the tree `built` that
// InstantiateModel(world, model, parent, node) returned; null for nodes outside it.
[[nodiscard]] std::vector<Node*> BuiltNodes(Node& built, const Model& model, int node = -1);

// Gives every mesh renderer built for a skinned model node (and its further primitives)
// the joints of its skin. Returns how many renderers were bound.
int BindSkins(const Model& model, const std::vector<Node*>& built);

}  // namespace eng
