/*
 * Hands the world a named scene builder for each level in the bonus list.
 */
#include "content/level_scenes.h"

#include "platform/core/world.h"

namespace content {

void RegisterLevelScenes(eng::World& w) {
  BonusLevels::ForEach([&]<class L>(int number) { w.RegisterScene(BonusLevelScene(number), LevelScene<L>::build); });
}

}  // namespace content
