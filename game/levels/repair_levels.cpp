/*
 * Runs two levels as a chain of short phases, each started by the one before. Start slides the kit
 * in, and the end of that tween calls the next method by name, which brings in the scraper. Update
 * then polls the broken part's child count until few enough pieces are left, and swaps in the new
 * part. Dropping that part into its slot makes DragObjectWithTouch call LevelComplete, which
 * starts the closing sequences. The isPlaying flag is the one piece of progress kept here.
 */
#include "game/levels/repair_levels.h"

#include "game/levels/level_pattern.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace {
constexpr float kEntryTime = 1;
constexpr double kVanishDelay = 1;  // the broken part and the scraper, once cleared
constexpr float kBringInTime = 1;
constexpr double kBeforeLid = 0.5;
constexpr float kLidTime = 1;

constexpr eng::Vec3 kBlushEntry{0, -3.9f, 0};
// Lid angles are local to the container, while the positions below are targets of tweens without
// SetLocal, so they are not relative to a parent.
constexpr eng::Vec3 kLidOpen{120, 0, 0};
constexpr eng::Vec3 kLidShut{0, 0, 0};
constexpr eng::Vec3 kBlushScraper{1.75f, -2.9f, 0};
constexpr eng::Vec3 kBlushFixedPlace{0, -2.25f, -2.5f};
constexpr eng::Vec3 kBlushFinal{285, 0, 0};
// The test is childCount() > 8, so nine pieces keep the scraping going and eight end it.
constexpr size_t kBlushCleared = 8;  // pieces left at most

constexpr eng::Vec3 kMirrorEntry{0, -4.25f, 1};
constexpr eng::Vec3 kMirrorScraper{1.75f, -2.9f, 1};
constexpr eng::Vec3 kMirrorFixedPlace{0, -2.25f, -2.5f};
constexpr eng::Vec3 kMirrorFinal{285, 180, 0};
constexpr size_t kMirrorCleared = 5;

// The kit slides in; its arrival calls `arrived` by name on the level's node.
void SlideIn(eng::Behaviour& level, eng::Node& kit, eng::Vec3 to, const char* arrived) {
  // The tween finds the method by its string, so the name passed here has to match one registered
  // in the level's Bind.
  level.ctx().tweens().Move(kit, to, kEntryTime).OnComplete(&level.node(), arrived);
}

// The clearing test: true once, when the broken part is down to `cleared` pieces. A
// broken part missing from the scene counts as cleared, so the level stays playable;
// swapping the parts then reports the hole once.
bool JustCleared(bool& isPlaying, const eng::Ref<eng::Node>& broken, size_t cleared) {
  if (!isPlaying) return false;
  const eng::Node* pieces = broken.get();
  if (pieces && pieces->childCount() > cleared) return false;
  // Cleared before the swap begins: the broken part stays in the scene for another second with its
  // count still low, and without this flag the next Update would swap again.
  isPlaying = false;
  return true;
}

// The broken part and the scraper go 1 s later; the new part comes in.
void SwapParts(eng::Behaviour& level, const char* phase, const eng::Ref<eng::Node>& broken, const char* brokenField,
               const eng::Ref<eng::Node>& scraper, const eng::Ref<eng::Node>& fixed, const char* fixedField,
               eng::Vec3 fixedPlace, const eng::Ref<eng::Node>& hintText, const char* hint) {
  eng::World& world = level.node().world();
  // Separate steps, so a missing node is reported without holding back the others. The new part's
  // move and the delay on the old ones both last 1 s, so the old ones go about as the new one
  // arrives.
  levels::EachStep(level, phase,
                   {[&] { world.Destroy(eng::Need(broken, brokenField), kVanishDelay); },
                    [&] { world.Destroy(eng::Need(scraper, "Scraper"), kVanishDelay); },
                    [&] { level.ctx().tweens().Move(eng::Need(fixed, fixedField), fixedPlace, kBringInTime); },
                    [&] { eng::Need(hintText, "HintText").RequireComponent<eng::Text>().text = hint; }});
}
}  // namespace

// --- Level_2 -------------------------------------------------------------------------

void Level_2::Start() {
  levels::CheckSetup(*this,
                     {{"BlushContainer", BlushContainer},
                      {"BlushFixed", BlushFixed},
                      {"BlushBroken", BlushBroken},
                      {"Scraper", Scraper},
                      {"LevelEndUI", LevelEndUI},
                      {"FinalPosition", FinalPosition},
                      {"HintText", HintText}},
                     BlushContainer, LevelEndUI);
  if (eng::Node* hint = HintText.get()) levels::StartHintPulse(*hint);
  // Without the container no tween runs and OpenLidAnimation is not called from here, so lid and
  // scraper stay put; the clearing test in Update still works.
  if (BlushContainer) SlideIn(*this, *BlushContainer, kBlushEntry, "OpenLidAnimation");
}

