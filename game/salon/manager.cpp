/*
 * Picks a visit's job and runs it up to the moment a piercing is made. Start flips a static turn
 * flag and StartGame reads it: one kind of visit goes straight to piercing, the other draws a
 * grooming task, which sets its tool, camera, hint and script. A piercing goes from pointHighlight
 * through the delayed PlayerRotation to ClickOnPoint and HighLighterFunction, and NiddleFunction
 * then brings in the jewellery rack. The chosen point travels between these steps in selectedPoint
 * and selectedPointTransform, so pointHighlight must run before a click is handled.
 */
#include "game/salon/manager.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/play_feedback.h"
#include "game/salon/player_controller.h"
#include "game/salon/visit_events.h"
#include "game/shell/audio_manager.h"
#include "game/tools/grooming.h"
#include "game/tools/needle.h"
#include "game/tools/tools_controller.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

namespace {
using Tools = ToolsController::Tools;

// Camera indices of the rig.
constexpr int kFaceCamera = 1;
constexpr int kBlackHeadRemoverCamera = 5;

// Point groups with a fixed meaning: 0 and 1 are shown by turning the customer left and
// right, 3 and 4 are the eyes; every other group faces the front.
constexpr int kLeftGroup = 0;
constexpr int kRightGroup = 1;
constexpr int kLeftEyeGroup = 3;
constexpr int kRightEyeGroup = 4;

// Customer 3 is the only one with a beard; customer 5's rack sits a little higher.
constexpr int kBeardedCustomer = 3;
constexpr int kTallRackCustomer = 5;
constexpr float kTallRackRaise = 0.04f;

constexpr double kTurnDelay = 2;     // seconds from the point draw to the customer's turn
constexpr double kUnlockDelay = 1;   // seconds the tool stays locked after marking
constexpr float kRackSlideTime = 2;  // seconds

constexpr float kPunchDegrees = 20;
constexpr float kPunchTime = 2;
constexpr float kHighlighterToPointTime = 0.25f;
constexpr float kHighlighterShrinkTime = 0.5f;
// Equal to kPunchTime, so the highlighter starts to shrink just as its punch ends and reaches zero
// size after 2.5 seconds. Change the two together.
constexpr float kHighlighterShrinkDelay = 2;

void MakeCameraLive(int cam) { eng::Need(CamController::instance, "CamController.instance").AssignCameraPriority(cam); }
AudioManager& Sound() { return eng::Need(AudioManager::instance, "AudioManager.instance"); }
CharacterSelection& Roster() { return eng::Need(CharacterSelection::instance, "CharacterSelection.instance"); }

// The second draw of a task-draw visit: 0 turns it into a piercing job.
struct Task {
  std::string_view job;
  // Null means no grooming task: StartGame then goes on to the piercing.
  void (Manager::*select)();
};
constexpr Task kTaskDraw[] = {
    {"piercing", nullptr},
    {"remover", &Manager::BlackHeadRemoverSelection},
    {"bottle", &Manager::BottleSelection},
    {"strip", &Manager::BlackHeadsStripSelection},
};
constexpr int kTaskDrawSize = static_cast<int>(std::size(kTaskDraw));
constexpr int kClipperDrawSize = 3;  // the clipper comes up when this draw gives 0

void ReportVisit(std::string_view job) {
  if (VisitEvents::onVisit) VisitEvents::onVisit(CharacterSelection::_selectedCharacter, job);
}
}  // namespace

eng::Random& Manager::random() const { return node().world().random(); }

void Manager::Start() {
  // The flag is static and outlives the scene, so visits alternate: it begins true, the first
  // Start makes it false (piercing) and the second makes it true (task draw).
  isEvenTurn = !isEvenTurn;
  selectedPinPoint = _selectedPinPoints::NotSelected;
  // PinPoint() follows the current customer, so the roster must have made its draw before this
  // runs.
  pinPoints = &Roster().PinPoint();
  // A blink climbs to 90 and falls back at 300 per second, about 0.6 seconds in all, so it ends
  // well before the next one. TakeScreenShot cancels the repeat by this same name.
  InvokeRepeating("EyeBlinkAnimation", 2, 2);
}

void Manager::StartGame() {
  // The lock is static too, so one left over from an earlier scene is cleared here.
  isPointPlaced = false;
  Sound().ClickSound();
  eng::Node& startPanel = eng::Need(canvas, "canvas").child(0);
  startPanel.child(0).SetActive(false);
  startPanel.child(1).SetActive(true);

  if (isEvenTurn) {
    // Both draws happen for every customer, before the customer is looked at.
    int r = random().Range(0, kClipperDrawSize);
    // Customer 3 gets the clipper in one draw of three, and each table entry in 2/3 x 1/4 = 1/6 of
    // the task-draw visits. For the other customers the first draw has no effect.
    if (r == 0 && CharacterSelection::_selectedCharacter == kBeardedCustomer) {
      ReportVisit("clipper");
      ClipperSelection();
      return;
    }
    const Task& task = kTaskDraw[random().Range(0, kTaskDrawSize)];
    if (task.select) {
      ReportVisit(task.job);
      (this->*task.select)();
      return;
    }
    // Back to false, so the next Start makes it true again: a piercing that came from the draw is
    // followed by another task-draw visit.
    isEvenTurn = !isEvenTurn;
  }
  ReportVisit("piercing");
  pointHighlight(0);
}

