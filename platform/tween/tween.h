// Tweens: animate one node's position, scale or rotation towards a target.
//
//   Tweens::Current().Move(node, {0, 1, 0}, 2).SetEase(Ease::OutExpo).OnComplete(target, "Done");
//
// Defaults: time 1 s, no delay, ease-out-expo, no loop, world space (scale is always
// local). The start value is taken when the delay has passed. Rotations interpolate
// Euler angles along the shortest way per axis. A punch shakes the rotation by an
// amount and settles back exactly. A tween ends with its node (dropped silently).
// Completion calls a method by name on the behaviours of a target node, with an
// optional argument; an unknown name logs an error.
// Does NOT: animate colours or UI, or blend two tweens of the same property.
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

namespace eng {

class Node;

enum class Ease {
  Linear,
  InQuad, OutQuad, InOutQuad,
  InCubic, OutCubic, InOutCubic,
  InExpo, OutExpo, InOutExpo,
  InBack, OutBack, InOutBack,
  InBounce, OutBounce, InOutBounce,
  InElastic, OutElastic, InOutElastic,
};
// Curve value at t in [0, 1]; 0 at 0 and 1 at 1 for every curve.
[[nodiscard]] float Evaluate(Ease ease, float t);
// "linear", "easeOutExpo", "ease-out-expo", "EaseInOutBack"...; nullopt if unknown.
[[nodiscard]] std::optional<Ease> EaseFromName(std::string_view name);

enum class LoopType { None, Loop, PingPong };

class Tweens;

// A handle to configure a tween right after creating it; stale handles do nothing.
class Tween {
 public:
  Tween& SetEase(Ease ease);
  Tween& SetEase(std::string_view name);  // unknown names log an error and keep the default
  Tween& SetDelay(float seconds);
  Tween& SetLoop(LoopType type, int count = -1);  // count < 0: forever
  Tween& SetLocal();
  Tween& OnComplete(Ref<Node> target, std::string method, Arg arg = {});
  Tween& OnComplete(std::function<void()> action);
  void Cancel();
  [[nodiscard]] bool alive() const;

 private:
  friend class Tweens;
  Tween(Tweens* owner, uint32_t slot, uint32_t generation) : owner_(owner), slot_(slot), generation_(generation) {}
  Tweens* owner_ = nullptr;
  uint32_t slot_ = 0;
  uint32_t generation_ = 0;
};

class Tweens {
 public:
  Tweens();
  ~Tweens();
  [[nodiscard]] static Tweens& Current();

  Tween Move(Node& node, Vec3 to, float time = 1);
  Tween MoveX(Node& node, float to, float time = 1);
  Tween MoveY(Node& node, float to, float time = 1);
  Tween MoveZ(Node& node, float to, float time = 1);
  Tween Scale(Node& node, Vec3 to, float time = 1);
  Tween Rotate(Node& node, Vec3 eulerTo, float time = 1);
  Tween PunchRotation(Node& node, Vec3 amount, float time = 1);
  void CancelAll(const Node& node);
  [[nodiscard]] size_t count() const;

  // Advances every tween by dt; the engine calls it once a frame.
  void Update(float dt);

 private:
  friend class Tween;
  struct Impl;
  Impl* impl_;
};

}  // namespace eng
