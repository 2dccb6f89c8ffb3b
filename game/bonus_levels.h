// The bonus levels, in the order the rotation plays them: the one at index i is the
// scene "Level_<i + 1>", whose main camera carries the level behaviour at that index.
// The salon's rotation counts them here; the content registers each one's scene by
// its behaviour (content/level_scenes.h), the autoplay plays each one by its behaviour
// (app/level_autoplay.h), and the tests that go through every level walk this list, so
// a level added here and not there does not compile.
// Does NOT: build or play a level (the layers above do), or know the salon's scene.
#pragma once

#include <string>
#include <string_view>

class Level_1;
class Level_2;
class Level_3;
class Level_4;
class Level_5;

template <class... L>
struct LevelList {
  static constexpr int kCount = sizeof...(L);
  // Calls f.template operator()<L>(number) for each level in turn, numbered from 1.
  template <class F>
  static void ForEach(F&& f) {
    int number = 0;
    (f.template operator()<L>(++number), ...);
  }
};

using BonusLevels = LevelList<Level_1, Level_2, Level_3, Level_4, Level_5>;

// The scene of bonus level `number` (1 to BonusLevels::kCount): "Level_" and the number.
[[nodiscard]] std::string BonusLevelScene(int number);
// The number of the bonus level whose scene this is; 0 for any other scene.
[[nodiscard]] int BonusLevelNumber(std::string_view scene);
