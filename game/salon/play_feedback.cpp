/*
 * Answers cues from the game with a word, a burst and a sound, and keeps three markers in step
 * with what the player holds. Raise passes a cue to each enabled PlayFeedback, where Answer looks
 * it up in a table and starts the effects. Update then runs their countdowns, animating the word
 * and stopping the burst. Separately, LateUpdate reads the director and its tools afresh each
 * frame to drive the hint ring, the task ring and the near ring, so those need no cue.
 */
#include "game/salon/play_feedback.h"

#include <algorithm>
#include <cmath>

#include "game/main_camera.h"
#include "game/salon/manager.h"
#include "game/shell/audio_manager.h"
#include "game/tools/grooming.h"
#include "game/tools/jewellery.h"
#include "game/tools/tools_controller.h"
#include "platform/audio/audio.h"
#include "platform/core/context.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/ui/ui.h"

namespace {

// How each cue is answered.
struct Answer {
  Cue cue;
  const char* word;  // null: no word
  bool reward;       // sparkle and pop; otherwise the refusal's shake and low sound
};
// Searched by cue, first match wins; a cue without a row here would be recorded but get no word,
// sparkle or sound.
constexpr Answer kAnswers[] = {
    {Cue::PointMarked, "Perfect!", true}, {Cue::WrongPoint, "Not that one", false}, {Cue::StrokeDone, "Perfect!", true},
    {Cue::PiecePlaced, "Perfect!", true}, {Cue::PieceRefused, "Not there", false},  {Cue::StepDone, nullptr, true},
    {Cue::TaskDone, "Perfect!", true},
};

// Also the colour ShowNear puts back when the highlighter leaves, so it has to match the hint
// ring's resting colour.
constexpr eng::Color kRingColor{1.0f, 0.85f, 0.1f, 1};
constexpr eng::Color kRewardBadge{0.96f, 0.42f, 0.58f, 0.96f};   // the pink of what the player presses
constexpr eng::Color kRefusalBadge{0.42f, 0.36f, 0.44f, 0.92f};  // a quiet grey plum
constexpr eng::Color kNearColor{0.3f, 0.85f, 0.35f, 1};
constexpr float kWordRise = 170;  // pixels above the place
constexpr float kShakeSeconds = 0.4f, kShakePixels = 22, kPopSeconds = 0.2f;

void Tint(eng::Node& marker, eng::Color c) {
  std::vector<eng::UiImage*> dots;
  marker.GetComponentsInChildren<eng::UiImage>(dots, true);
  for (eng::UiImage* dot : dots) dot->color = c;
}

}  // namespace

void PlayFeedback::OnAttached() { ctx().registry<PlayFeedback>().Add(this); }

void PlayFeedback::Raise(eng::Context& engine, Cue cue, eng::Vec3 where) {
  engine.registry<PlayFeedback>().ForEach([&](PlayFeedback& f) {
    if (f.isActiveAndEnabled()) f.Answer(cue, where);
  });
}

void PlayFeedback::Answer(Cue cue, eng::Vec3 where) {
  // Recorded before the lookup, so heard() lists cues in order whether or not anything could be
  // shown for them.
  heard_.push_back(cue);
  const auto* a = std::find_if(std::begin(kAnswers), std::end(kAnswers), [cue](const auto& x) { return x.cue == cue; });
  if (a == std::end(kAnswers)) return;
  if (a->word) ShowWord(a->word, where, !a->reward);
  if (a->reward) {
    if (eng::ParticleSystem* burst = sparkle.get()) {
      burst->node().SetPosition(where);
      burst->Play();
      // Restarts the countdown, so a second reward within 0.35 s keeps the burst going for its own
      // full time.
      sparkleLeft_ = kSparkleSeconds;
    }
    Play(pop.get());
  } else {
    Play(refusal.get());
  }
}

// Places the badge and resets its countdown; Update does the animation from there. A new word
// replaces one still showing, and without a badge or a main camera nothing changes.
void PlayFeedback::ShowWord(const std::string& text, eng::Vec3 where, bool shake) {
  eng::Node* label = badge.get();
  const eng::Camera* main = eng::Camera::Main(ctx());
  if (!label || !main) return;
  const eng::Vec3 s = main->WorldToScreenPoint(where);
  const auto& screen = ctx().screen();
  // Over the place, clear of the screen's edges and of the hint at the top; under it
  // when the hint leaves no room above (a brow point), not on top of what was done.
  const float top = static_cast<float>(screen.height) - 480.0f;
  // On a screen 1920 high, top is 1440: a place at y 1200 gets its word at 1370, but one at 1300
  // would need 1470, so its word goes below, at 1130.
  const float y = s.y + kWordRise <= top ? s.y + kWordRise : s.y - kWordRise;
  // std::clamp needs its low bound no higher than its high one, which here means a screen at least
  // 520 pixels wide and 680 high.
  wordAt_ = {std::clamp(s.x, 260.0f, static_cast<float>(screen.width) - 260.0f), std::clamp(y, 200.0f, top), 0};
  if (eng::Text* t = word.get()) t->text = text;
  if (auto* panel = label->GetComponent<eng::UiImage>()) panel->color = shake ? kRefusalBadge : kRewardBadge;
  label->SetPosition(wordAt_);
  // The same scale Update computes at time 0, so the pop starts without a jump.
  label->SetLocalScale(eng::Vec3(0.6f));
  label->SetActive(true);
  wordLeft_ = kWordSeconds;
  shake_ = shake;
}

