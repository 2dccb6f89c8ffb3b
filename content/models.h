// The game's models (assets/, made by tools/art/): each registered as a template at its
// resource path, and placed into scenes by the builders.
#pragma once

#include <memory>
#include <string_view>

#include "content/build.h"

namespace eng {
class ModelLibrary;
}  // namespace eng

namespace content {

// Registers every model the scenes place ("salon/room", "tools/needle", ...) as a
// template; none is read until a scene places it. Returns the library they are read
// through, which the customers' models are read through too.
std::shared_ptr<eng::ModelLibrary> RegisterModels(eng::World& world);
// An instance of the model at path under parent, at a local pose. A model that cannot
// be read is an empty node (its error logged), so the scene still has its place.
eng::Node& PlaceModel(eng::World& world, std::string_view path, eng::Node* parent, const Pose& pose = {});

}  // namespace content
