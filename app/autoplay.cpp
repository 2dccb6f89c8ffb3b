/*
 * Plans pointer gestures from the game's state and queues them on input_, one plan at a time.
 * Scene and visit callbacks set phase_; Step, run after each frame, waits until the queue is
 * empty, lets overlays and the app shell go first, then calls the planner of the current phase. A
 * planner looks up its objects afresh, returns without a gesture while something is absent or
 * still moving, and otherwise queues one whose effect is judged on a later call. Planning ends
 * with the last visit or the first text in failure_.
 */
#include "app/autoplay.h"

#include <algorithm>
#include <cmath>

#include "game/bonus_levels.h"
#include "game/main_camera.h"
#include "game/salon/manager.h"
#include "game/salon/player_controller.h"
#include "game/tools/grooming.h"
#include "game/tools/jewellery.h"
#include "game/tools/pointer_drag.h"
#include "game/tools/tools_controller.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"

namespace app {
namespace {
constexpr float kMargin = 24;
constexpr double kRestartRetrySeconds = gesture::Ticks(30);
// The post's like counter shows one value a frame for 300 frames: the one part of a visit
// counted in frames, so its time is added to a visit's budget (5 s at 60, 300 s at 1).
constexpr int kLikeCounterFrames = 300;

Manager* Director(eng::Context& engine) { return FindOnMainCamera<Manager>(engine); }

eng::Vec2 XY(eng::Vec3 v) { return {v.x, v.y}; }

eng::Vec2 ScreenCentre(const eng::Screen& screen) { return {screen.width * 0.5f, screen.height * 0.5f}; }

eng::Vec2 ScreenOf(const eng::Node& node) {
  eng::Context& engine = node.world().context();
  eng::Camera* cam = eng::Camera::Main(engine);
  eng::Vec3 s = cam ? cam->WorldToScreenPoint(node.position()) : eng::Vec3(ScreenCentre(engine.screen()), 0);
  return {s.x, s.y};
}

eng::Node* ActiveButtonUnder(eng::Node& root) {
  std::vector<eng::Button*> buttons;
  root.GetComponentsInChildren<eng::Button>(buttons, false);
  for (eng::Button* b : buttons)
    if (b->isActiveAndEnabled() && b->interactable) return &b->node();
  return nullptr;
}
}  // namespace

Autoplay::Autoplay(eng::Engine& engine, int visits, double secondsPerVisit)
    : engine_(engine), visits_(visits), secondsPerVisit_(secondsPerVisit), visitStart_(engine.world().time()) {}

// countWhenDelivered_ is not reset here: the restart tap may load the scene before Step has
// counted the visit, and clearing the flag would lose that visit.
void Autoplay::OnSceneLoaded() {
  const int level = BonusLevelNumber(engine_.world().activeSceneName());
  level_.Begin(level);
  phase_ = level > 0 ? Phase::Level : Phase::WaitVisit;
  postShown_ = false;
  restartPressed_ = false;
  restartWaited_ = 0;
  visitStart_ = engine_.world().time();
  still_.Reset();
}

// A piercing starts at Highlight because Pierce, Swipe and Jewellery are reached from there by
// their own planners. A job not in the table leaves the phase as it was.
void Autoplay::OnVisit(const std::string& job) {
  static const std::pair<const char*, Phase> kJobs[] = {
      {"piercing", Phase::Highlight}, {"remover", Phase::Remover}, {"strip", Phase::Strip},
      {"bottle", Phase::Bottle},      {"clipper", Phase::Clipper},
  };
  for (auto& [name, phase] : kJobs)
    if (job == name) phase_ = phase;
}

bool Autoplay::Settled(const eng::Node& node) { return still_.Settled(node, engine_.world().time()); }

void Autoplay::Play(const gesture::Gesture& g) {
  if (!g.PlayOn(input_, engine_.world().deltaTime())) Stuck("a gesture no finger can make (a target off every screen)");
}

// The first reason is kept and later ones are dropped. The number is the visit under way: with 2
// done it says visit 3.
void Autoplay::Stuck(const std::string& what) {
  if (failure_.empty()) failure_ = "visit " + std::to_string(visitsDone_ + 1) + " is stuck: " + what;
}

void Autoplay::Tap(eng::Vec2 at) { gesture::Tap(input_, at, engine_.world().deltaTime()); }

void Autoplay::Idle(int ticks) { gesture::Idle(input_, ticks, engine_.world().deltaTime()); }

void Autoplay::HoldFor(int ticks, eng::Vec2 at) {
  gesture::Gesture g;
  at = glm::round(at);
  g.Press(at);
  for (int i = 0; i < ticks; ++i) g.Hold(at);
  g.Release(at);
  Play(g);
}

void Autoplay::DragBy(const eng::Node& tool, eng::Vec2 worldDelta, int holdTicks) {
  eng::Vec2 px = glm::round(worldDelta * drag::kPixelsPerUnit);
  // Bounded before the loop below: a delta that is not finite, or huge, is no drag.
  if (!std::isfinite(px.x) || !std::isfinite(px.y) || glm::length(px) > gesture::kMaxStrokeLength) {
    Stuck("a drag of " + tool.path() + " towards a target off every screen");
    return;
  }
  const eng::Vec2 screen(engine_.screen().width, engine_.screen().height);
  const eng::Vec2 room = screen - 2 * kMargin;
  eng::Vec2 finger = ScreenOf(tool);  // a player puts the finger on the tool
  gesture::Gesture g;
  while (px != eng::Vec2(0)) {
    eng::Vec2 part = glm::clamp(px, -room, room);
    px -= part;
    // Start on the tool where the whole stroke stays on screen, else as near as it can.
    eng::Vec2 lo = eng::Vec2(kMargin) - glm::min(part, eng::Vec2(0));
    // lo and hi bound the start so that the end stays inside too: a part of 1032 on a width of
    // 1080 gives 24 for both, hence a stroke from 24 to 1056.
    eng::Vec2 hi = screen - kMargin - glm::max(part, eng::Vec2(0));
    eng::Vec2 start = glm::round(glm::clamp(finger, lo, hi));
    g.Stroke({start, start + part}, gesture::kFingerStep, holdTicks);  // the hold lets fixed steps see the pose
    finger = glm::round(start + part);
  }
  g.Idle(input_.last().position, 2);
  Play(g);
}

// Moves the finger in a triangle wave, 8 ticks from one side to the other, 200 pixels each way
// from the centre. Tick 4 is at 0, tick 8 at 200, tick 12 at 0 again and tick 16 at -200, so the
// direction turns without a jump.
void Autoplay::Swipe(int ticks) {
  const eng::Vec2 c = ScreenCentre(engine_.screen());
  gesture::Gesture g;
  g.Press(eng::Vec2(c.x - 200, c.y));
  for (int i = 1; i <= ticks; ++i) {
    float t = (i % 8) / 8.0f;
    float x = (i / 8) % 2 == 0 ? -200 + 400 * t : 200 - 400 * t;
    g.Hold(glm::round(eng::Vec2(c.x + x, c.y)));
  }
  g.Release(input_.last().position);
  g.Idle(input_.last().position, 2);
  Play(g);
}

void Autoplay::Step() {
  WaitForPictures();
  if (done() || failed()) return;
  const double budget = secondsPerVisit_ + kLikeCounterFrames * static_cast<double>(engine_.world().deltaTime());
  // Tested before busy(), so a long queue of gestures cannot postpone the verdict.
  if (engine_.world().time() - visitStart_ > budget) {
    const std::string within =
        " did not complete within " + std::to_string(static_cast<int>(secondsPerVisit_)) + " s of game time";
    if (phase_ == Phase::Level) {
      failure_ = "level " + std::to_string(level_.level()) + within + " (stuck " + level_.step() + ")";
    } else {
      // The phase is printed as its position in the enum, counted from 0: Jewellery shows as 4.
      failure_ = "visit " + std::to_string(visitsDone_ + 1) + within + " (stuck in phase " +
                 std::to_string(static_cast<int>(phase_)) + ")";
    }
    return;
  }
  if (busy()) return;
  if (countWhenDelivered_) {
    // The restart tap has reached the game: this visit is over.
    countWhenDelivered_ = false;
    ++visitsDone_;
    if (done()) return;
  }
  if (closeButton) {
    if (auto at = closeButton()) {
      Tap(*at);
      return;
    }
  }
  // The first of these that returns true has the frame to itself. PlanUnlock relies on this to
  // hold PlanJewellery back while the rack still slides.
  if (PlanSharePanel() || PlanMenu() || PlanUnlock()) return;
  switch (phase_) {
    case Phase::WaitVisit: PlanStart(); break;
    case Phase::Highlight: PlanHighlight(); break;
    case Phase::Pierce: PlanPierce(); break;
    case Phase::Swipe: PlanSwipe(); break;
    case Phase::Jewellery: PlanJewellery(); break;
    case Phase::Remover: PlanRemover(); break;
    case Phase::Strip: PlanStrip(); break;
    case Phase::Bottle: PlanBottle(); break;
    case Phase::Clipper: PlanClipper(); break;
    case Phase::Post: PlanPost(); break;
    case Phase::Level:
      level_.Plan();
      if (!level_.stuck().empty() && failure_.empty())
        failure_ = "level " + std::to_string(level_.level()) + " is stuck: " + level_.stuck();
      break;
  }
  if (phase_ != Phase::WaitVisit && phase_ != Phase::Post && postShown_) phase_ = Phase::Post;
}

// Does not leave WaitVisit by itself: OnVisit does, once the game has chosen a job. Until then the
// button is tapped again on each call that finds it active.
bool Autoplay::PlanStart() {
  auto* staging = engine_.world().FindObjectOfType<PlayerController>();
  if (!staging) return false;
  eng::Node* button = staging->startButton.get();
  if (!button || !button->activeInHierarchy()) return false;
  Tap(XY(button->position()));
  return true;
}

// Drags the highlighter onto the selected point and releases it there, again after a miss. The
// game selecting Niddle or Loop is the sign to go on to Pierce.
void Autoplay::PlanHighlight() {
  Manager* m = Director(engine_);
  if (!m || !m->tools) return;
  ToolsController& tools = *m->tools;
  eng::Node* tool = tools.selectedToolTransform.get();
  eng::Node* attach = m->selectedPointTransform.get();
  if (!tool) return;  // nothing selected yet
  if (tools.selectedTool == ToolsController::Tools::Niddle || tools.selectedTool == ToolsController::Tools::Loop) {
    phase_ = Phase::Pierce;
    return;
  }
  if (!tool || !attach || tools.selectedTool != ToolsController::Tools::Highlighter || Manager::isPointPlaced) return;
  if (!Settled(*tool) || tool->childCount() == 0) return;
  // A player follows the pointing hint: wait until it shows.
  if (m->hintPoints && m->hintPoints->parent() && !m->hintPoints->parent()->activeInHierarchy()) return;
  eng::Node& point = *attach->parent();
  eng::Vec2 d = XY(point.position()) - XY(tool->child(0).position());
  // The point is found in the fixed step: hold still over it for two of them before the
  // release, whatever the frame rate; once on it, press and release where it is.
  const float dt = engine_.world().deltaTime();
  // With a fixed step of 0.02 s, frames of 0.006 s need ceil(6.67) = 7, while frames of 0.02 s
  // need 2 and get the minimum of 6. A frame time of zero also gives 6, which avoids the division.
  const int hold = std::max(6, dt > 0 ? static_cast<int>(std::ceil(2 * engine_.world().fixedDeltaTime() / dt)) : 6);
  // Under half a pixel DragBy would round the delta to nothing and the finger would not press at
  // all, so the press and release are made in place.
  if (glm::length(d) * drag::kPixelsPerUnit < 0.5f) {
    HoldFor(hold, ScreenOf(*tool));
    return;
  }
  DragBy(*tool, d, hold);
}

// Works in two stages: drag the tool onto the detected point, then wait until isPointPlaced and
// readyToStart both hold. A placed point with a tool not yet ready gets no gesture.
void Autoplay::PlanPierce() {
  Manager* m = Director(engine_);
  if (!m || !m->tools) return;
  ToolsController& tools = *m->tools;
  eng::Node* tool = tools.selectedToolTransform.get();
  eng::Node* point = tools.lastDetectedPoint.get();
  if (!tool || !point) return;
  if (Manager::isPointPlaced) {
    if (tools.readyToStart) phase_ = Phase::Swipe;  // locked on the point
    return;
  }
  if (!Settled(*tool)) return;
  eng::Vec2 d = XY(point->position()) - XY(tool->position());
  if (glm::length(d) < 0.004f) {
    Idle(10);  // on the point: the lock comes once the tool is ready
    return;
  }
  DragBy(*tool, d, 4);
}

void Autoplay::PlanSwipe() {
  Manager* m = Director(engine_);
  if (!m) return;
  if (m->Rack && m->Rack->activeInHierarchy()) {
    phase_ = Phase::Jewellery;
    return;
  }
  Swipe(40);
}

// Drags one piece from the rack to the point in a single stroke. The nearest piece the finger can
// reach is taken, unless the one unlocked through the ad is reachable too.
void Autoplay::PlanJewellery() {
  Manager* m = Director(engine_);
  if (!m || !m->Rack || !m->selectedPointTransform) return;
  eng::Node& target = *m->selectedPointTransform;
  // A piece on the point: the visit ends by itself. (The lock flag cannot tell: the
  // hidden needle still rests on the point and locks again.)
  if (target.GetComponentInChildren<MouseListener>(true)) return;
  eng::Node& rack = *m->Rack;
  if (!Settled(rack)) return;
  eng::Camera* cam = eng::Camera::Main(engine_);
  if (!cam) return;
  std::vector<MouseListener*> pieces;
  rack.GetComponentsInChildren<MouseListener>(pieces, false);
  MouseListener* best = nullptr;
  float bestDist = 1e9f;
  std::vector<MouseListener*> reachable;
  for (MouseListener* p : pieces) {
    auto* box = p->node().GetComponent<eng::BoxCollider>();
    if (!box || !box->enabled()) continue;
    // Only a piece the finger can really press: the camera's ray must reach it.
    eng::Ray ray = cam->ScreenPointToRay(ScreenOf(p->node()));
    eng::RaycastHit hit;
    if (!engine_.physics().Raycast(ray.origin, ray.direction, hit) || hit.node.get() != &p->node()) continue;
    reachable.push_back(p);
    float d = eng::XYDistance(p->node().position(), target.position());
    if (d < bestDist) {
      bestDist = d;
      best = p;
    }
  }
  if (MouseListener* unlocked = UnlockedPiece(reachable)) best = unlocked;
  if (!best) return;
  eng::Vec2 start = glm::round(ScreenOf(best->node()));
  eng::Vec2 px = glm::round((XY(target.position()) - XY(best->node().position())) * drag::kPixelsPerUnit);
  gesture::Gesture g;
  g.Stroke({start, start + px}, gesture::kFingerStep, 1);
  g.Idle(input_.last().position, 150);  // a miss sends the piece back to the rack in about 2 s
  Play(g);
}

// Drags the tool to the selected spot until it is placed, then holds the finger at the screen
// centre, 30 ticks at a time, while the task is enabled.
void Autoplay::PlanRemover() {
  Manager* m = Director(engine_);
  if (!m || !m->blackHeads || !m->tools) return;
  BlackHeads& task = *m->blackHeads;
  eng::Node* tool = m->tools->selectedToolTransform.get();
  if (!tool) return;
  if (Manager::isPointPlaced) {
    if (task.enabled()) HoldFor(30, ScreenCentre(engine_.screen()));
    return;
  }
  eng::Node* spot = task.selectedPoint.get();
  if (!spot || !Settled(*tool)) return;
  DragBy(*tool, XY(spot->position()) - XY(tool->position()), 2);
}

void Autoplay::PlanStrip() {
  Manager* m = Director(engine_);
  if (!m || !m->BlackHeadsStrip || !m->tools) return;
  BlackHeadsStrip& task = *m->BlackHeadsStrip;
  eng::Node* tool = m->tools->selectedToolTransform.get();
  if (!tool) return;
  if (Manager::isPointPlaced) {
    if (task.enabled()) HoldFor(30, ScreenCentre(engine_.screen()));
    return;
  }
  eng::Node* place = task.selectedPoint.get();
  if (!place || place->childCount() == 0 || !Settled(*tool)) return;
  // Place and tool are matched by child order: the place at index 2 among its siblings is covered
  // by the tool's child 2. An index outside the tool's children means no drag.
  int i = place->siblingIndex();
  if (i < 0 || static_cast<size_t>(i) >= tool->childCount()) return;
  DragBy(*tool, XY(place->child(0).position()) - XY(tool->child(i).position()), 2);
}

// The bottle is dragged to the patch and then left there; when the selected patch changes, the gap
// exceeds 0.01 again and the next call drags it on.
void Autoplay::PlanBottle() {
  Manager* m = Director(engine_);
  if (!m || !m->bottleScript) return;
  Bottle& task = *m->bottleScript;
  eng::Node* patch = task.selectedPoint.get();
  eng::Node& bottle = task.node();
  if (!patch || !bottle.activeInHierarchy() || !Settled(bottle)) return;
  eng::Vec2 d = XY(patch->position()) - XY(bottle.position());
  if (glm::length(d) < 0.01f) {
    Idle(30);  // washing: stay on the patch
    return;
  }
  DragBy(bottle, d, 2);
}

void Autoplay::PlanClipper() {
  Manager* m = Director(engine_);
  if (!m || !m->ClippersScript) return;
  Clippers& task = *m->ClippersScript;
  eng::Node& clipper = task.node();
  if (!task.Beard || task.Beard->childCount() < 2 || !clipper.activeInHierarchy() || !Settled(clipper)) return;
  eng::Node& patches = task.Beard->child(1);
  for (size_t i = 0; i < patches.childCount(); ++i) {
    eng::Node& patch = patches.child(static_cast<long long>(i));
    auto* box = patch.GetComponent<eng::BoxCollider>();
    // A patch with a disabled collider or an inactive node is passed over as cut, so each call
    // goes to the first uncut one in child order.
    if (box && box->enabled() && patch.activeInHierarchy()) {
      DragBy(clipper, XY(patch.position()) - XY(clipper.position()), 4);
      return;
    }
  }
  Idle(10);  // every patch cut: the visit ends a second later
}

void Autoplay::PlanPost() {
  Manager* m = Director(engine_);
  if (!m || !m->winnerPanel || !m->winnerPanel->activeInHierarchy()) return;
  if (restartPressed_) {
    // The next scene did not come (no such scene yet): press again, in game time.
    restartWaited_ += engine_.world().deltaTime();
    // restartWaited_ grows by one frame time per call, and Step makes no call while the tap is
    // still queued, so the wait starts after the tap has played out.
    if (!eng::IsDue(kRestartRetrySeconds, restartWaited_)) return;
    restartWaited_ = 0;
  }
  if (eng::Node* button = ActiveButtonUnder(*m->winnerPanel)) {
    Tap(XY(button->position()));
    // Repeated taps belong to the same visit, so the first alone asks Step to count it.
    if (!restartPressed_) countWhenDelivered_ = true;
    restartPressed_ = true;
  }
}

}  // namespace app
