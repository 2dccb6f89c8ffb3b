// Context: the modules of one engine, as the scene reaches them.
//
// Every node knows its world and every world its context, so code in the scene reaches
// a module through the component it runs in: ctx().input(), ctx().tweens(),
// ctx().world().deltaTime(), Camera::Main(ctx()). Code outside the scene (the runner,
// tests, the autoplay) holds the Engine, which is a Context. There is no process-wide
// "current" module: two engines in one process share nothing but the object-id table,
// whose ids never repeat.
//
// Absent: never. The Engine owns every module and makes each one before its world can
// hold a node, with a stand-in that does nothing for what it was not given (NullRenderer,
// NullAudio, preferences in memory, services with no ad network); a World exists only
// inside an Engine. So every accessor returns a reference, and no caller checks.
// Does NOT: own the modules (platform/runtime's Engine does), or include their headers:
// include the module's own header to use what an accessor returns.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "platform/core/registry.h"

namespace eng {

class World;
class Scheduler;
class Input;
class Physics;
class Tweens;
class Renderer;
class AudioBackend;
class Preferences;
class Services;

// The screen in the game's reference units, which the runner sets before the first
// frame and the video backend keeps to the drawable's shape: always 1080 wide, and
// 1080 x the drawable's height / width tall, never below 1920 (screen_fit.h). The game's
// pixel rules (UI layout, drag scales, hint offsets, swipe thresholds) are in these
// units; the renderer maps them to the drawable's pixels and the input maps the
// pointer back. safeTop and safeBottom are the bands at the top and bottom edges that
// the platform covers (a notch, a home bar), in the same units: panels anchored to an
// edge keep clear of them.
struct Screen {
  int width = 1080;
  int height = 1920;
  int safeTop = 0;
  int safeBottom = 0;
  friend bool operator==(const Screen&, const Screen&) = default;
};

namespace internal {
uint32_t NextRegistrySlot();
template <class T>
uint32_t RegistrySlot() {
  static const uint32_t slot = NextRegistrySlot();
  return slot;
}
}  // namespace internal

class Context {
 public:
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  [[nodiscard]] World& world() const noexcept { return *modules_.world; }
  [[nodiscard]] Scheduler& scheduler() const noexcept { return *modules_.scheduler; }
  [[nodiscard]] Input& input() const noexcept { return *modules_.input; }
  [[nodiscard]] Physics& physics() const noexcept { return *modules_.physics; }
  [[nodiscard]] Tweens& tweens() const noexcept { return *modules_.tweens; }
  [[nodiscard]] Renderer& renderer() const noexcept { return *modules_.renderer; }
  [[nodiscard]] AudioBackend& audio() const noexcept { return *modules_.audio; }
  [[nodiscard]] Preferences& preferences() const noexcept { return *modules_.preferences; }
  [[nodiscard]] Services& services() const noexcept { return *modules_.services; }
  [[nodiscard]] Screen& screen() noexcept { return screen_; }
  [[nodiscard]] const Screen& screen() const noexcept { return screen_; }

  // This engine's live components of type T (cameras, animators, particles).
  template <class T>
  [[nodiscard]] Registry<T>& registry() const {
    const uint32_t slot = internal::RegistrySlot<T>();
    if (slot < registries_.size() && registries_[slot]) [[likely]]
      return static_cast<Registry<T>&>(*registries_[slot]);
    return MakeRegistry<T>(slot);
  }

  // Frame hooks for what lives beside the game (the ad network).
  // Work delivered between frames (before the input snapshot), e.g. SDK callbacks.
  virtual void AddBetweenFramesHook(std::function<void(double now)> hook) = 0;
  // Gets the pointer first each frame; returning true hides it from every game reader
  // (a full-screen ad in front of the game).
  virtual void AddPointerInterceptor(std::function<bool(const Input&)> interceptor) = 0;
  // Called in the render phase after the scene and UI (overlays).
  virtual void AddRenderHook(std::function<void()> hook) = 0;
  // This frame's picture is read at its end (a sequence that reads the screen after
  // EndOfFrame): it is drawn even where the host would leave it out. Asked before the
  // render phase; for this frame only.
  virtual void DrawThisFrame() = 0;

 protected:
  Context() = default;
  virtual ~Context();

  // The modules the Engine owns, set once in its constructor.
  struct Modules {
    World* world = nullptr;
    Scheduler* scheduler = nullptr;
    Input* input = nullptr;
    Physics* physics = nullptr;
    Tweens* tweens = nullptr;
    Renderer* renderer = nullptr;
    AudioBackend* audio = nullptr;
    Preferences* preferences = nullptr;
    Services* services = nullptr;
  };
  Modules modules_;

 private:
  template <class T>
  [[gnu::noinline]] Registry<T>& MakeRegistry(uint32_t slot) const {
    if (slot >= registries_.size()) registries_.resize(slot + 1);
    registries_[slot] = std::make_unique<Registry<T>>();
    return static_cast<Registry<T>&>(*registries_[slot]);
  }

  Screen screen_;
  mutable std::vector<std::unique_ptr<internal::RegistryBase>> registries_;  // by type, made on first use
};

}  // namespace eng
