// A matched pair's send-off in the briefcase: the moment both halves hold two items of
// one name (the match the level has judged, while the pair flies away), a burst of gold
// and pink stars springs from each half and falls away in well under a second.
// Does NOT: touch the items, the halves or the level's state; it only reads the halves.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

class Level_5;

namespace eng {
class ParticleSystem;
}

class PairFlourish : public eng::Behaviour {
  ENG_BEHAVIOUR(PairFlourish)
 public:
  // Scene data: the level whose halves are watched, and one star burst for each half
  // (its particles' look, reach and life are the scene's).
  eng::Ref<Level_5> level;
  eng::Ref<eng::ParticleSystem> leftBurst, rightBurst;
  int stars = 10;  // in each burst

  void Start() override;
  void Update() override;

  // For tests and the trace: how many pairs have had their flourish.
  [[nodiscard]] int played() const { return played_; }

 private:
  static void Play(eng::ParticleSystem& burst, eng::Vec3 at, int count);

  eng::Ref<eng::Node> lastLeft_;  // the left item of the last pair played
  int played_ = 0;
};
