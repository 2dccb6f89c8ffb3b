// The game's models (assets/, made by tools/art/): each registered as a template at its
// resource path, and placed into scenes by the builders.
#pragma once

#include <string_view>

#include "content/build.h"

namespace content {

// Registers every model the scenes use ("salon/room", "tools/needle", ...).
void RegisterModels(eng::World& world);
// An instance of the model at path under parent, at a local pose. A model that cannot
// be read is an empty node (its error logged), so the scene still has its place.
eng::Node& PlaceModel(eng::World& world, std::string_view path, eng::Node* parent, const Pose& pose = {});

}  // namespace content
