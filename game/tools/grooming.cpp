/*
 * Runs the four grooming tasks frame by frame, each ending in the director's GameCompletion. The
 * remover and the strip first lock onto a randomly drawn spot, then advance while the mouse button
 * is held; the bottle wears down its patch while near it, and the clipper counts off patches as
 * they enter its trigger. The static Manager::isPointPlaced is shared by the first three with two
 * meanings: for the remover and the strip it says locked on, for the bottle it says finished. It
 * must be false when one of these tasks begins.
 */
#include "game/tools/grooming.h"

#include <string>

#include "game/main_camera.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/play_feedback.h"
#include "game/shell/audio_manager.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/tween/tween.h"

namespace {
constexpr float kExtractionDone = 0.005f;
// Steps are per frame, not per second: 0.005 / 0.00005 makes about 100 held frames for an
// extraction.
constexpr float kExtractionStep = 0.00005f;
constexpr float kPeelStep = 5;
constexpr float kWashStep = 0.0025f;
constexpr int kDustDraw = 4;

eng::Node& RandomChild(eng::Node& parent, int below) { return parent.child(parent.world().random().Range(0, below)); }
}  // namespace

// Blackhead remover.

void BlackHeads::Start() {
  blackHeads = &eng::Need(CharacterSelection::instance, "CharacterSelection.instance").Blackhead();
  eng::Node& group = *blackHeads;
  eng::Node& spot = RandomChild(group, static_cast<int>(group.childCount()));
  selectedPoint = &spot;
  spot.SetActive(true);
}

void BlackHeads::Update() {
  eng::Node& tool = node();
  // No blackhead drawn (an empty group was reported at creation): nothing to extract.
  eng::Node* drawn = selectedPoint.get();
  if (!drawn) return;
  eng::Node& spot = *drawn;
  if (!Manager::isPointPlaced) {
    if (eng::XYDistance(spot.position(), tool.position()) < kLockDistance) {
      Manager::isPointPlaced = true;
      tool.SetPosition(spot.position());
      tool.child(0).SetActive(false);
      PlayFeedback::Raise(ctx(), Cue::StepDone, spot.position());
      OnMainCamera<Manager>(ctx()).ShowTextHint(Manager::kHoldRemoverHint);
    }
  }
  // Reached in the locking frame too, so a button already held starts the extraction at once.
  // Letting go only pauses it, as counter is kept.
  if (!Manager::isPointPlaced || !ctx().input().GetMouseButton(0)) return;
  if (counter < kExtractionDone) {
    counter += kExtractionStep;
    tool.Translate(eng::Vec3(0, -kExtractionStep, 0), eng::Space::World);
    tool.Translate(eng::Vec3(0, 0, -kExtractionStep), eng::Space::World);
    spot.Translate(eng::Vec3(0, 0, -kExtractionStep), eng::Space::World);
    return;
  }
  tool.SetLocalScale(eng::Vec3(0));
  spot.SetLocalScale(eng::Vec3(0));
  // Stops Update, so GameCompletion is not called again on the next frame.
  SetEnabled(false);
  AudioManager::Play(&AudioManager::NiddleSound);
  PlayFeedback::Raise(ctx(), Cue::TaskDone, spot.position());
  OnMainCamera<Manager>(ctx()).GameCompletion();
}

std::optional<float> BlackHeads::strokeProgress() const {
  if (!isActiveAndEnabled() || !selectedPoint || !Manager::isPointPlaced) return std::nullopt;
  return counter / kExtractionDone;
}

// Blackhead strip.

int BlackHeadsStrip::PlaceIndex() const { return selectedPoint ? selectedPoint->siblingIndex() : -1; }

eng::SkinnedMesh& BlackHeadsStrip::StripMesh(int i) const {
  return eng::Need(eng::At(Strip, i, "Strip"), "Strip entry " + std::to_string(i));
}

void BlackHeadsStrip::Start() {
  isStripping = false;
  BlackHeads = &eng::Need(CharacterSelection::instance, "CharacterSelection.instance").BlackHeads_strip();
  eng::Node& group = *BlackHeads;
  eng::Node& place = RandomChild(group, static_cast<int>(group.childCount()));
  selectedPoint = &place;
  // The place's position in its group also picks the Strip mesh and the tool's child, so the three
  // must be in the same order.
  const int i = PlaceIndex();
  // _value starts at 100 and does two jobs: placing runs it down to 0, then peeling runs it back
  // up to 100.
  StripMesh(i).SetBlendShapeWeight(0, _value);
  place.SetActive(true);
  node().child(i).SetActive(true);
  if (i == 1) node().child(1).SetLocalScale(place.RequireComponent<Scaler>().Scale);
}

void BlackHeadsStrip::Update() {
  const int i = PlaceIndex();
  if (selectedPoint && !Manager::isPointPlaced) {
    eng::Node& anchor = selectedPoint->child(0);
    if (eng::XYDistance(anchor.position(), node().child(i).position()) < kLockDistance) {
      Manager::isPointPlaced = true;
      node().SetPosition(anchor.position());
      StartCoroutine(StripPlacingAnimation(), "StripPlacingAnimation");
      PlayFeedback::Raise(ctx(), Cue::StepDone, anchor.position());
      OnMainCamera<Manager>(ctx()).ShowTextHint(Manager::kStripSettingHint);
    }
  }
  // isStripping opens only after placing has ended and Delay has run, so the two never change
  // _value in the same period.
  if (!Manager::isPointPlaced || !ctx().input().GetMouseButton(0) || !isStripping) return;
  if (_value < 100) {
    _value += kPeelStep;
    // Place 0 peels with shape 0, the other places with shape 1. From 0 in steps of 5 the peel
    // takes 20 held frames, and the next held frame finishes the task.
    StripMesh(i).SetBlendShapeWeight(i == 0 ? 0 : 1, _value);
    return;
  }
  node().SetLocalScale(eng::Vec3(0));
  SetEnabled(false);
  AudioManager::Play(&AudioManager::NiddleSound);
  PlayFeedback::Raise(ctx(), Cue::TaskDone, node().position());
  OnMainCamera<Manager>(ctx()).GameCompletion();
}

