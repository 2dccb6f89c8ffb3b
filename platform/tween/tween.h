// Tweens: animate one node's position, scale or rotation towards a target.
//
//   ctx().tweens().Move(node, {0, 1, 0}, 2).SetEase(Ease::OutExpo).OnComplete(target, "Done");
//
// Defaults: time 1 s, no delay, ease-out-expo, no loop, world space (scale is always
// local). The start value is taken when the delay has passed. Rotations interpolate
// Euler angles along the shortest way per axis, from whichever of the start's two
// readings (x, y, z) or (180 - x, y + 180, z + 180) lies nearer the target. A punch shakes the rotation by an
// amount and settles back exactly. A tween ends with its node (dropped silently).
// Completion calls a method by name on the behaviours of a target node, with an
// optional argument; an unknown name logs an error.
//
// Timing: a tween advances by dt in every Tweens::Update that begins after it was
// created (one made by a completion waits for the next update), and writes its exact
// target in the update where its time is up (IsDue, like every due time). Completions
// run after all tweens of the update have written their values; a completion whose
// target node is gone is dropped.
//
// One property, one owner: when a tween starts (its delay has passed) it takes over the
// property from tweens of the same node already running on it (of two starting in the
// same update, the one created later wins). A move takes the axes
// it writes (a MoveY leaves x and z to an earlier Move); a rotation or punch takes the
// rotation; a scale takes the scale. A tween left with nothing to write is dropped
// without its completion.
//
// Costs: one frame is one pass over a dense slot pool, one Ref lookup and one node
// write per tween; nothing is allocated per frame. Starting a tween is one hash-map
// insert.
// Does NOT: animate colours or UI, blend two tweens of the same property, or pause
// tweens of inactive nodes.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/slot_pool.h"

namespace eng {

class World;

class Node;

enum class Ease : uint8_t {
  Linear,
  InQuad,
  OutQuad,
  InOutQuad,
  InCubic,
  OutCubic,
  InOutCubic,
  InExpo,
  OutExpo,
  InOutExpo,
  InBack,
  OutBack,
  InOutBack,
  InBounce,
  OutBounce,
  InOutBounce,
  InElastic,
  OutElastic,
  InOutElastic,
};
inline constexpr int kEaseCount = 19;
// Curve value at t in [0, 1] (t is clamped); exactly 0 at 0 and 1 at 1 for every curve.
// Back and elastic curves overshoot in between.
[[nodiscard]] float Evaluate(Ease ease, float t);
// "linear", "easeOutExpo", "ease-out-expo", "EaseInOutBack", "easeoutexpo"...: case,
// '-', '_' and spaces are ignored, the "ease" prefix is optional and "exponential"
// reads as "expo". nullopt if unknown.
[[nodiscard]] std::optional<Ease> EaseFromName(std::string_view name);
// The curve's name as "linear", "easeInQuad", "easeOutExpo"...
[[nodiscard]] std::string_view EaseName(Ease ease);

enum class LoopType : uint8_t { None, Loop, PingPong };

class Tweens;
struct TweenTag;

// A tween as it starts (its delay passed, its start value taken): what tools and tests
// that watch the game's motion see. Position tweens name the axes they write.
struct TweenStart {
  enum class Property : uint8_t { Position, Scale, Rotation, Punch };
  Ref<Node> node;
  Property property = Property::Position;
  uint8_t axes = 7;  // position: bit 0 x, 1 y, 2 z
  Vec3 from{0};      // rotation: start angles taken the short way to `to`
  Vec3 to{0};        // punch: the amount
  float time = 1;
  float delay = 0;
  Ease ease = Ease::OutExpo;
  LoopType loop = LoopType::None;
  int cycles = 1;
  bool local = false;
};
using TweenId = SlotId<TweenTag>;

// A handle to configure a tween right after creating it; stale handles do nothing.
class Tween {
 public:
  Tween& SetEase(Ease ease);
  Tween& SetEase(std::string_view name);  // unknown names log an error and keep the curve
  Tween& SetDelay(float seconds);
  // count cycles, < 0 forever. A Loop cycle runs start to target; a PingPong cycle runs
  // there and back, ending exactly at the start. None ignores count (one run).
  Tween& SetLoop(LoopType type, int count = -1);
  Tween& SetLocal();  // position and rotation in the parent's space
  // On completion, SendMessage(target, method, arg). Replaces an earlier completion.
  Tween& OnComplete(Ref<Node> target, std::string method, Arg arg = {});
  Tween& OnComplete(std::function<void()> action);
  void Cancel();  // drops the tween where it stands, without its completion
  [[nodiscard]] bool alive() const;

 private:
  friend class Tweens;
  Tween(Tweens* owner, uint64_t instance, TweenId id) : owner_(owner), instance_(instance), id_(id) {}
  Tweens* owner_ = nullptr;  // checked against the live Tweens before use
  uint64_t instance_ = 0;    // and against the one it was made by
  TweenId id_;
};

// One engine's tweens (Context::tweens()); completions run guarded by its world.
class Tweens {
 public:
  explicit Tweens(World& world);
  ~Tweens();
  Tweens(const Tweens&) = delete;
  Tweens& operator=(const Tweens&) = delete;

  Tween Move(Node& node, Vec3 to, float time = 1);
  // One axis; the other two are left as they are each frame.
  Tween MoveX(Node& node, float to, float time = 1);
  Tween MoveY(Node& node, float to, float time = 1);
  Tween MoveZ(Node& node, float to, float time = 1);
  Tween Scale(Node& node, Vec3 to, float time = 1);
  // Euler angles in degrees; each axis turns the shorter way round.
  Tween Rotate(Node& node, Vec3 eulerTo, float time = 1);
  // Shakes by amount (Euler degrees about the world axes, or the parent's with
  // SetLocal) in a decaying oscillation whose first swing reaches the amount, ending
  // exactly at the start rotation. The
  // oscillation is its own curve: SetEase does not change it.
  Tween PunchRotation(Node& node, Vec3 amount, float time = 1);
  void CancelAll(const Node& node);
  // Tweens still running (delayed ones included) whose node lives.
  [[nodiscard]] size_t count() const;

  // Advances every tween by dt; the engine calls it once a frame.
  void Update(float dt);

  // Called as each tween starts, during Update; one observer (null to stop).
  void SetStartObserver(std::function<void(const TweenStart&)> observer);

 private:
  friend class Tween;
  struct Impl;
  Tween Handle(TweenId id);
  // The tween's owner when it lives and the handle is current, else nullptr.
  static Impl* ImplOf(const Tween& handle);
  World& world_;
  Impl* impl_;
  uint64_t instance_;  // unique per tween system in the process
};

}  // namespace eng