void PlayFeedback::Play(eng::AudioSource* source) const {
  if (!source) return;
  // The mute state is copied from the click source at each play, so a change of the sound setting
  // counts from the next sound. Without a manager or click source, the source keeps the mute it
  // has.
  if (const AudioManager* switchboard = AudioManager::instance.get())
    if (const eng::AudioSource* click = switchboard->click.get()) source->mute = click->mute;
  source->Play();
}

void PlayFeedback::Update() {
  const float dt = ctx().world().deltaTime();
  // The countdown is lowered inside the test, so Stop is called once, on the frame it reaches
  // zero, and not while it is idle.
  if (sparkleLeft_ > 0 && (sparkleLeft_ -= dt) <= 0)
    if (eng::ParticleSystem* burst = sparkle.get()) burst->Stop();
  eng::Node* label = badge.get();
  if (wordLeft_ <= 0 || !label) return;
  wordLeft_ -= dt;
  const float t = kWordSeconds - wordLeft_;
  if (wordLeft_ <= 0) {
    label->SetActive(false);
    return;
  }
  // A pop that overshoots and settles; a refusal shakes side to side and calms.
  const float k = std::min(1.0f, t / kPopSeconds);
  // Runs from 0 at k = 0 to exactly 1 at k = 1, passing 1 on the way: at k = 0.5 it is about 1.09,
  // which makes the scale about 1.04 before it settles at 1.
  const float back = 1 + 2.70158f * std::pow(k - 1, 3.0f) + 1.70158f * std::pow(k - 1, 2.0f);
  label->SetLocalScale(eng::Vec3(0.6f + 0.4f * back));
  // The swing fades in a straight line from 22 pixels to none over 0.4 s, so at 0.2 s it reaches
  // 11 at most. It is added to the stored wordAt_, not to the current position, so the word cannot
  // drift.
  const float shake = shake_ && t < kShakeSeconds ? kShakePixels * std::sin(t * 55) * (1 - t / kShakeSeconds) : 0;
  label->SetPosition(wordAt_ + eng::Vec3(shake, 0, 0));
}

// Finds the hint by two indices: the first entry of mainPoints picks the group, selectedPoint the
// point in it, and that point's first child is the marker. Either index out of range gives null,
// and ShowNear then highlights nothing.
eng::Node* PlayFeedback::ShownMarker() const {
  const Manager* director = FindOnMainCamera<Manager>(ctx());
  eng::Node* hints = hintPoints.get();
  if (!director || !hints || director->mainPoints.empty()) return nullptr;
  const int group = director->mainPoints.front();
  if (group < 0 || static_cast<size_t>(group) >= hints->childCount()) return nullptr;
  eng::Node& points = hints->child(group);
  if (Manager::selectedPoint < 0 || static_cast<size_t>(Manager::selectedPoint) >= points.childCount()) return nullptr;
  eng::Node& point = points.child(Manager::selectedPoint);
  return point.childCount() > 0 ? &point.child(0) : nullptr;
}

void PlayFeedback::LateUpdate() {
  const Manager* director = FindOnMainCamera<Manager>(ctx());
  const ToolsController* tools = director ? director->tools.get() : nullptr;
  const eng::Node* target =
      director && director->selectedPointTransform ? director->selectedPointTransform->parent() : nullptr;
  // The tool reports the point itself, while the director holds a child of it, hence the
  // comparison with the parent.
  const bool onTarget = tools && target && !Manager::isPointPlaced &&
                        tools->selectedTool == ToolsController::Tools::Highlighter &&
                        tools->lastDetectedPoint.get() == target;
  // Only a change is acted on, so the marker is not recoloured every frame.
  if (onTarget != near_) ShowNear(onTarget);
  const TaskSpot task = director ? CurrentTaskSpot(*director) : TaskSpot{};
  ShowTaskMarker(task.spot);
  // The comparison is strict, so a nearDistance of 0, as the bottle has, never counts as near.
  const bool taskNear = task.spot && task.ruleNode &&
                        eng::XYDistance(task.ruleNode->position(), task.spot->position()) < task.nearDistance;
  ShowNearSign(taskNear ? task.spot : director ? NearedPoint(*director) : nullptr);
}

