// Autoplay of the bonus levels, through pointer input only: taps the cotton away, drags
// each item onto its slot (the level's first drag is let go short of the slot, so the
// item's way home runs too), works the scraper through the broken part in sweeps until
// the new part comes, places it, makes one mismatch in the briefcase before matching
// the pairs, and presses Next on the level-end panel.
#pragma once

#include <string>

#include "app/gestures.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"

class DragObjectWithTouch;
class DragObjectsLevel_5;
class Level_1;
class Level_2;
class Level_3;
class Level_4;
class Level_5;

namespace app {

class LevelAutoplay {
 public:
  LevelAutoplay(eng::Engine& engine, eng::ScriptedInput& input) : engine_(engine), input_(input) {}

  // A scene has been loaded: its bonus level's number (BonusLevelNumber), 0 for any
  // other scene.
  void Begin(int level);
  // Queues the next gesture, if one is due. Call when the queue is empty.
  void Plan();
  [[nodiscard]] int level() const { return level_; }
  // What the player is doing, for a stuck run's message.
  [[nodiscard]] const char* step() const { return step_; }
  // The Next button has been pressed (the tap is queued).
  [[nodiscard]] bool finished() const { return nextPressed_; }
  // A gesture that could not be planned (a target that is not a finite point, or far off
  // any screen); empty while all is well.
  [[nodiscard]] const std::string& stuck() const { return stuck_; }

 private:
  // What the two sorting levels share.
  struct SortingKit {
    eng::Node* container = nullptr;
    eng::Node* seperable = nullptr;
    eng::Node* levelEnd = nullptr;
  };
  // What the two repair levels share.
  struct RepairKit {
    eng::Node* kit = nullptr;
    eng::Node* fixed = nullptr;
    eng::Node* broken = nullptr;
    eng::Node* scraper = nullptr;
    eng::Node* levelEnd = nullptr;
    bool clearing = false;
  };

  // Each bonus level's play, by its level behaviour (the list is BonusLevels): a level
  // in the list without one here does not compile.
  void Play(Level_1& level);
  void Play(Level_2& level);
  void Play(Level_3& level);
  void Play(Level_4& level);
  void Play(Level_5& level);

  bool KitSettled(const eng::Node& kit);
  bool PressNextWhenShown(eng::Node* levelEnd);
  void PlanSorting(const SortingKit& kit);
  // Taps a loose object that has not fallen yet; false if none is left.
  bool TapLooseObject();
  void PlanRepair(const RepairKit& kit);

  // Drags an item so its ground point ends at `to` (x, z); the pointer goes where the
  // item's own finger mapping puts it there.
  void DragItem(eng::Node& item, eng::Vec2 touchInputDirection, eng::Vec3 touchOffset, eng::Vec2 to);
  void DragToSlot(DragObjectWithTouch& item);
  // One sweep of the scraper across the broken part at x = lane, from beyond its far
  // side to beyond its near side, going round the kit to get there.
  void Sweep(eng::Node& scraper, eng::Vec3 kit, float lane);

  eng::Engine& engine_;
  eng::ScriptedInput& input_;
  [[nodiscard]] float dt() const { return engine_.world().deltaTime(); }
  void WaitFor(double seconds) { wait_ = seconds; }

  int level_ = 0;
  const char* step_ = "waiting for the kit";
  gesture::StillWatch still_;
  bool missedOnce_ = false;  // the first drag let go short of its slot
  bool mismatched_ = false;  // the briefcase's deliberate wrong pair
  double wait_ = 0;          // game time to wait before the next gesture
  bool nextPressed_ = false;
  std::string stuck_;
};

}  // namespace app
