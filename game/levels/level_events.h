// Observers of the bonus levels, for the runner's trace and for tests, like the salon's
// VisitEvents: the level-end panel of level N has been shown.
#pragma once

#include <functional>

#include "platform/core/behaviour.h"

struct LevelEvents {
  static inline std::function<void(int level)> onLevelDone;
  static void Reset() { onLevelDone = nullptr; }
};

// On a level-end panel: tells the observers once the panel is first shown.
class LevelEndShown : public eng::Behaviour {
  ENG_BEHAVIOUR(LevelEndShown)
 public:
  int level = 0;  // scene data: the level's number
  void Start() override {
    if (LevelEvents::onLevelDone) LevelEvents::onLevelDone(level);
  }
};
