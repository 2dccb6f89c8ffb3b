// The list of bonus levels: the names the rotation loads and the autoplay recognises.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/bonus_levels.h"

namespace {

// A number of 0 means that the name is not a bonus level.
struct SceneCase {
  const char* scene;
  int number;
};

class BonusLevelNames : public ::testing::TestWithParam<SceneCase> {};

TEST_P(BonusLevelNames, OnlyTheListsOwnNamesAreLevels) {
  EXPECT_EQ(BonusLevelNumber(GetParam().scene), GetParam().number);
}

// The near misses demand an exact name: reading only the digits would take Level_01 and Level_1x
// for 1. Level_6 lies just past the end of the list.
INSTANTIATE_TEST_SUITE_P(Scenes, BonusLevelNames,
                         ::testing::Values(SceneCase{"Level_1", 1}, SceneCase{"Level_3", 3}, SceneCase{"Level_5", 5},
                                           SceneCase{"Level_6", 0}, SceneCase{"Level_0", 0}, SceneCase{"Level_-1", 0},
                                           SceneCase{"Level_01", 0}, SceneCase{"Level_1x", 0}, SceneCase{"Level_", 0},
                                           SceneCase{"level_1", 0}, SceneCase{"Piercing", 0}, SceneCase{"", 0}));

// ForEach passes each level's type and its number. Each number goes to a scene name and back, as 3
// to Level_3 to 3, and the collected names also prove the order and that none is skipped.
TEST(BonusLevels, TheFiveAreNumberedInTurnAndNameTheirScenes) {
  std::vector<std::string> scenes;
  BonusLevels::ForEach([&]<class L>(int number) {
    scenes.push_back(BonusLevelScene(number));
    EXPECT_EQ(BonusLevelNumber(scenes.back()), number);
  });
  EXPECT_EQ(scenes, (std::vector<std::string>{"Level_1", "Level_2", "Level_3", "Level_4", "Level_5"}));
  EXPECT_EQ(BonusLevels::kCount, 5);
}

}  // namespace
