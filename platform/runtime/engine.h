// Engine: owns the world and every engine module, and runs one frame in a fixed,
// documented order (docs/architecture.md):
//   1 between-frames work (ad events), input snapshot
//   2 creation steps
//   3 fixed steps: FixedUpdate, physics step, trigger and collision events
//   4 UI pointer events, then pointer events on colliders (press, held, release)
//   5 Update
//   6 delayed calls, timed sequences (time, next frame), tweens, animators
//   7 render: camera rig, cameras, UI, overlays; audio
//   8 sequences waiting for the end of the frame
//   9 deferred destroys, then a requested scene load
// Steps 1 to 7 are each a phase of the frame profile (frame_profile.h), 8 and 9 its last.
// Does NOT: create windows or read the command line (see the runner).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/audio/audio.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/runtime/frame_profile.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace eng {

class Engine {
 public:
  struct Options {
    std::unique_ptr<Renderer> renderer;   // default: NullRenderer
    std::unique_ptr<AudioBackend> audio;  // default: NullAudio
    uint64_t seed = 1;
  };
  Engine();
  explicit Engine(Options options);
  ~Engine();
  Engine(const Engine&) = delete;
  Engine& operator=(const Engine&) = delete;
  [[nodiscard]] static Engine& Current();
  [[nodiscard]] static bool HasCurrent();

  [[nodiscard]] World& world() { return world_; }
  [[nodiscard]] Input& input() { return input_; }
  [[nodiscard]] Physics& physics() { return physics_; }
  [[nodiscard]] Tweens& tweens() { return tweens_; }
  [[nodiscard]] Renderer& renderer() { return *renderer_; }
  [[nodiscard]] AudioBackend& audio() { return *audio_; }
  // Per-phase times of Frame; off until enabled (salon --profile, the benchmarks).
  [[nodiscard]] FrameProfile& profile() { return profile_; }

  // Runs one frame of dt seconds.
  void Frame(float dt);
  // Runs frames until pred() is true or maxFrames have run; returns whether pred held.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames, float dt = 1.0f / 60);
  void RunFrames(int frames, float dt = 1.0f / 60);

  // Work delivered between frames (before the input snapshot), e.g. SDK callbacks.
  void AddBetweenFramesHook(std::function<void(double now)> hook);
  // Gets the pointer first each frame; returning true hides it from UI and colliders
  // (a full-screen ad in front of the game).
  void AddPointerInterceptor(std::function<bool(const Input&)> interceptor);
  // Called in the render phase after the scene and UI (overlays).
  void AddRenderHook(std::function<void()> hook);

 private:
  void CapturePointer();
  void DispatchPointer();
  void RenderPhase(float dt);

  World world_;
  Input input_;
  Physics physics_;
  Tweens tweens_;
  UiEvents ui_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioBackend> audio_;
  std::vector<std::function<void(double)>> betweenFrames_;
  std::vector<std::function<bool(const Input&)>> interceptors_;
  std::vector<std::function<void()>> renderHooks_;
  Ref<Node> pressedNode_;  // the collider node that received the current press
  FrameProfile profile_;
};

}  // namespace eng