void Manager::ClipperSelection() {
  Clippers& clippers = eng::Need(ClippersScript, "ClippersScript");
  eng::Need(clippers.Beard, "ClippersScript.Beard").child(1).SetActive(true);
  eng::Need(tools, "tools").toolsSelection(Tools::Clipper, true);
  MakeCameraLive(kFaceCamera);
  ShowTextHint("Swipe to shave the beard");
  clippers.SetEnabled(true);
}

void Manager::BlackHeadRemoverSelection() {
  eng::Need(tools, "tools").toolsSelection(Tools::BlackHeadRemover, true);
  MakeCameraLive(kBlackHeadRemoverCamera);
  ShowTextHint(kPlaceRemoverHint);
  eng::Need(blackHeads, "blackHeads").SetEnabled(true);
}

void Manager::BottleSelection() {
  ShowTextHint("Drag the tool on dust to wash face");
  eng::Need(tools, "tools").toolsSelection(Tools::Bottle, true);
  // The search needs an active Bottle, so it stays after the tool selection. The dust spot is then
  // picked before bottleScript is enabled.
  Bottle* bottle = node().world().FindObjectOfType<Bottle>();
  if (!bottle) throw eng::SetupError("no active Bottle in the scene to pick the dust spot");
  bottle->RandomSelection();
  MakeCameraLive(kFaceCamera);
  eng::Need(bottleScript, "bottleScript").SetEnabled(true);
}

void Manager::BlackHeadsStripSelection() {
  eng::Need(tools, "tools").toolsSelection(Tools::BlackHeadsStrip, true);
  MakeCameraLive(kFaceCamera);
  ShowTextHint(kPlaceStripHint);
  eng::Need(BlackHeadsStrip, "BlackHeadsStrip").SetEnabled(true);
}

// _value is a position in mainPoints and pinPoint, not a group number: with mainPoints {4, 0} and
// pinPoint {2, 1}, value 1 shows group 0 and selects its child 1. Value 0 first draws both lists
// afresh, which discards the earlier choice.
void Manager::pointHighlight(int _value) {
  if (_value == 0) PointCreation();
  eng::Node& root = eng::Need(pinPoints, "pinPoints");
  for (size_t i = 0; i < root.childCount(); ++i) root.child(static_cast<long long>(i)).SetActive(false);
  const int g = eng::At(mainPoints, _value, "mainPoints");
  eng::Node& group = root.child(g);
  group.SetActive(true);
  selectedPoint = eng::At(pinPoint, _value, "pinPoint");
  // HighLighterFunction climbs from this node to its point and then its group, so the attachment
  // must stay a direct child of the point.
  selectedPointTransform = &group.child(selectedPoint).child(0);
  MakeCameraLive(kFaceCamera);
  if (g == kLeftEyeGroup) selectedPinPoint = _selectedPinPoints::LeftEye;
  if (g == kRightEyeGroup) selectedPinPoint = _selectedPinPoints::RightEye;
  StartCoroutine(PlayerRotation(g), "PlayerRotation");
}

void Manager::PointCreation() {
  // 1 to c - 1 groups; 1 when there is a single group.
  eng::Node& root = eng::Need(pinPoints, "pinPoints");
  const int n = random().Range(1, static_cast<int>(root.childCount()));
  mainPoints.clear();
  GetRandomPoint(mainPoints, root, n, true);
}

// With isParent set, draws distinct group indices and then one point for each group. That second
// part reads mainPoints rather than _list, so the outer call must pass mainPoints itself.
void Manager::GetRandomPoint(std::vector<int>& _list, eng::Node& _parent, int _numberOfPoints, bool isParent) {
  const int k = static_cast<int>(_parent.childCount());
  if (isParent && _numberOfPoints > std::max(k, 1)) {
    // Distinct draws from too few children would never end.
    throw eng::SetupError("cannot draw " + std::to_string(_numberOfPoints) + " distinct point groups from the " +
                          std::to_string(k) + " children of " + _parent.path());
  }
  while (static_cast<int>(_list.size()) < _numberOfPoints) {
    // The clamp keeps the index within the children; with no children at all it gives 0.
    int r = std::max(0, std::min(random().Range(0, k), k - 1));
    if (isParent && std::find(_list.begin(), _list.end(), r) != _list.end()) continue;
    _list.push_back(r);
  }
  if (!isParent) return;
  pinPoint.clear();
  // The target size grows by one each round, so each call adds exactly one entry and pinPoint[i]
  // belongs to group mainPoints[i]. For groups {4, 0}, the first call fills the list to one entry
  // from group 4, the second to two from group 0. Equal point numbers are allowed here, as they
  // lie in different groups.
  for (size_t i = 0; i < mainPoints.size(); ++i)
    GetRandomPoint(pinPoint, eng::Need(pinPoints, "pinPoints").child(mainPoints[i]), static_cast<int>(i) + 1, false);
}

