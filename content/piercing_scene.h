// The salon scene: six customers (only the one shown built), their reference camera and
// tool sets, the tools, the jewellery rack, the UI and the director.
#pragma once

#include <memory>

namespace eng {
class ModelLibrary;
class World;
}  // namespace eng

namespace content {

// The customers' models are read through models, only the one the visit shows.
void BuildPiercingScene(eng::World& world, const std::shared_ptr<eng::ModelLibrary>& models);

}  // namespace content
