#include "content/level_scenes.h"

#include "platform/core/world.h"

namespace content {

void RegisterLevelScenes(eng::World& w) {
  BonusLevels::ForEach([&]<class L>(int number) {
    static_assert(kLevelScene<L> != nullptr, "a bonus level with no scene builder in kLevelScene");
    w.RegisterScene(BonusLevelScene(number), kLevelScene<L>);
  });
}

}  // namespace content
