/*
 * Closes a container once the last loose item is in it. Each item dropped into its slot is first
 * made a child of Container and then reported through LevelComplete, so the child count of
 * SeperableObjects is the progress and only a call that finds it empty goes on. From there both
 * levels share one path: wait, shut the lid, run the common timeline with the level's own angles.
 */
#include "game/levels/sorting_levels.h"

#include "game/levels/level_pattern.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace {
constexpr double kBeforeLid = 0.5;
constexpr float kLidTime = 1;
constexpr eng::Vec3 kLevel1Lid{0.5f, 0, 90};
constexpr eng::Vec3 kLevel1Final{-15, 0, 0};
constexpr eng::Vec3 kLevel3Lid{4, 0, 0};
constexpr eng::Vec3 kLevel3Final{20, 180, 0};

// The lid shuts, then the shared closing timeline runs.
template <class L>
eng::Sequence CloseLid(L& level, eng::Vec3 lidAngles) {
  // The coroutine keeps its own copy of lidAngles across this wait, but level is a reference and
  // must outlive the sequence. The 0.5 s matches the last item's snap into its slot.
  co_await eng::WaitSeconds{kBeforeLid};
  levels::EachStep(level, "CloseLidAnimation", {[&] {
                     eng::Node& lid = levels::LidOf(eng::Need(level.Container, "Container"));
                     level.ctx().tweens().Rotate(lid, lidAngles, kLidTime).SetLocal();
                   }});
  // Outside the step above, so the timeline starts even when the lid could not be found.
  level.StartCoroutine(level.LevelCompleteAnimation(), "LevelCompleteAnimation");
}

template <class L>
void StartSortingLevel(L& level) {
  levels::CheckSetup(level,
                     {{"HintText", level.HintText},
                      {"Container", level.Container},
                      {"SeperableObjects", level.SeperableObjects},
                      {"LevelEndUI", level.LevelEndUI},
                      {"FinalPosition", level.FinalPosition}},
                     level.Container, level.LevelEndUI);
  if (eng::Node* hint = level.HintText.get()) levels::StartHintPulse(*hint);
}

// Whether every item has left SeperableObjects.
bool AllSorted(const eng::Ref<eng::Node>& seperableObjects) {
  // A missing node goes through Need rather than being taken for an empty one, which would end the
  // level.
  return eng::Need(seperableObjects, "SeperableObjects").childCount() == 0;
}
}  // namespace

// --- Level_1 -------------------------------------------------------------------------

void Level_1::Start() { StartSortingLevel(*this); }

void Level_1::UpdateText() {
  eng::Node& objects = eng::Need(SeperableObjects, "SeperableObjects");
  // Runs at the tap itself, 1 s before the tapped object moves to garbage, so a tapped object that
  // is still a child here counts.
  if (objects.childCount() != 1) return;
  eng::Node& last = objects.child(0);
  // A mesh collider is preferred, with any other collider as the fallback, the same order
  // FallingObjects uses.
  eng::Collider* collider = last.GetComponent<eng::MeshCollider>();
  if (!collider) collider = &last.RequireComponent<eng::Collider>();
  collider->SetEnabled(true);
  eng::Need(HintText, "HintText").RequireComponent<eng::Text>().text = "Place the items in makeup container";
}

void Level_1::LevelComplete() {
  // With three items, the first two drops find 2 and 1 left and return; the third finds 0 and
  // closes the lid.
  if (!AllSorted(SeperableObjects)) return;
  levels::EachStep(*this, "LevelComplete",
                   {[&] { eng::Need(HintText, "HintText").SetActive(false); },
                    [&] { StartCoroutine(CloseLidAnimation(), "CloseLidAnimation"); }});
}

eng::Sequence Level_1::CloseLidAnimation() { return CloseLid(*this, kLevel1Lid); }

eng::Sequence Level_1::LevelCompleteAnimation() {
  return levels::LevelCompleteTimeline(*this, Container, "Container", FinalPosition, LevelEndUI, kLevel1Final);
}

void Level_1::Next() { levels::NextToSalon(*this); }

// --- Level_3 -------------------------------------------------------------------------

void Level_3::Start() { StartSortingLevel(*this); }

void Level_3::LevelComplete() {
  if (!AllSorted(SeperableObjects)) return;
  // The order of the two steps differs from Level_1, but the lid still waits its half second.
  levels::EachStep(*this, "LevelComplete",
                   {[&] { StartCoroutine(CloseLidAnimation(), "CloseLidAnimation"); },
                    [&] { eng::Need(HintText, "HintText").SetActive(false); }});
}

eng::Sequence Level_3::CloseLidAnimation() { return CloseLid(*this, kLevel3Lid); }

eng::Sequence Level_3::LevelCompleteAnimation() {
  return levels::LevelCompleteTimeline(*this, Container, "Container", FinalPosition, LevelEndUI, kLevel3Final);
}

void Level_3::Next() { levels::NextToSalon(*this); }
