// Every step of a bonus level gets the answer a step of a visit gets (PlayFeedback's
// cues: a word, a burst of stars, a pop; a small refusal): an item placed in its slot, an
// item laid in a briefcase half, a matched pair and a mismatched one, a cotton ball
// tapped away, a broken part cleared, and the level done.
// Does NOT: change any rule, state or timing of a level; it only reads the pieces, the
// level on the main camera and the level-end panel, and raises cues.
#pragma once

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

class DragObjectWithTouch;
class DragObjectsLevel_5;
class FallingObjects;
class PairFlourish;
enum class Cue;

class LevelCheers : public eng::Behaviour {
  ENG_BEHAVIOUR(LevelCheers)
 public:
  // Scene data; any may be empty (that step is not watched).
  std::vector<eng::Ref<DragObjectWithTouch>> items;  // placed in the slot
  std::vector<eng::Ref<DragObjectsLevel_5>> halves;  // the briefcase's items: laid in a half, sent back
  std::vector<eng::Ref<FallingObjects>> loose;       // tapped away
  eng::Ref<PairFlourish> flourish;                   // a matched pair
  eng::Ref<eng::Node> pairAt;                        // where a pair's word shows (between the halves)
  eng::Ref<eng::Node> levelEnd;                      // the level-end panel: shown when done
  eng::Ref<eng::Node> endAt;                         // where the done level's stars burst (the kit's end place)
  eng::Ref<eng::Node> clearedAt;                     // where a cleared broken part is cheered (the kit)

  void Start() override;
  void Update() override;

 private:
  void Raise(Cue cue, eng::Vec3 where);
  [[nodiscard]] bool Cleared() const;
  static eng::Vec3 At(const eng::Ref<eng::Node>& place, eng::Vec3 otherwise);

  std::vector<bool> placed_, inHalf_, tapped_;
  int pairs_ = 0;
  bool cleared_ = false, done_ = false;
};
