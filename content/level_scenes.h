// The bonus levels "Level_1" .. "Level_5": five single-screen makeup-kit puzzles on a
// dressing table, seen from the player's side.
#pragma once

namespace eng {
class World;
}

namespace content {

void BuildLevel1Scene(eng::World& w);  // sort the makeup into a vanity case; cotton to tap away
void BuildLevel2Scene(eng::World& w);  // scrape the broken blush out of a compact, fit a new pan
void BuildLevel3Scene(eng::World& w);  // sort nail polish and perfume into a train case
void BuildLevel4Scene(eng::World& w);  // scrape the broken glass out of a hand mirror, fit new glass
void BuildLevel5Scene(eng::World& w);  // match pairs in the two halves of a briefcase

// Registers the five scenes by name.
void RegisterLevelScenes(eng::World& w);

}  // namespace content