std::optional<float> BlackHeadsStrip::strokeProgress() const {
  if (!isActiveAndEnabled() || !isStripping || !Manager::isPointPlaced) return std::nullopt;
  return _value / 100;
}

// Does one step per run and then starts itself again: 100 steps with a 0.005 s wait each make at
// least 0.5 s before _value reaches 0.
eng::Sequence BlackHeadsStrip::StripPlacingAnimation() {
  _value -= 1;
  StripMesh(PlaceIndex()).SetBlendShapeWeight(0, _value);
  co_await eng::WaitSeconds{0.005};
  if (_value > 0) {
    StartCoroutine(StripPlacingAnimation(), "StripPlacingAnimation");
  } else {
    selectedPoint->SetLocalScale(eng::Vec3(0));
    Invoke("Delay", 2);
  }
}

void BlackHeadsStrip::Delay() {
  isStripping = true;
  OnMainCamera<Manager>(ctx()).ShowTextHint(Manager::kPeelStripHint);
}

// Spray bottle.

void Bottle::RandomSelection() {
  dust = &eng::Need(CharacterSelection::instance, "CharacterSelection.instance").Dust();
  eng::Node& group = *dust;
  // Reported on every draw, not only on the draws that happen to miss.
  if (group.childCount() < kDustDraw) {
    throw eng::SetupError("the dust group " + group.path() + " has " + std::to_string(group.childCount()) +
                          " patches; the draw needs " + std::to_string(kDustDraw));
  }
  eng::Node& patch = RandomChild(group, kDustDraw);  // always one of the first four patches
  selectedPoint = &patch;
  dustScaleAtDraw_ = patch.localScale().x;
  patch.SetActive(true);
}

std::optional<float> Bottle::strokeProgress() const {
  const eng::Node* patch = selectedPoint.get();
  // The scale test also keeps a zero start out of the division below. A patch drawn at 0.1 and now
  // at 0.05 gives 0.5.
  if (!isActiveAndEnabled() || !patch || Manager::isPointPlaced || dustScaleAtDraw_ <= 0) return std::nullopt;
  return 1 - patch->localScale().x / dustScaleAtDraw_;
}

void Bottle::Functionality() {
  eng::Node* patch = selectedPoint.get();
  if (!patch || Manager::isPointPlaced) return;
  if (eng::XYDistance(patch->position(), node().position()) < kWashDistance) {
    ScaleDown(*patch);
  } else {
    eng::Need(water, "water").Stop();
  }
}

void Bottle::ScaleDown(eng::Node& _dust) {
  eng::Need(water, "water").Play();
  // Only x decides: a patch drawn at 0.1 is gone after about 40 washed frames, and the next one
  // ends the task.
  if (_dust.localScale().x > 0) {
    _dust.SetLocalScale(_dust.localScale() - eng::Vec3(kWashStep));
    AudioManager::Play(&AudioManager::SpraySound);
    return;
  }
  // Makes Functionality return early from now on, so the task ends once.
  Manager::isPointPlaced = true;
  PlayFeedback::Raise(ctx(), Cue::TaskDone, _dust.position());
  if (eng::Node* parent = node().parent()) parent->SetActive(false);
  OnMainCamera<Manager>(ctx()).GameCompletion();
}

// Beard clipper.

void Clippers::Start() {
  // The patches are the children of Beard's second child, so that child order in the scene
  // matters.
  TotalPatches = static_cast<int>(eng::Need(Beard, "Beard").child(1).childCount());
  patchesAtStart_ = TotalPatches;
}

std::optional<float> Clippers::strokeProgress() const {
  if (!isActiveAndEnabled() || patchesAtStart_ <= 0) return std::nullopt;
  return 1 - static_cast<float>(TotalPatches) / static_cast<float>(patchesAtStart_);
}

void Clippers::Functionality() {
  // One closing at a time: the visit must end once even if the node is not hidden.
  if (TotalPatches <= 0 && runningCoroutines() == 0) StartCoroutine("GameCompleted");
}

eng::Sequence Clippers::GameCompleted() {
  co_await eng::WaitSeconds{1};
  // Once this coroutine ends, the running-coroutine test no longer holds Functionality back; being
  // disabled does.
  SetEnabled(false);
  OnMainCamera<Manager>(ctx()).GameCompletion();
  if (eng::Node* parent = node().parent()) parent->SetActive(false);
}

void Clippers::OnTriggerEnter(eng::Node& other) {
  auto* box = other.GetComponent<eng::BoxCollider>();
  if (!box) return;
  // Switched off first, so the same patch is not counted again; CutTuft also takes this as the
  // sign to shrink the tuft.
  box->SetEnabled(false);
  eng::Vec3 down = other.position() - eng::Vec3(0, 3, 0);
  ctx().tweens().Move(other, down, 30).SetEase(eng::Ease::OutExpo);
  other.SetRotation(other.world().random().RotationUniform());
  --TotalPatches;
  PlayFeedback::Raise(ctx(), TotalPatches == 0 ? Cue::TaskDone : Cue::StepDone, other.position());
}
