// The visit director's hints (text and pointing) and the customer's eye blink.
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/player_controller.h"
#include "platform/core/world.h"

namespace {
constexpr double kFrontHintDelay = 0.1;     // seconds after the turn starts
constexpr double kSideHintDelay = 1.5;      // a sideways turn takes longer to show the point
constexpr double kEyeHintExtraDelay = 2.5;  // the eye camera's blend
constexpr float kSideHintRaise = 100;       // pixels

constexpr float kBlinkClosed = 90;  // blend-shape weight
constexpr float kBlinkSpeed = 300;  // weight per second
constexpr int kEyesClosedShape = 0;

eng::Node& ParentOf(const eng::Node& node, const char* role) {
  eng::Node* parent = node.parent();
  if (!parent) throw eng::SetupError(node.path() + " has no parent to act as the " + role);
  return *parent;
}

bool FacesFront(const PlayerController& staging) {
  return staging.playerPosition == PlayerController::PlayerPosition::Front;
}
}  // namespace

eng::Node& Manager::TextHintPanel() const {
  return ParentOf(eng::Need(textHint, "textHint").node(), "text hint panel");
}
eng::Node& Manager::HintContainer() const { return ParentOf(eng::Need(hintPoints, "hintPoints"), "hint container"); }

eng::Vec3 Manager::GroupScreenPoint(int group) const {
  eng::Camera* main = eng::Camera::Main(ctx());
  if (!main) throw eng::SetupError("no main camera to place the pointing hint");
  return main->WorldToScreenPoint(eng::Need(pinPoints, "pinPoints").child(group).position());
}

void Manager::ShowTextHint(const std::string& _text) {
  eng::Need(textHint, "textHint").text = _text;
  TextHintPanel().SetActive(true);
}

void Manager::HideTextHint() { TextHintPanel().SetActive(false); }

eng::Sequence Manager::ShowHint(int mainPoint, int point) {
  co_await eng::WaitSeconds{FacesFront(eng::Need(playerController, "playerController")) ? kFrontHintDelay
                                                                                        : kSideHintDelay};
  eng::Vec3 screen = GroupScreenPoint(mainPoint);
  const bool front = FacesFront(eng::Need(playerController, "playerController"));
  if (!front) screen.y += kSideHintRaise;
  if (front && selectedPinPoint != _selectedPinPoints::NotSelected) {
    StartCoroutine(DelayToShowHint(mainPoint, screen, point), "DelayToShowHint");
    co_return;
  }
  ShowHintAt(mainPoint, point, screen);
}

// The eye camera is still blending in: place the hint from the view it ends on.
eng::Sequence Manager::DelayToShowHint(int MainPoint, eng::Vec3 _pos, int point) {
  co_await eng::WaitSeconds{kEyeHintExtraDelay};
  _pos = GroupScreenPoint(MainPoint);
  ShowHintAt(MainPoint, point, _pos);
}

void Manager::ShowHintAt(int mainPoint, int point, eng::Vec3 screen) {
  // The marker alone, a ring by the point, does not say what to do with it.
  ShowTextHint(kMarkPointHint);
  eng::Node& container = HintContainer();
  container.SetPosition(screen);
  container.SetActive(true);
  eng::Node& group = eng::Need(hintPoints, "hintPoints").child(mainPoint);
  group.SetActive(true);
  group.child(point).child(0).SetActive(true);
}

void Manager::HideHint() { HintContainer().SetActive(false); }

void Manager::EyeBlinkAnimation() {
  eyeBlendshape = &eng::Need(CharacterSelection::instance, "CharacterSelection.instance").EyeBlendShape();
  StartCoroutine(EyeBlink(), "EyeBlink");
}

// Each frame writes the value from before its step, so the highest weight written lies
// between 90 and 90 plus one step. Overlapping blinks each keep their own value.
eng::Sequence Manager::EyeBlink() {
  float v = 0;
  while (v < kBlinkClosed) {
    co_await eng::EndOfFrame{};
    eng::Need(eyeBlendshape, "eyeBlendshape").SetBlendShapeWeight(kEyesClosedShape, v);
    v += kBlinkSpeed * ctx().world().deltaTime();
  }
  while (v > 0) {
    co_await eng::EndOfFrame{};
    eng::Need(eyeBlendshape, "eyeBlendshape").SetBlendShapeWeight(kEyesClosedShape, v);
    v -= kBlinkSpeed * ctx().world().deltaTime();
  }
}
