// Engine: the Context that owns every module of one game (world and scheduler, input,
// physics, tweens, renderer, audio, preferences, services, screen, component lists),
// and runs one frame in a fixed, documented order (docs/architecture.md):
//   1 between-frames work (ad events), input snapshot
//   2 creation steps
//   3 fixed steps: FixedUpdate, physics step, trigger and collision events
//   4 UI pointer events, then pointer events on colliders (press, held, release)
//   5 Update
//   6 delayed calls, timed sequences (time, next frame), tweens, animators, LateUpdate
//   7 render: camera rig, cameras, UI, overlays (unless the frame is not drawn); audio
//   8 sequences waiting for the end of the frame, then the screen captures asked for
//   9 deferred destroys, then a requested scene load
// Steps 1 to 7 are each a phase of the frame profile (frame_profile.h), 8 and 9 its last.
// Modules not given in Options are stand-ins that do nothing (see context.h): no module
// is ever absent. Engines in one process share nothing.
// Does NOT: create windows or read the command line (see the runner).
#pragma once

#include <functional>
#include <memory>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/core/context.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/physics/physics.h"
#include "platform/render/renderer.h"
#include "platform/runtime/frame_profile.h"
#include "platform/services/services.h"
#include "platform/storage/preferences.h"
#include "platform/tween/tween.h"
#include "platform/ui/ui.h"

namespace eng {

class ParticleSystem;

class Engine final : public Context {
 public:
  struct Options {
    std::unique_ptr<Renderer> renderer;        // default: NullRenderer
    std::unique_ptr<AudioBackend> audio;       // default: NullAudio
    std::unique_ptr<Preferences> preferences;  // default: a store in memory
    Screen screen;
    uint64_t seed = 1;
  };
  Engine();
  explicit Engine(Options options);
  ~Engine() override;

  // Per-phase times of Frame; off until enabled (salon --profile, the benchmarks).
  [[nodiscard]] FrameProfile& profile() { return profile_; }
  // Replaces the store and returns the previous one (a test's new process on the same
  // data); nullptr puts a fresh store in memory in its place.
  std::unique_ptr<Preferences> SetPreferences(std::unique_ptr<Preferences> store);

  // Runs one frame of dt seconds.
  // draw false leaves the picture out (the renderer and the render hooks) when nothing
  // reads it: a host that cannot show every frame (the browser on a slow device) steps
  // the game on at its fixed rate and draws only the frames it shows. A frame that asks
  // for a capture, or whose picture a sequence reads (DrawThisFrame), is drawn all the
  // same. A sequence that only waits for the end of the frame is resumed there without a
  // render: a late browser frame that catches up many steps draws once.
  // Returns whether the frame was drawn.
  bool Frame(float dt, bool draw = true);
  // Runs frames until pred() is true or maxFrames have run; returns whether pred held.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames, float dt = 1.0f / 60);
  void RunFrames(int frames, float dt = 1.0f / 60);

  void AddBetweenFramesHook(std::function<void(double now)> hook) override;
  void AddPointerInterceptor(std::function<bool(const Input&)> interceptor) override;
  void AddRenderHook(std::function<void()> hook) override;
  void DrawThisFrame() override { drawAsked_ = true; }

 private:
  void CapturePointer();
  void DispatchPointer();
  bool PointerOver(const Node& node);
  void RenderPhase(float dt, bool draw);

  // Made in this order, so each module outlives those after it; ~Engine destroys the
  // nodes first, while every module still exists.
  Services services_;
  std::unique_ptr<Preferences> preferences_;
  std::unique_ptr<Renderer> renderer_;
  std::unique_ptr<AudioBackend> audio_;
  World world_;
  Input input_;
  Physics physics_;
  Tweens tweens_;
  UiEvents ui_;
  std::vector<std::function<void(double)>> betweenFrames_;
  std::vector<std::function<bool(const Input&)>> interceptors_;
  std::vector<std::function<void()>> renderHooks_;
  bool drawAsked_ = false;  // DrawThisFrame, until this frame's render phase
  Ref<Node> pressedNode_;   // the collider node that received the current press
  FrameProfile profile_;
  Registry<Animator>& animators_ = registry<Animator>();  // advanced every frame
  Registry<ParticleSystem>& particles_ = registry<ParticleSystem>();
};

}  // namespace eng
