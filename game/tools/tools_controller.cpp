/*
 * Selecting a tool stores its node and tweens it to a rest place; from then on the pointer drags
 * that node each frame, while the fixed step looks for a point under the highlighter or tests
 * whether the needle or loop is close enough to lock. Both stages share lastDetectedPoint: the
 * highlighter's ray sets it, a release passes it to the manager, and the lock later measures
 * against it. Setting Manager::isPointPlaced ends dragging and detection here and hands the
 * pointer to NiddleControls.
 */
#include "game/tools/tools_controller.h"

#include <string>

#include "game/main_camera.h"
#include "game/salon/cam_controller.h"
#include "game/salon/manager.h"
#include "game/tools/needle.h"
#include "game/tools/pointer_drag.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/tween/tween.h"

namespace {
using Tools = ToolsController::Tools;

// Rest place (entry of ToolsPositions) and whether the movement clamper is enabled.
struct ToolRule {
  // Entry 0 doubles as the default place: toolsSelection has already looked it up and skips a
  // second lookup for it.
  int restEntry;
  bool clamped;
};
ToolRule RuleFor(Tools t) {
  switch (t) {
    case Tools::Niddle: return {4, true};
    case Tools::Loop: return {3, true};
    case Tools::Clipper: return {8, true};
    case Tools::Bottle: return {5, true};
    case Tools::BlackHeadRemover: return {7, true};
    case Tools::BlackHeadsStrip: return {6, true};
    case Tools::Highlighter: return {0, true};
    case Tools::PinchMachine:
    case Tools::Tweezer:
    case Tools::NoseHairTrimmer: return {0, false};
  }
  return {0, false};
}

// World units in x and y; depth is ignored, so a point in front of or behind the selected one
// still matches.
constexpr float kDetectDistance = 0.03f;
const eng::Vec3 kHoverScale{0.7f};
const eng::Vec3 kRestScale{0.5f};
}  // namespace

eng::Ref<eng::Node> ToolsController::ToolNode(Tools tool) const {
  switch (tool) {
    case Tools::Niddle: return niddle;
    case Tools::Loop: return loop;
    case Tools::PinchMachine: return pinchMachine;
    case Tools::Tweezer: return tweezer;
    case Tools::Clipper: return clippers;
    case Tools::Bottle: return bottle;
    case Tools::BlackHeadRemover: return blackHeadRemover;
    case Tools::BlackHeadsStrip: return BlackHeadsRemoverStrip;
    case Tools::NoseHairTrimmer: return noseHairTrimmer;
    case Tools::Highlighter: return highlighter;
  }
  return {};
}

const char* ToolsController::FieldOf(Tools tool) {
  switch (tool) {
    case Tools::Niddle: return "niddle";
    case Tools::Loop: return "loop";
    case Tools::PinchMachine: return "pinchMachine";
    case Tools::Tweezer: return "tweezer";
    case Tools::Clipper: return "clippers";
    case Tools::Bottle: return "bottle";
    case Tools::BlackHeadRemover: return "blackHeadRemover";
    case Tools::BlackHeadsStrip: return "BlackHeadsRemoverStrip";
    case Tools::NoseHairTrimmer: return "noseHairTrimmer";
    case Tools::Highlighter: return "highlighter";
  }
  return "?";
}

void ToolsController::Start() {
  // The tool places of the reference set the camera rig created for this customer.
  CamController& rig = eng::Need(CamController::instance, "CamController.instance");
  // The order of these children fixes the entry numbers used by RuleFor and CameraOnEyebrows, so
  // reordering them in the content sends tools to other places.
  eng::Node& places = eng::Need(rig.ReferenceTransforms, "ReferenceTransforms of the camera rig").child(0).child(1);
  for (size_t i = 0; i < places.childCount(); ++i)
    ToolsPositions.emplace_back(&places.child(static_cast<long long>(i)));
}

