/*
 * Watches a level's pieces from frame to frame and raises a feedback cue for a change not yet
 * answered. Start sizes one flag list for each list of pieces, and Update compares the pieces with
 * those flags, so the scene lists must keep their size and order after Start. Pairs are looked at
 * before halves because a matched pair silences the halves' cues.
 */
#include "game/levels/level_cheers.h"

#include "game/levels/pair_flourish.h"
#include "game/levels/pieces.h"
#include "game/levels/repair_levels.h"
#include "game/main_camera.h"
#include "game/salon/play_feedback.h"
#include "platform/physics/physics.h"

void LevelCheers::Start() {
  placed_.assign(items.size(), false);
  inHalf_.assign(halves.size(), false);
  tapped_.assign(loose.size(), false);
  // What is already cleared or shown at the start counts as answered and raises no cue.
  cleared_ = Cleared();
  done_ = levelEnd && levelEnd->activeInHierarchy();
}

eng::Vec3 LevelCheers::At(const eng::Ref<eng::Node>& place, eng::Vec3 otherwise) {
  const eng::Node* n = place.get();
  return n ? n->position() : otherwise;
}

void LevelCheers::Raise(Cue cue, eng::Vec3 where) { PlayFeedback::Raise(ctx(), cue, where); }

bool LevelCheers::Cleared() const {
  if (const auto* l = FindOnMainCamera<Level_2>(ctx())) return !l->isPlaying;
  if (const auto* l = FindOnMainCamera<Level_4>(ctx())) return !l->isPlaying;
  // With neither level on the main camera, TaskDone is not raised.
  return false;
}

void LevelCheers::Update() {
  for (size_t i = 0; i < items.size(); ++i) {
    const DragObjectWithTouch* item = items[i].get();
    if (!item || !item->isPointPlaced || placed_[i]) continue;
    placed_[i] = true;
    Raise(Cue::PiecePlaced, At(item->inContainerPosition, item->node().position()));
  }

  // A pair judged this frame speaks for itself: the halves' own cues would only repeat it.
  const PairFlourish* f = flourish.get();
  // Several pairs played since the last frame still give one cue, as pairs_ catches up with the
  // count at once.
  const bool matched = f && f->played() > pairs_;
  if (matched) {
    pairs_ = f->played();
    Raise(Cue::PiecePlaced, At(pairAt, node().position()));
  }
  bool laid = false, sentBack = false;
  eng::Vec3 laidAt{0};
  // Runs after a match too: inHalf_ must take in the newly laid item, or its cue would come a
  // frame late.
  for (size_t i = 0; i < halves.size(); ++i) {
    const DragObjectsLevel_5* item = halves[i].get();
    if (!item) {  // a matched item, gone with its pair
      inHalf_[i] = false;
      continue;
    }
    const bool inHalf = item->isPointPlaced;
    if (inHalf == inHalf_[i]) continue;
    inHalf_[i] = inHalf;
    if (inHalf) {
      laid = true;
      const eng::Node* half = item->node().parent();
      laidAt = half ? half->position() : item->node().position();
    } else {
      sentBack = true;  // only a mismatch takes an item out of a half
    }
  }
  // A mismatch lays the second item and sends both back within one release.
  if (!matched && sentBack) Raise(Cue::WrongPoint, At(pairAt, node().position()));
  if (!matched && !sentBack && laid) Raise(Cue::StepDone, laidAt);

  for (size_t i = 0; i < loose.size(); ++i) {
    const FallingObjects* object = loose[i].get();
    const auto* body = object ? object->node().GetComponent<eng::RigidBody>() : nullptr;
    // A kinematic body counts as still in place; the cue comes once it is no longer kinematic.
    if (!body || body->isKinematic || tapped_[i]) continue;
    tapped_[i] = true;
    Raise(Cue::StepDone, object->node().position());
  }

  if (!cleared_ && Cleared()) {
    cleared_ = true;
    Raise(Cue::TaskDone, At(clearedAt, node().position()));
  }
  if (!done_ && levelEnd && levelEnd->activeInHierarchy()) {
    done_ = true;
    Raise(Cue::StepDone, At(endAt, node().position()));
  }
}
