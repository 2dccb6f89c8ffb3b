// FrameProfile: how long each phase of Engine::Frame took, for the last frame and over
// the run (mean and worst), like a physics engine's step profile.
// Off by default: then a phase mark is one test of a flag. On, it costs one steady-clock
// read per phase (about 20-30 ns each through the vDSO, no system call).
// Does NOT: time anything inside a phase, keep a history of frames, or print by itself.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <string_view>

namespace eng {

// In the order Engine::Frame runs them.
enum class FramePhase {
  Input,          // between-frames work, the input snapshot, the pointer interceptors
  CreationSteps,  // Start of new behaviours
  FixedSteps,     // FixedUpdate, the physics step and its events
  Pointer,        // UI and collider pointer events
  Update,         // Update of every behaviour
  Timers,         // delayed calls, sequences, tweens, animators
  LateUpdate,     // LateUpdate of every behaviour that has one
  Render,         // camera rig, particles, renderer, render hooks, audio
  EndOfFrame,     // end-of-frame sequences, destroys, a scene load
};
inline constexpr int kFramePhaseCount = 9;

[[nodiscard]] std::string_view FramePhaseName(FramePhase phase);

class FrameProfile {
 public:
  struct Stats {
    double meanSeconds = 0;
    double worstSeconds = 0;
  };

  // Timing starts with the next frame (and stops after the current one).
  void SetEnabled(bool on) { enabled_ = on; }
  [[nodiscard]] bool enabled() const { return enabled_; }

  // The engine's marks: the frame starts, a phase ends (the time since the previous
  // mark is that phase's), the frame ends.
  void BeginFrame() {
    timing_ = enabled_;
    if (timing_) mark_ = Clock::now();
  }
  void EndPhase(FramePhase phase) {
    if (timing_) Lap(phase);
  }
  void EndFrame(bool drawn) {
    if (!timing_) return;
    Tally();
    if (drawn) ++drawn_;
  }

  // Frames timed so far, and how many of them were drawn.
  [[nodiscard]] int64_t frames() const { return frames_; }
  [[nodiscard]] int64_t drawn() const { return drawn_; }
  // Seconds the phase took in the last timed frame.
  [[nodiscard]] double last(FramePhase phase) const;
  // Over every frame timed so far; zeros before the first.
  [[nodiscard]] Stats stats(FramePhase phase) const;
  // The whole frame (the sum of its phases).
  [[nodiscard]] Stats frameStats() const;
  // Forgets the frames timed so far.
  void Reset();
  // A table: one line per phase and one for the frame, mean and worst in microseconds.
  [[nodiscard]] std::string Report() const;

 private:
  using Clock = std::chrono::steady_clock;
  void Lap(FramePhase phase);
  void Tally();

  bool enabled_ = false;
  bool timing_ = false;  // this frame is timed
  Clock::time_point mark_;
  int64_t frames_ = 0;
  int64_t drawn_ = 0;
  std::array<int64_t, kFramePhaseCount> lastNs_{};
  std::array<int64_t, kFramePhaseCount> totalNs_{};
  std::array<int64_t, kFramePhaseCount> worstNs_{};
  int64_t frameTotalNs_ = 0;
  int64_t frameWorstNs_ = 0;
};

}  // namespace eng
