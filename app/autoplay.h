// Autoplay: plays salon visits, and the bonus levels between them, as a player would,
// through pointer input only.
//
// Each frame it looks at what is on screen (which tool is selected, where the target
// is, which button is shown) and queues the next gesture: a tap, a drag stroke of the
// selected tool towards its target at the target's screen position, a swipe, a hold.
// It reads the game's state to choose, but acts only by pressing, moving and releasing.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/gestures.h"
#include "app/level_autoplay.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"

class MouseListener;

namespace app {

class Autoplay {
 public:
  // A visit that has not reached its restart after secondsPerVisit of game time (and the
  // frames of the post's like counter, which counts in frames) is stuck: game time, so
  // the frame rate does not change the verdict.
  Autoplay(eng::Engine& engine, int visits, double secondsPerVisit);

  [[nodiscard]] eng::ScriptedInput& input() { return input_; }
  // Also press Remove ads on the menu, once (never otherwise).
  void RemoveAdsFromMenu(bool on) { removeAdsFromMenu_ = on; }
  // A full-screen overlay's close button, when one is in front of the game.
  std::function<std::optional<eng::Vec2>()> closeButton;

  // Tell the autoplay what the director decided this visit ("piercing", "remover"...).
  void OnVisit(const std::string& job);
  void OnPost() { postShown_ = true; }
  // A new scene: the next visit begins.
  void OnSceneLoaded();

  // Called after every frame: plans the next frames' pointer.
  void Step();
  [[nodiscard]] bool done() const { return visitsDone_ >= visits_; }
  [[nodiscard]] bool failed() const { return !failure_.empty(); }
  [[nodiscard]] const std::string& failure() const { return failure_; }
  [[nodiscard]] int visitsDone() const { return visitsDone_; }
  // Gestures are queued and still being played out.
  [[nodiscard]] bool busy() const { return input_.queued() > 0; }

 private:
  enum class Phase { WaitVisit, Highlight, Pierce, Swipe, Jewellery, Remover, Strip, Bottle, Clipper, Post, Level };

  // Gestures are written in ticks of the reference rate (gestures.h) and played at the
  // run's frame time, so the frame rate changes how many frames they take, not what they do.
  void Play(const gesture::Gesture& g);
  // A step the autoplay cannot plan (a target that is not a finite point, or far off any
  // screen): the visit fails with what it was.
  void Stuck(const std::string& what);
  bool Settled(const eng::Node& node);
  void Tap(eng::Vec2 at);
  // Drags tool by a world delta (x, y): strokes that start on the tool's screen
  // position and stay on screen.
  // Lengths in ticks of the reference rate (gestures.h).
  void DragBy(const eng::Node& tool, eng::Vec2 worldDelta, int holdTicks = 4);
  void HoldFor(int ticks, eng::Vec2 at);
  void Swipe(int ticks);
  void Idle(int ticks);

  // The app shell (autoplay_shell.cpp): the main menu when it shows, the rewarded unlock.
  [[nodiscard]] eng::Node* MenuButton(const char* name) const;
  bool PlanMenu();
  bool PlanUnlock();
  // The desktop's share panel, in a window: read for a moment, then closed (its copy
  // and open buttons would reach the player's own clipboard and picture viewer).
  bool PlanSharePanel();
  // Every picture asked for is written before the next frame is planned.
  void WaitForPictures();
  // The piece whose lock the rewarded ad removed, when the finger can reach it.
  [[nodiscard]] MouseListener* UnlockedPiece(const std::vector<MouseListener*>& reachable) const;

  bool PlanStart();
  void PlanHighlight();
  void PlanPierce();
  void PlanSwipe();
  void PlanJewellery();
  void PlanRemover();
  void PlanStrip();
  void PlanBottle();
  void PlanClipper();
  void PlanPost();

  eng::Engine& engine_;
  eng::ScriptedInput input_;
  int visits_;
  double secondsPerVisit_;
  int visitsDone_ = 0;
  double visitStart_ = 0;  // game time
  Phase phase_ = Phase::WaitVisit;
  bool postShown_ = false;
  bool restartPressed_ = false;
  bool countWhenDelivered_ = false;
  double restartWaited_ = 0;  // game time since the restart tap, while no scene came
  gesture::StillWatch still_;
  bool swipeLeft_ = false;
  std::string failure_;
  LevelAutoplay level_{engine_, input_};
  // Once per run: what the autoplay has done in the app shell.
  struct ShellSteps {
    bool removedAds = false;
    bool shared = false;
    int soundPresses = 0;
    bool unlockAsked = false;
    eng::Ref<eng::Node> lockedPiece;
  };
  ShellSteps shell_;
  bool removeAdsFromMenu_ = false;
};

}  // namespace app