void Level_2::Update() {
  if (JustCleared(isPlaying, BlushBroken, kBlushCleared)) BringInBlushFixed();
}

void Level_2::OpenLidAnimation() {
  // Both tweens start in the same call, so the scraper travels while the lid is still opening.
  levels::EachStep(
      *this, "OpenLidAnimation",
      {[&] {
         eng::Node& lid = levels::LidOf(eng::Need(BlushContainer, "BlushContainer"));
         ctx().tweens().Rotate(lid, kLidOpen, kLidTime).SetLocal().SetEase(eng::Ease::Linear);
       },
       [&] {
         ctx().tweens().Move(eng::Need(Scraper, "Scraper"), kBlushScraper, kBringInTime).SetEase(eng::Ease::Linear);
       }});
}

void Level_2::BringInBlushFixed() {
  SwapParts(*this, "BringInBlushFixed", BlushBroken, "BlushBroken", Scraper, BlushFixed, "BlushFixed", kBlushFixedPlace,
            HintText, "Place the items in makeup container");
}

// Called by the hand-off in pieces.cpp once the pan has been made a child of the container. There
// is no guard against a second call here: isPointPlaced on the dragged item is what keeps the
// closing from starting twice.
void Level_2::LevelComplete() {
  levels::EachStep(*this, "LevelComplete",
                   {[&] { eng::Need(HintText, "HintText").SetActive(false); },
                    [&] { StartCoroutine(CloseLidAnimation(), "CloseLidAnimation"); }});
}

eng::Sequence Level_2::CloseLidAnimation() {
  // The pan's snap into its slot also takes 0.5 s and starts just before the hand-off, so the lid
  // begins to shut about when the pan has settled and is down at about 1.5 s.
  co_await eng::WaitSeconds{kBeforeLid};
  levels::EachStep(*this, "CloseLidAnimation", {[&] {
    eng::Node& lid = levels::LidOf(eng::Need(BlushContainer, "BlushContainer"));
    ctx().tweens().Rotate(lid, kLidShut, kLidTime).SetLocal().SetEase(eng::Ease::Linear);
  }});
  // Follows the start of the lid's tween, not its end. It stands outside EachStep, so a missing
  // lid does not keep the level from finishing.
  StartCoroutine(LevelCompleteAnimation(), "LevelCompleteAnimation");
}

// Not a coroutine itself: it passes on the sequence that the shared timeline creates, adding this
// level's kit and final angles.
eng::Sequence Level_2::LevelCompleteAnimation() {
  return levels::LevelCompleteTimeline(*this, BlushContainer, "BlushContainer", FinalPosition, LevelEndUI, kBlushFinal);
}

void Level_2::Next() { levels::NextToSalon(*this); }

// --- Level_4 -------------------------------------------------------------------------

void Level_4::Start() {
  // The empty reference stands where Level_2 passes its container, as the mirror has no lid.
  levels::CheckSetup(*this,
                     {{"MirrorHandle", MirrorHandle},
                      {"MirrorFixed", MirrorFixed},
                      {"MirrorBroken", MirrorBroken},
                      {"Scraper", Scraper},
                      {"LevelEndUI", LevelEndUI},
                      {"FinalPosition", FinalPosition},
                      {"HintText", HintText}},
                     {}, LevelEndUI);
  if (eng::Node* hint = HintText.get()) levels::StartHintPulse(*hint);
  if (MirrorHandle) SlideIn(*this, *MirrorHandle, kMirrorEntry, "BringInScraper");
}

void Level_4::Update() {
  if (JustCleared(isPlaying, MirrorBroken, kMirrorCleared)) BringInMirrorFixed();
}

// Called by name when the mirror's slide ends; it does the scraper half of Level_2's
// OpenLidAnimation.
void Level_4::BringInScraper() {
  levels::EachStep(*this, "BringInScraper", {[&] {
    ctx().tweens().Move(eng::Need(Scraper, "Scraper"), kMirrorScraper, kBringInTime).SetEase(eng::Ease::Linear);
  }});
}

void Level_4::BringInMirrorFixed() {
  SwapParts(*this, "BringInMirrorFixed", MirrorBroken, "MirrorBroken", Scraper, MirrorFixed, "MirrorFixed",
            kMirrorFixedPlace, HintText, "Place the glass in the mirror");
}

// With no lid to shut, the closing timeline starts at once, without the half-second wait of
// Level_2.
void Level_4::LevelComplete() {
  levels::EachStep(*this, "LevelComplete",
                   {[&] { eng::Need(HintText, "HintText").SetActive(false); },
                    [&] { StartCoroutine(LevelCompleteAnimation(), "LevelCompleteAnimation"); }});
}

eng::Sequence Level_4::LevelCompleteAnimation() {
  return levels::LevelCompleteTimeline(*this, MirrorHandle, "MirrorHandle", FinalPosition, LevelEndUI, kMirrorFinal);
}

void Level_4::Next() { levels::NextToSalon(*this); }
