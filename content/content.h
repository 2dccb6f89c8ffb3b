// Content: registers the game's scenes and templates with a world.
#pragma once

#include <memory>

namespace eng {
class ModelLibrary;
class World;
}  // namespace eng

namespace content {

// Registers every scene ("Piercing", "Level_1" .. "Level_5") and template the game loads
// by name. Returns the library every model is read through (what it has read can be asked).
std::shared_ptr<eng::ModelLibrary> RegisterContent(eng::World& world);

}  // namespace content
