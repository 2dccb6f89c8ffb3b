// Content: registers the game's scenes and templates with a world.
#pragma once

namespace eng {
class World;
}

namespace content {

// Registers every scene ("Piercing", "Level_1" .. "Level_5") and template the game loads by name.
void RegisterContent(eng::World& world);

}  // namespace content
