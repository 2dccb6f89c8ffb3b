#include "game/bonus_levels.h"

#include <charconv>

namespace {
constexpr std::string_view kPrefix = "Level_";
}  // namespace

std::string BonusLevelScene(int number) { return std::string(kPrefix) + std::to_string(number); }

int BonusLevelNumber(std::string_view scene) {
  if (!scene.starts_with(kPrefix)) return 0;
  int n = 0;
  const char* end = scene.data() + scene.size();
  auto [ptr, ec] = std::from_chars(scene.data() + kPrefix.size(), end, n);
  const bool whole = ec == std::errc() && ptr == end;
  // "Level_01" is not a level's scene: only the name BonusLevelScene gives is.
  return whole && n >= 1 && n <= BonusLevels::kCount && scene == BonusLevelScene(n) ? n : 0;
}
