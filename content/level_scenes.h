// The bonus levels "Level_1" .. "Level_5": five single-screen makeup-kit puzzles on a
// dressing table, seen from the player's side (the two repair levels from straight above,
// so a new part is taken where it is drawn over its well).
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

// Each bonus level's scene builder, by its level behaviour (the list is BonusLevels). A
// level with no entry here leaves LevelScene<L> incomplete, and the registry does not
// compile.
template <class L>
struct LevelScene;
template <>
struct LevelScene<Level_1> {
  static constexpr auto build = BuildLevel1Scene;
};
template <>
struct LevelScene<Level_2> {
  static constexpr auto build = BuildLevel2Scene;
};
template <>
struct LevelScene<Level_3> {
  static constexpr auto build = BuildLevel3Scene;
};
template <>
struct LevelScene<Level_4> {
  static constexpr auto build = BuildLevel4Scene;
};
template <>
struct LevelScene<Level_5> {
  static constexpr auto build = BuildLevel5Scene;
};

// Registers every bonus level's scene under its name.
void RegisterLevelScenes(eng::World& w);

}  // namespace content
