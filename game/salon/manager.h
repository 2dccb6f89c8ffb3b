// The visit director, on the main camera's node: decides each visit's job (a grooming
// task or a piercing), leads the piercing, shows the hints, blinks the customer's eyes,
// and closes the visit with the photo post and the choice of the next scene.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/image.h"
#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/core/random.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/ui/ui.h"

class PlayerController;
class ToolsController;
class BlackHeads;
class BlackHeadsStrip;
class Clippers;
class Bottle;

enum class _selectedPinPoints { NotSelected = 0, LeftEye = 1, RightEye = 2 };

class Manager : public eng::Behaviour {
  ENG_BEHAVIOUR(Manager)
 public:
  // Fields in declaration order. Scene data unless noted.
  eng::Ref<PlayerController> playerController;
  eng::Ref<eng::Text> textHint;    // its parent is the hint panel
  eng::Ref<eng::Node> hintPoints;  // its parent is the hint container
  std::vector<std::string> CharacterNames;
  std::vector<std::shared_ptr<eng::Sprite>> dpSprites;  // 0 women, 1 men
  std::vector<eng::Ref<eng::Node>> objectsToOff;
  eng::Ref<ToolsController> tools;
  eng::Ref<eng::Node> Rack;
  eng::Ref<eng::Node> rackPosition;
  eng::Ref<eng::Node> canvas;
  eng::Ref<eng::Node> winnerPanel;
  eng::Ref<eng::UiImage> profilePic;
  eng::Ref<eng::Text> characterName;
  eng::Ref<eng::Text> PostCaption;
  std::vector<std::string> Captions;
  eng::Ref<eng::Text> numberOfLikes;
  eng::Ref<BlackHeads> blackHeads;
  eng::Ref<::BlackHeadsStrip> BlackHeadsStrip;  // the field shares its class's name
  eng::Ref<Clippers> ClippersScript;
  eng::Ref<Bottle> bottleScript;
  eng::Ref<eng::SkinnedMesh> eyeBlendshape;  // code: the current customer's eye mesh
  eng::Ref<eng::Camera> camera;              // the photo camera (renders into a texture)
  eng::Ref<eng::RawImage> rawImage;
  static inline bool isPointPlaced = false;  // the tool lock
  static inline int selectedPoint = 0;
  _selectedPinPoints selectedPinPoint = _selectedPinPoints::NotSelected;
  eng::Ref<eng::Node> pinPoints;
  std::vector<int> mainPoints;
  std::vector<int> pinPoint;
  eng::Ref<eng::Node> selectedPointTransform;
  static inline bool isEvenTurn = true;
  static inline int AdCounter = 0;  // kept for its name: nothing counts with it
  int pointCounter = 0;
  eng::Ref<eng::Node> adIcon;
  eng::Ref<eng::Text> alertText;  // scene, may be empty: the toast's label, its parent the toast

  static constexpr const char* kNoInternet = "Internet is not Available.";
  static constexpr const char* kNoAd = "Ad Not Available";
  // The first step's text, shown with the pointing hint.
  static constexpr const char* kMarkPointHint = "Mark the circled point with the highlighter";
  // The swipe counts only from a press made after the lock: a finger still down from the
  // drag does nothing.
  static constexpr const char* kLiftToPierceHint = "Lift your finger, then swipe up and down to pierce";
  // The blackhead tasks, stage by stage: bring the tool onto the circled spot, then what
  // the held finger does there.
  static constexpr const char* kPlaceRemoverHint = "Drag the remover onto the circled blackhead";
  static constexpr const char* kHoldRemoverHint = "Hold your finger down to draw the blackhead out";
  static constexpr const char* kPlaceStripHint = "Drag the strip onto the circled spot";
  static constexpr const char* kStripSettingHint = "Wait while the strip sets on the skin";
  static constexpr const char* kPeelStripHint = "Press and hold to peel the strip off";

  // Process-start values of the statics (tests, a fresh run).
  static void ResetStaticState() {
    isPointPlaced = false;
    selectedPoint = 0;
    isEvenTurn = true;
    AdCounter = 0;
  }

  // Task draw and piercing.
  void Start() override;
  void StartGame();
  void ClipperSelection();
  void BlackHeadRemoverSelection();
  void BottleSelection();
  void BlackHeadsStripSelection();
  void pointHighlight(int _value);
  void PointCreation();
  void GetRandomPoint(std::vector<int>& _list, eng::Node& _parent, int _numberOfPoints, bool isParent);
  eng::Sequence PlayerRotation(int indexMP);
  void ClickOnPoint(eng::Node& _userSelectedPoint);
  void HighLighterFunction(eng::Node& _userSelectedPoint);
  void NiddleFunction();
  void PlaceNewPoint();
  void NextPoint();

  // Hints and eye blink.
  eng::Sequence ShowHint(int mainPoint, int point);
  eng::Sequence DelayToShowHint(int MainPoint, eng::Vec3 _pos, int point);
  void HideHint();
  void ShowTextHint(const std::string& _text);
  void HideTextHint();
  void EyeBlinkAnimation();
  eng::Sequence EyeBlink();

  // Completion, photo post and next scene.
  void GameCompletion();
  void TakeScreenShot();
  void UI_Setting();
  void DeactiveObjects();
  void RandomNumberOfLikes();
  eng::Sequence likesAnimations(int number);
  void RestartGame();

  // Rewarded unlock (manager_unlock.cpp).
  void watchVideoAd(eng::Ref<eng::Node> _adIcon);
  void rewardedEvent(bool isdone);
  void RewardVideoAd();
  void showAlertMessage(const std::string& message);
  void hideAlertMessage();
  bool CheckForInternet();
  std::string GetHtmlFromUri(const std::string& resource);
  void OnDestroy() override;

  static void Bind(eng::ClassBinder<Manager>& b) {
    b.Method("StartGame", &Manager::StartGame);
    b.Method("EyeBlinkAnimation", &Manager::EyeBlinkAnimation);
    b.Method("PlaceNewPoint", &Manager::PlaceNewPoint);
    b.Method("TakeScreenShot", &Manager::TakeScreenShot);
    b.Method("DeactiveObjects", &Manager::DeactiveObjects);
    b.Method("GameCompletion", &Manager::GameCompletion);
    b.Method("RestartGame", &Manager::RestartGame);
    b.Method("NiddleFunction", &Manager::NiddleFunction);
    b.Method("NextPoint", &Manager::NextPoint);
    b.Method("watchVideoAd", &Manager::watchVideoAd);
    b.Method("hideAlertMessage", &Manager::hideAlertMessage);
  }

 private:
  void ShowHintAt(int mainPoint, int point, eng::Vec3 screen);
  // The main camera's screen point (pixels, z = depth) of point group `group`.
  [[nodiscard]] eng::Vec3 GroupScreenPoint(int group) const;
  [[nodiscard]] eng::Node& TextHintPanel() const;
  [[nodiscard]] eng::Node& HintContainer() const;
  [[nodiscard]] eng::Random& random() const;
  std::vector<int> videoDoneTokens_;  // this director's subscriptions to VideoDone, oldest first
};