PlayFeedback::TaskSpot PlayFeedback::CurrentTaskSpot(const Manager& director) {
  const ToolsController* tools = director.tools.get();
  if (!tools || Manager::isPointPlaced) return {};
  switch (tools->selectedTool) {
    case ToolsController::Tools::BlackHeadsStrip: {
      const BlackHeadsStrip* strip = director.BlackHeadsStrip.get();
      const eng::Node* place = strip && strip->isActiveAndEnabled() ? strip->selectedPoint.get() : nullptr;
      if (!place || place->childCount() == 0) return {};
      // The strip's children pair with the places by order: a place that is child 2 of its parent
      // is measured from the strip's child 2. An index past the strip's children gives no spot.
      const auto i = static_cast<long long>(place->siblingIndex());
      const eng::Node& tool = strip->node();
      if (i >= static_cast<long long>(tool.childCount())) return {};
      return {&place->child(0), &tool.child(i), kStripNearDistance};
    }
    case ToolsController::Tools::BlackHeadRemover: {
      const BlackHeads* remover = director.blackHeads.get();
      if (!remover || !remover->isActiveAndEnabled() || !remover->selectedPoint) return {};
      return {remover->selectedPoint.get(), &remover->node(), kRemoverNearDistance};
    }
    case ToolsController::Tools::Bottle: {
      const Bottle* bottle = director.bottleScript.get();
      if (!bottle || !bottle->isActiveAndEnabled() || !bottle->selectedPoint) return {};
      return {bottle->selectedPoint.get(), &bottle->node(), 0};
    }
    default: return {};
  }
}

void PlayFeedback::ShowTaskMarker(const eng::Node* spot) {
  eng::Node* marker = taskMarker.get();
  if (!marker) return;
  const eng::Camera* main = eng::Camera::Main(ctx());
  const bool shown = spot && main;
  // The projected depth is dropped by the zero, leaving the marker flat on the canvas. It is moved
  // before it is shown, so it doesn't appear at its old place.
  if (shown) marker->SetPosition(main->WorldToScreenPoint(spot->position()) * eng::Vec3(1, 1, 0));
  if (marker->activeSelf() != shown) marker->SetActive(shown);
}

// Returns the point itself for a needle or loop, but the attachment under it for a held piece,
// since each is measured against that node and the ring is drawn there.
const eng::Node* PlayFeedback::NearedPoint(const Manager& director) {
  const eng::Node* attachment = director.selectedPointTransform.get();
  const eng::Node* point = attachment ? attachment->parent() : nullptr;
  if (!point) return nullptr;
  // The needle or loop out, whether it is locked yet or not.
  if (const ToolsController* tools = director.tools.get()) {
    const eng::Node* tool = tools->selectedToolTransform.get();
    const bool piercing =
        tools->selectedTool == ToolsController::Tools::Niddle || tools->selectedTool == ToolsController::Tools::Loop;
    if (piercing && tool && tool->activeInHierarchy() &&
        eng::XYDistance(tool->position(), point->position()) < kToolNearDistance)
      return point;
  }
  // A held piece where a release would place it.
  if (pieces_.empty())
    if (const eng::Node* rack = director.Rack.get()) {
      // Collected once, and tried again on later frames only while the list is empty. The refs are
      // checked at each use, as a piece may be gone by then.
      std::vector<MouseListener*> found;
      rack->GetComponentsInChildren<MouseListener>(found, true);
      for (MouseListener* piece : found) pieces_.emplace_back(piece);
    }
  for (const eng::Ref<MouseListener>& ref : pieces_)
    if (const MouseListener* piece = ref.get();
        piece && piece->held() &&
        eng::XYDistance(piece->node().position(), attachment->position()) < MouseListener::kPlaceDistance)
      return attachment;
  return nullptr;
}

void PlayFeedback::ShowNearSign(const eng::Node* point) {
  // Set before the ring is looked up, so nearSign() is right even in a scene without one.
  nearSign_ = point != nullptr;
  eng::Node* ring = nearRing.get();
  if (!ring) return;
  const eng::Camera* main = eng::Camera::Main(ctx());
  if (nearSign_ && main) ring->SetPosition(main->WorldToScreenPoint(point->position()) * eng::Vec3(1, 1, 0));
  if (ring->activeSelf() != nearSign_) ring->SetActive(nearSign_);
}

void PlayFeedback::ShowNear(bool isNear) {
  near_ = isNear;
  // The previous marker is restored first, through the ref kept from when it was highlighted,
  // because the director may have moved on to another point since. This way at most one marker is
  // green and enlarged.
  if (eng::Node* old = nearMarker_.get()) {
    Tint(*old, kRingColor);
    old->SetLocalScale(eng::Vec3(1));
  }
  nearMarker_.reset();
  if (!isNear) return;
  if (eng::Node* marker = ShownMarker()) {
    Tint(*marker, kNearColor);
    marker->SetLocalScale(eng::Vec3(kNearGrowth));
    nearMarker_ = marker;
  }
}