eng::Vec3 ToolsController::RestPosition(int entry) const {
  if (entry < 0 || static_cast<size_t>(entry) >= ToolsPositions.size()) {
    throw eng::SetupError("ToolsController on " + node().path() + ": ToolsPositions has no entry " +
                          std::to_string(entry) + " (" + std::to_string(ToolsPositions.size()) + " rest positions)");
  }
  eng::Node* place = ToolsPositions[static_cast<size_t>(entry)].get();
  if (!place) {
    throw eng::SetupError("ToolsController on " + node().path() + ": rest position " + std::to_string(entry) +
                          " was destroyed");
  }
  // Read from the node at each call, so a place that has moved since Start gives its present
  // position.
  return place->position();
}

void ToolsController::Update() {
  if (selectedToolTransform && !Manager::isPointPlaced) InputManagement();
}

void ToolsController::FixedUpdate() {
  if (!selectedToolTransform || Manager::isPointPlaced) return;
  if (selectedTool == Tools::Niddle || selectedTool == Tools::Loop) LockNeedleOrLoop();
  if (selectedTool == Tools::Highlighter) DetectPoint();
}

void ToolsController::InputManagement() {
  eng::Input& input = ctx().input();
  // A second finger cancels the drag. With isMouseDown cleared, the tool stays put until a new
  // press records a fresh starting point, which avoids a jump when one finger lifts.
  if (input.touchCount() >= 2) {
    inititialPosition = eng::Vec3(0);
    nextPosition = eng::Vec3(0);
    isMouseDown = false;
    return;
  }
  if (input.GetMouseButtonDown(0)) {
    nextPosition = eng::Vec3(0);
    inititialPosition = input.mousePosition();
    isMouseDown = true;
  }
  if (input.GetMouseButton(0) && isMouseDown) {
    // The difference is taken from the previous frame, not from the press. A move of 300 pixels
    // shifts the tool by 300 / 3000 = 0.1 world units.
    drag::PointerMovement(input.mousePosition(), inititialPosition, nextPosition, difference);
    additionVector = drag::MoveBy(*selectedToolTransform, difference);
  }
  if (input.GetMouseButtonUp(0)) {
    isMouseDown = false;
    if (eng::Node* point = lastDetectedPoint.get()) OnMainCamera<Manager>(ctx()).ClickOnPoint(*point);
  }
}

void ToolsController::LockNeedleOrLoop() {
  eng::Node* point = lastDetectedPoint.get();
  // readyToStart comes from the delayed niddleFunctionalityOn, so a tool still tweening to its
  // rest place cannot lock as it passes the point.
  if (!point || !readyToStart) return;
  eng::Node& tool = *selectedToolTransform;
  if (eng::XYDistance(tool.position(), point->position()) < kLockDistance) {
    Manager::isPointPlaced = true;
    // Snaps the tool over the remaining gap, depth included, so that the piercing stroke starts
    // exactly on the point.
    tool.SetPosition(point->position());
    // Not for the hidden tool of a finished piercing, which locks again on its point.
    if (tool.activeInHierarchy()) OnMainCamera<Manager>(ctx()).ShowTextHint(Manager::kLiftToPierceHint);
  }
}

// Casts a ray from the tool's first child along its forward axis. A miss clears the detected
// point; a hit on something that is neither tagged nor near the selected point leaves the earlier
// detection as it was.
void ToolsController::DetectPoint() {
  eng::Node& tip = selectedToolTransform->child(0);
  eng::Physics& physics = ctx().physics();
  if (!physics.Raycast(tip.position(), tip.forward(), hit)) {
    scaleDown();
    return;
  }
  eng::Node* node = hit.node.get();
  if (!node) return;
  Manager& director = OnMainCamera<Manager>(ctx());
  eng::Node* selected = director.selectedPointTransform.get();
  // Lets a hit beside the already selected point count even when the node hit lacks the PinPoint
  // tag.
  bool nearSelected = selected && eng::XYDistance(node->position(), selected->position()) < kDetectDistance;
  if (nearSelected || node->CompareTag("PinPoint")) {
    lastDetectedPoint = node;
    scaleUp();
  }
}

