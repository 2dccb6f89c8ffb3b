// Pointer gestures: what a finger does, played frame by frame on a scripted input.
//
// A gesture is written as a finger makes it at the reference rate, one pointer state a
// tick (1/60 s), and played at the run's frame time: each frame shows the state of the
// tick its game time falls in, and each stretch of held or of up states lasts at least
// its game time (at most a frame more), so a hold, a wait or a stroke takes the same game
// time at 1 frame a second as at 1000; no press or release is lost (a frame each, and a
// held stroke always shows its last pose before it lets go). At 60 frames a second a
// tick is a frame.
// Every gesture is bounded: a point that is not a finite number, or a stroke longer than
// kMaxStrokeLength pixels, makes the gesture unplayable; nothing of it is queued and the
// planner takes it for a stuck step.
#pragma once

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/due_time.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/input/input.h"

namespace app::gesture {

inline constexpr double kReferenceFps = 60;
inline constexpr double kTick = 1 / kReferenceFps;  // seconds
inline constexpr float kFingerStep = 24;            // pixels a finger moves per tick
inline constexpr float kMaxStrokeLength = 2e4;      // pixels: about ten screen heights, more than any target

// Ticks as game time.
[[nodiscard]] constexpr double Ticks(int ticks) { return ticks * kTick; }

// A finger's states, a tick each.
class Gesture {
 public:
  void Press(eng::Vec2 at) { Add(at, true); }
  void Hold(eng::Vec2 at) { Add(at, true); }
  void Release(eng::Vec2 at) { Add(at, false); }
  // Up, at `at`, for this many ticks.
  void Idle(eng::Vec2 at, int ticks) {
    for (int i = 0; i < ticks; ++i) Add(at, false);
  }
  // Pressed at the first point, held through the others at no more than `step` pixels a
  // tick, held still `settle` ticks at the last, released there.
  void Stroke(const std::vector<eng::Vec2>& points, float step = kFingerStep, int settle = 3) {
    if (points.empty()) return;
    for (eng::Vec2 p : points) Check(p);
    eng::Vec2 at = glm::round(points.front());
    Press(at);
    for (size_t i = 1; i < points.size() && playable_; ++i) {
      const eng::Vec2 from = at, to = glm::round(points[i]);
      length_ += glm::length(to - from);
      if (!(length_ <= kMaxStrokeLength) || !(step > 0)) {
        playable_ = false;
        break;
      }
      const int steps = std::max(1, static_cast<int>(std::ceil(glm::length(to - from) / step)));
      for (int s = 1; s <= steps; ++s) Hold(glm::round(from + (to - from) * (static_cast<float>(s) / steps)));
      at = to;
    }
    for (int i = 0; i < settle; ++i) Hold(at);
    Release(at);
  }

  // Every point finite and the strokes within their bound.
  [[nodiscard]] bool playable() const { return playable_; }
  [[nodiscard]] size_t ticks() const { return ticks_.size(); }

  // Queues the gesture at frame time dt; false (nothing queued) when it is not playable.
  bool PlayOn(eng::ScriptedInput& in, float dt) const {
    if (!playable_) return false;
    if (!(dt > 0) || !std::isfinite(dt)) dt = static_cast<float>(kTick);
    const size_t n = ticks_.size();
    for (size_t a = 0; a < n;) {
      size_t b = a;
      while (b < n && ticks_[b].down == ticks_[a].down) ++b;
      // Each run of held or of up states lasts at least its game time (so the time from a
      // release to the next press is never shortened); a held run of more than a tick
      // shows its first and its last state.
      auto count = static_cast<size_t>(std::max(1.0, std::ceil((b - a) * kTick / dt - 1e-3)));
      if (ticks_[a].down && b - a > 1) count = std::max<size_t>(count, 2);
      for (size_t j = 0; j < count; ++j) {
        const auto at = a + static_cast<size_t>(std::floor(j * static_cast<double>(dt) / kTick + 1e-3));
        size_t tick = std::min(at, b - 1);
        if (j + 1 == count && ticks_[a].down) tick = b - 1;
        in.Push(ticks_[tick]);
      }
      a = b;
    }
    return true;
  }

 private:
  void Check(eng::Vec2 p) {
    if (!std::isfinite(p.x) || !std::isfinite(p.y)) playable_ = false;
  }
  void Add(eng::Vec2 at, bool down) {
    Check(at);
    if (!playable_) return;
    ticks_.push_back({glm::round(at), down, down ? 1 : 0});
  }

  std::vector<eng::PointerState> ticks_;
  float length_ = 0;
  bool playable_ = true;
};

// The finger stays up where it is for a few ticks.
inline void Idle(eng::ScriptedInput& in, int ticks, float dt) {
  Gesture g;
  g.Idle(in.last().position, ticks);
  g.PlayOn(in, dt);
}

inline void Tap(eng::ScriptedInput& in, eng::Vec2 at, float dt) {
  Gesture g;
  g.Press(at);
  g.Release(at);
  g.Idle(in.last().position, 2);
  g.PlayOn(in, dt);
}

// A stroke (Gesture::Stroke); false, with nothing queued, when it is not playable.
[[nodiscard]] inline bool Stroke(eng::ScriptedInput& in, const std::vector<eng::Vec2>& points, float dt,
                                 float step = kFingerStep, int settle = 3) {
  Gesture g;
  g.Stroke(points, step, settle);
  return g.PlayOn(in, dt);
}

// Whether a node has stood still long enough to be pressed or aimed at: it has not moved
// (beyond ApproxEqual) for three ticks of game time, measured from where it stopped, so
// a slow drift is never taken for standing still at any frame rate.
class StillWatch {
 public:
  static constexpr double kStillSeconds = Ticks(3);

  bool Settled(const eng::Node& node, double now) {
    const eng::Vec3 p = node.position();
    if (watched_.get() != &node || !eng::ApproxEqual(p, at_)) {
      watched_ = const_cast<eng::Node*>(&node);
      at_ = p;
      since_ = now;
      return false;
    }
    return eng::IsDue(since_ + kStillSeconds, now);
  }
  void Reset() { watched_.reset(); }

 private:
  eng::Ref<eng::Node> watched_;
  eng::Vec3 at_{0};
  double since_ = 0;
};

}  // namespace app::gesture
