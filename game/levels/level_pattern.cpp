/*
 * Holds the steps the levels have in common, from the checks at load to the closing timeline and
 * the way back to the salon. Reads of scene references that may be unset go through the world's
 * Guard one step at a time, so one failure does not stop the next step. The lid and the in-play UI
 * are found by child index, so the order of children in the scene matters.
 */
#include "game/levels/level_pattern.h"

#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace levels {
namespace {
constexpr eng::Vec3 kHintPulseScale{1.2f};
constexpr float kHintPulseTime = 1.5f;
constexpr int kLidIndex = 0;
constexpr int kInPlayUiIndex = 2;
constexpr double kBeforeMove = 1;
constexpr float kMoveTime = 2;
constexpr float kTurnTime = 1;
constexpr double kMoveToPanel = 1.5;  // the panel shows while the kit is still moving
}  // namespace

void EachStep(eng::Behaviour& level, const char* phase, std::initializer_list<std::function<void()>> steps) {
  eng::World& world = level.node().world();
  // The list and its lambdas last only for the call, so steps that capture by reference must have
  // run before this returns.
  for (const auto& step : steps) world.Guard(&level, phase, step);
}

void CheckSetup(eng::Behaviour& level, std::initializer_list<Field> fields, const eng::Ref<eng::Node>& container,
                const eng::Ref<eng::Node>& levelEndUI) {
  eng::World& world = level.node().world();
  for (const Field& f : fields) world.Guard(&level, "Start", [&] { (void)eng::Need(f.ref, f.name); });
  // An unset container or panel has no children to look into, so its child check is skipped.
  if (eng::Node* kit = container.get()) world.Guard(&level, "Start", [&] { (void)LidOf(*kit); });
  if (eng::Node* panel = levelEndUI.get()) world.Guard(&level, "Start", [&] { (void)InPlayUiOf(*panel); });
}

eng::Node& LidOf(eng::Node& container) { return container.child(kLidIndex); }

void StartHintPulse(eng::Node& hintText) {
  hintText.world()
      .context()
      .tweens()
      .Scale(hintText, kHintPulseScale, kHintPulseTime)
      .SetEase(eng::Ease::InBounce)
      .SetLoop(eng::LoopType::PingPong);
}

eng::Node& InPlayUiOf(eng::Node& levelEndUI) {
  eng::Node* parent = levelEndUI.parent();
  if (!parent) throw eng::SetupError("the level-end panel " + levelEndUI.path() + " has no parent with the in-play UI");
  return parent->child(kInPlayUiIndex);
}

void HideInPlayUi(eng::Node& levelEndUI) { InPlayUiOf(levelEndUI).SetActive(false); }

// The node references are taken by value because the coroutine goes on after the caller's
// arguments are gone; level and the text of movedField must outlive it.
eng::Sequence LevelCompleteTimeline(eng::Behaviour& level, eng::Ref<eng::Node> moved, const char* movedField,
                                    eng::Ref<eng::Node> finalPosition, eng::Ref<eng::Node> levelEndUI,
                                    eng::Vec3 finalAngles) {
  EachStep(level, "LevelCompleteAnimation", {[&] { HideInPlayUi(eng::Need(levelEndUI, "LevelEndUI")); }});
  co_await eng::WaitSeconds{kBeforeMove};
  EachStep(level, "LevelCompleteAnimation", {[&] {
             eng::Node& kit = eng::Need(moved, movedField);
             // The marker's world coordinates become the kit's local ones.
             const eng::Vec3 target = eng::Need(finalPosition, "FinalPosition").position();
             eng::Tweens& tweens = level.ctx().tweens();
             tweens.Move(kit, target, kMoveTime).SetLocal();
             tweens.Rotate(kit, finalAngles, kTurnTime).SetLocal();
           }});
  // The panel shows 2.5 s after the start: the turn ended at 2 s and the move has 0.5 s to go.
  co_await eng::WaitSeconds{kMoveToPanel};
  EachStep(level, "LevelCompleteAnimation", {[&] { eng::Need(levelEndUI, "LevelEndUI").SetActive(true); }});
}

void NextToSalon(eng::Behaviour& level) {
  AudioManager::Play(&AudioManager::ClickSound);
  EachStep(level, "Next", {[] { eng::Need(Ads_Script::current, "Ads_Script.current").ShowFullScreenAd(); }});
  // Outside the guarded step, so an unset Ads_Script.current does not keep the salon from loading.
  level.node().world().LoadScene("Piercing");
}

}  // namespace levels