void ToolsController::scaleUp() {
  eng::Node* detected = lastDetectedPoint.get();
  if (!detected) return;
  // Moving straight from point A to point B gives no miss in between, so A is shrunk to 0.5 and
  // its child hidden here before B grows to 0.7.
  if (eng::Node* previous = previousPoint.get(); previous && previous != detected) {
    previous->SetLocalScale(kRestScale);
    previous->child(0).SetActive(false);
    previousPoint.reset();
  }
  // The scale serves as the "already highlighted" flag, so holding the tip on one point does the
  // work once. The first child is shown only on the point whose sibling index is
  // Manager::selectedPoint.
  if (!eng::ApproxEqual(detected->localScale(), kHoverScale)) {
    detected->SetLocalScale(kHoverScale);
    if (detected->siblingIndex() == Manager::selectedPoint) detected->child(0).SetActive(true);
    previousPoint = detected;
  }
}

void ToolsController::scaleDown() {
  if (eng::Node* detected = lastDetectedPoint.get()) {
    if (!eng::ApproxEqual(detected->localScale(), kRestScale)) {
      detected->SetLocalScale(kRestScale);
      detected->child(0).SetActive(false);
    }
  }
  // Forgetting the point also means that a release away from the points clicks nothing.
  lastDetectedPoint.reset();
  previousPoint.reset();
}

void ToolsController::toolsSelection(Tools _tool, bool isFront) {
  (void)isFront;  // callers pass it; no step of the selection depends on it
  selectedTool = _tool;
  // Looked up for each tool, so an empty list of places raises the set-up error whichever tool is
  // chosen.
  positionToMove = RestPosition(0);
  selectedToolTransform = ToolNode(_tool);
  eng::Node* toolNode = selectedToolTransform.get();
  if (!toolNode)
    throw eng::SetupError("ToolsController on " + node().path() + ": tool node " + FieldOf(_tool) + " is not set");
  eng::Node& tool = *toolNode;
  const ToolRule rule = RuleFor(_tool);
  if (rule.restEntry != 0) positionToMove = RestPosition(rule.restEntry);
  // Called by name, so it needs its entry in Bind. The delay of 2 outlasts the tween's duration of
  // 1.
  if (_tool == Tools::Niddle || _tool == Tools::Loop) Invoke("niddleFunctionalityOn", 2);
  if (rule.clamped) {
    if (auto* clamp = tool.GetComponent<MovementClamper>()) clamp->SetEnabled(true);
  }
  // With a pin point chosen, CameraOnEyebrows starts its own tween; returning here keeps a second
  // one from pulling the tool to entry 0.
  if (_tool == Tools::Highlighter && OnMainCamera<Manager>(ctx()).selectedPinPoint != _selectedPinPoints::NotSelected) {
    CameraOnEyebrows();
    return;
  }
  ctx().tweens().Move(tool, positionToMove, 1).SetEase(eng::Ease::OutExpo);
}

void ToolsController::CameraOnEyebrows() {
  Manager& director = OnMainCamera<Manager>(ctx());
  int entry, cam;
  switch (director.selectedPinPoint) {
    case _selectedPinPoints::LeftEye: entry = 1, cam = 3; break;
    case _selectedPinPoints::RightEye: entry = 2, cam = 2; break;
    // Other pin points start neither a tween nor a camera change.
    default: return;
  }
  positionToMove = RestPosition(entry);
  ctx()
      .tweens()
      .Move(eng::Need(selectedToolTransform, "selectedToolTransform"), positionToMove, 1)
      .SetEase(eng::Ease::OutExpo);
  eng::Need(CamController::instance, "CamController.instance").AssignCameraPriority(cam);
}

void ToolsController::niddleFunctionalityOn() {
  if (eng::Node* tool = selectedToolTransform.get()) {
    if (auto* controls = tool->GetComponent<NiddleControls>()) controls->SetEnabled(true);
  }
  // Set after the controls are enabled, so a lock finds them ready to take the swipe.
  readyToStart = true;
}

eng::Sequence ToolsController::Delayed() {
  co_await eng::WaitSeconds{2};
  // The selected tool is read after the wait, so the scale change applies to whichever tool is
  // selected by then.
  eng::Node& tool = *selectedToolTransform;
  tool.SetLocalScale(tool.localScale() - ScaleChange);
}
