// The end of a visit: the customer leaves, the photo post, and the choice of the next scene.
#include <limits>
#include <string>

#include "game/bonus_levels.h"
#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/player_controller.h"
#include "game/salon/visit_events.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/state/global_values.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace {
constexpr int kEndOfVisitCamera = 4;
constexpr double kManPhotoDelay = 4;  // seconds: the men's walk-out is shorter
constexpr double kWomanPhotoDelay = 5;
constexpr double kHideAfterPhotoDelay = 1;
constexpr int kWomanPicture = 0;
constexpr int kManPicture = 1;
constexpr int kMinLikes = 100000;
constexpr int kMaxLikes = 200000;  // excluded
constexpr int kLikeFrames = 300;   // the counter shows one value a frame for this many frames
constexpr int kBonusEvery = 3;     // every third restart loads a bonus level

// Makes a texture the renderer's active target for its lifetime, and puts the previous
// one back whatever happens in between.
class ActiveTargetScope {
 public:
  ActiveTargetScope(eng::Renderer& renderer, std::shared_ptr<eng::RenderTexture> target)
      : renderer_(renderer), previous_(renderer.SetActiveTarget(std::move(target))) {}
  ~ActiveTargetScope() { renderer_.SetActiveTarget(std::move(previous_)); }
  ActiveTargetScope(const ActiveTargetScope&) = delete;
  ActiveTargetScope& operator=(const ActiveTargetScope&) = delete;

 private:
  eng::Renderer& renderer_;
  std::shared_ptr<eng::RenderTexture> previous_;
};

// The restart count after this one. It cannot pass the largest int: there it starts over
// at 1, as after a fresh install, and the rotation goes on.
int NextGameLevel(int stored) { return stored == std::numeric_limits<int>::max() ? 1 : stored + 1; }

// A stored bonus level outside the list (one past the last once that was played, or a
// damaged store) starts the rotation over at the first.
bool IsBonusLevel(int levelNum) { return levelNum >= 1 && levelNum <= BonusLevels::kCount; }
}  // namespace

void Manager::GameCompletion() {
  if (VisitEvents::onComplete) VisitEvents::onComplete();
  HideTextHint();
  eng::Need(CamController::instance, "CamController.instance").AssignCameraPriority(kEndOfVisitCamera);
  PlayerController* staging = node().world().FindObjectOfType<PlayerController>();
  if (!staging) throw eng::SetupError("no active PlayerController in the scene to walk the customer out");
  staging->CharacterOutOfScene();
  eng::Need(canvas, "canvas").RequireComponent<eng::Canvas>().renderMode = eng::Canvas::RenderMode::ScreenSpaceOverlay;
  const bool male = eng::Need(CharacterSelection::instance, "CharacterSelection.instance").isMale();
  Invoke("TakeScreenShot", male ? kManPhotoDelay : kWomanPhotoDelay);
}

void Manager::TakeScreenShot() {
  // The photo shows open eyes, whatever blink is under way.
  CancelInvoke("EyeBlinkAnimation");
  StopCoroutine("EyeBlink");
  eng::Need(eyeBlendshape, "eyeBlendshape").SetBlendShapeWeight(0, 0);

  eng::Camera& photoCamera = eng::Need(camera, "camera");
  photoCamera.node().SetActive(true);
  if (!photoCamera.targetTexture)
    throw eng::SetupError("the photo camera " + photoCamera.node().path() + " has no target texture");
  const eng::RenderTexture& target = *photoCamera.targetTexture;
  auto image = std::make_shared<eng::Image>(target.width, target.height);
  {
    ActiveTargetScope scope(ctx().renderer(), photoCamera.targetTexture);
    photoCamera.Render();
    *image = ctx().renderer().ReadPixels(0, 0, target.width, target.height);
    UI_Setting();
  }
  eng::Need(rawImage, "rawImage").texture = image;
  Invoke("DeactiveObjects", kHideAfterPhotoDelay);
}

void Manager::UI_Setting() {
  eng::Need(winnerPanel, "winnerPanel").SetActive(true);
  const bool male = eng::Need(CharacterSelection::instance, "CharacterSelection.instance").isMale();
  eng::Need(profilePic, "profilePic").sprite = eng::At(dpSprites, male ? kManPicture : kWomanPicture, "dpSprites");
  eng::Need(characterName, "characterName").text =
      eng::At(CharacterNames, CharacterSelection::_selectedCharacter, "CharacterNames");
  const int caption = random().Range(0, static_cast<int>(Captions.size()));
  eng::Need(PostCaption, "PostCaption").text = eng::At(Captions, caption, "Captions");
  RandomNumberOfLikes();
}

void Manager::RandomNumberOfLikes() {
  StartCoroutine(likesAnimations(random().Range(kMinLikes, kMaxLikes)), "likesAnimations");
}

// Counts up to just below `number`, one value a frame.
eng::Sequence Manager::likesAnimations(int number) {
  for (int t = number - kLikeFrames; t < number; ++t) {
    co_await eng::EndOfFrame{};
    eng::Need(numberOfLikes, "numberOfLikes").text = std::to_string(t);
  }
  if (VisitEvents::onPost) VisitEvents::onPost(eng::Need(characterName, "characterName").text, number - 1);
}

void Manager::DeactiveObjects() {
  for (size_t i = 0; i < objectsToOff.size(); ++i)
    eng::Need(objectsToOff[i], "objectsToOff[" + std::to_string(i) + "]").SetActive(false);
}

void Manager::RestartGame() {
  GlobalValues::GameLevel(ctx(), NextGameLevel(GlobalValues::GameLevel(ctx())));
  eng::World& world = node().world();
  bool adsMissing = false;
  if (GlobalValues::GameLevel(ctx()) % kBonusEvery != 0) {
    // A missing ads node must neither keep the player in this scene nor skip the rest.
    if (Ads_Script* ads = Ads_Script::current.get()) {
      ads->ShowFullScreenAd();
    } else {
      adsMissing = true;
    }
    world.LoadScene("Piercing");
  } else {
    if (!IsBonusLevel(GlobalValues::LevelNum(ctx()))) GlobalValues::LevelNum(ctx(), 1);
    world.LoadScene(BonusLevelScene(GlobalValues::LevelNum(ctx())));
    GlobalValues::LevelNum(ctx(), GlobalValues::LevelNum(ctx()) + 1);
  }
  isPointPlaced = false;
  eng::Need(AudioManager::instance, "AudioManager.instance").ClickSound();
  if (adsMissing) throw eng::SetupError("Ads_Script.current is not set: no full-screen ad before the reload");
}