eng::Sequence Manager::PlayerRotation(int indexMP) {
  co_await eng::WaitSeconds{kTurnDelay};
  PlayerController& staging = eng::Need(playerController, "playerController");
  bool isFront = false;
  if (indexMP == kLeftGroup) {
    staging.Left();
  } else if (indexMP == kRightGroup) {
    staging.Right();
  } else {
    staging.front();
    isFront = true;
  }
  // The customer is turned before the highlighter comes up and before ShowHint starts, because
  // ShowHint takes its delay and height from the way the customer faces.
  eng::Need(tools, "tools").toolsSelection(Tools::Highlighter, isFront);
  StartCoroutine(ShowHint(indexMP, selectedPoint), "ShowHint");
}

void Manager::ClickOnPoint(eng::Node& _userSelectedPoint) {
  if (eng::Need(tools, "tools").selectedTool == Tools::Highlighter) HighLighterFunction(_userSelectedPoint);
}

void Manager::HighLighterFunction(eng::Node& _userSelectedPoint) {
  // Only the position among siblings is compared, not the group. That is enough while
  // pointHighlight keeps a single group active.
  if (_userSelectedPoint.siblingIndex() != selectedPoint) {
    PlayFeedback::Raise(ctx(), Cue::WrongPoint, _userSelectedPoint.position());
    return;
  }
  eng::Node& attachment = eng::Need(selectedPointTransform, "selectedPointTransform");
  ToolsController& toolbox = eng::Need(tools, "tools");
  eng::Node* point = attachment.parent();
  eng::Node* group = point ? point->parent() : nullptr;
  if (!group)
    throw eng::SetupError("the selected attachment node " + attachment.path() + " is not under a point group");

  // Hides the marker's mesh but leaves its node active, since the attachment under it is still the
  // target of the moves below.
  point->RequireComponent<eng::MeshRenderer>().SetEnabled(false);
  isPointPlaced = true;
  // Called by name, so PlaceNewPoint must stay registered in Bind or the lock would not be
  // released here.
  Invoke("PlaceNewPoint", kUnlockDelay);
  const int pointIndex = point->siblingIndex();
  for (size_t i = 0; i < group->childCount(); ++i)
    if (static_cast<int>(i) != pointIndex) group->child(static_cast<long long>(i)).SetActive(false);

  // Taken before toolsSelection below, so the tweens act on the highlighter and not on the tool
  // that follows it.
  eng::Node& highlighter = eng::Need(toolbox.selectedToolTransform, "tools.selectedToolTransform");
  eng::Tweens& tweens = ctx().tweens();
  tweens.PunchRotation(highlighter, highlighter.right() * kPunchDegrees, kPunchTime);
  tweens.Move(highlighter, attachment.position(), kHighlighterToPointTime).SetEase(eng::Ease::OutExpo);
  tweens.Scale(highlighter, eng::Vec3(0), kHighlighterShrinkTime)
      .SetDelay(kHighlighterShrinkDelay)
      .SetEase(eng::Ease::OutExpo);
  Sound().PinPointSound();
  PlayFeedback::Raise(ctx(), Cue::PointMarked, attachment.position());

  // Sideways points take the needle; front points the loop, seen from the face camera.
  if (eng::Need(playerController, "playerController").playerPosition != PlayerController::PlayerPosition::Front) {
    toolbox.toolsSelection(Tools::Niddle, true);
  } else {
    toolbox.toolsSelection(Tools::Loop, true);
    MakeCameraLive(kFaceCamera);
  }
  ShowTextHint("Place needle tip on highlighted point/swipe to make piercing");
  // Looked up again after the tool change: this rotation is for the needle or loop, and each point
  // group carries its own angles.
  eng::Need(toolbox.selectedToolTransform, "tools.selectedToolTransform")
      .SetEulerAngles(group->RequireComponent<ToolRotaionValue>().rotationValue);
  HideHint();
}

void Manager::PlaceNewPoint() { isPointPlaced = false; }

void Manager::NiddleFunction() {
  // A missing point costs only the feedback; the rack still comes in.
  if (const eng::Node* attachment = selectedPointTransform.get())
    PlayFeedback::Raise(ctx(), Cue::StrokeDone, attachment->position());
  ShowTextHint("Pick jewlery from rack and place on the piercing");
  eng::Node& rack = eng::Need(Rack, "Rack");
  rack.SetActive(true);
  StartCoroutine(EyeBlink(), "EyeBlink");
  eng::Vec3 target = eng::Need(rackPosition, "rackPosition").position();
  // Raises only the local copy of the target, so the rackPosition node stays where it is.
  if (CharacterSelection::_selectedCharacter == kTallRackCustomer) target.y += kTallRackRaise;
  ctx().tweens().Move(rack, target, kRackSlideTime).SetEase(eng::Ease::OutExpo);
  eng::Need(eng::Need(tools, "tools").selectedToolTransform, "tools.selectedToolTransform").SetActive(false);
  isPointPlaced = false;
}

// Expects pointCounter to have moved past 0 already, as 0 would draw a new set of points.
void Manager::NextPoint() { pointHighlight(pointCounter); }
