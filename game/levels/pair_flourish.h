// A matched pair's send-off in the briefcase: the moment both halves hold two items of
// one name (the match the level has judged, while the pair flies away), a burst of
// sparks springs from each half, grows, spins and shrinks away in well under a second.
// Does NOT: touch the items, the halves or the level's state; it only reads the halves.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

class Level_5;

class PairFlourish : public eng::Behaviour {
  ENG_BEHAVIOUR(PairFlourish)
 public:
  // Scene data: the level whose halves are watched, and one burst for each half (a
  // node, inactive until played, whose children are the sparks).
  eng::Ref<Level_5> level;
  eng::Ref<eng::Node> leftBurst, rightBurst;
  float spread = 0.8f;  // world units the sparks fly out
  float sparkScale = 1;
  eng::Vec3 facing{0};  // the sparks' local angles that turn their face to the camera

  static constexpr float kGrowSeconds = 0.18f;
  static constexpr float kFlySeconds = 0.6f;
  static constexpr float kShrinkDelay = 0.3f;
  // A burst is over (and hidden) after this.
  static constexpr float kSeconds = kShrinkDelay + 0.3f;

  void Start() override;
  void Update() override;

  // For tests and the trace: how many pairs have had their flourish.
  [[nodiscard]] int played() const { return played_; }

 private:
  void Play(eng::Node& burst, eng::Vec3 at);

  eng::Ref<eng::Node> lastLeft_;  // the left item of the last pair played
  int played_ = 0;
};
