// The bonus levels "Level_1" .. "Level_5": five single-screen makeup-kit puzzles on a
// dressing table, seen from the player's side.
#pragma once

#include "game/bonus_levels.h"

namespace eng {
class World;
}

namespace content {

void BuildLevel1Scene(eng::World& w);  // sort the makeup into a vanity case; cotton to tap away
void BuildLevel2Scene(eng::World& w);  // scrape the broken blush out of a compact, fit a new pan
void BuildLevel3Scene(eng::World& w);  // sort nail polish and perfume into a train case
void BuildLevel4Scene(eng::World& w);  // scrape the broken glass out of a hand mirror, fit new glass
void BuildLevel5Scene(eng::World& w);  // match pairs in the two halves of a briefcase

// Each bonus level's scene builder, by its level behaviour (the list is BonusLevels).
using SceneBuilder = void (*)(eng::World&);
template <class L>
inline constexpr SceneBuilder kLevelScene = nullptr;
template <>
inline constexpr SceneBuilder kLevelScene<Level_1> = BuildLevel1Scene;
template <>
inline constexpr SceneBuilder kLevelScene<Level_2> = BuildLevel2Scene;
template <>
inline constexpr SceneBuilder kLevelScene<Level_3> = BuildLevel3Scene;
template <>
inline constexpr SceneBuilder kLevelScene<Level_4> = BuildLevel4Scene;
template <>
inline constexpr SceneBuilder kLevelScene<Level_5> = BuildLevel5Scene;

// Registers every bonus level's scene under its name.
void RegisterLevelScenes(eng::World& w);

}  // namespace content
