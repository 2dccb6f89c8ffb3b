// Runner: drives an Engine frame after frame.
//
// Headless (video None): fixed dt (1/fps), never sleeps, runs as fast as the machine
// allows. With a window or offscreen context (SDL, GL ES 3), frames use the same fixed
// dt so every run replays exactly; a window also paces itself to the display (vsync,
// or a timer at fps when vsync is not there). Auto picks a window when DISPLAY or
// WAYLAND_DISPLAY is set, else offscreen. Before each frame the screen follows the
// drawable's shape (screen_fit.h: 1080 wide, as tall as the shape makes it) and the
// renderer is told the drawable's size; a window's mouse and touch events are mapped
// into the screen unless an override source is set. With a window the scene's render
// scale follows the measured frame time (RenderScaleController) unless it is fixed.
// Sound (SDL2_mixer) plays with a window only, and only when a device opens;
// otherwise NullAudio keeps time silently.
// One runner with video at a time.
// The caller decides when to stop (a frame budget, or its own predicate). Settings
// the store could not write yet are tried again once a second of game time, never
// waiting on a lock, and when the run ends, waiting for a lock up to two seconds
// (Preferences::SavePending); what still waits then is the caller's to report.
// Does NOT: parse the command line, or know any game.
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "platform/runtime/engine.h"
#include "platform/runtime/render_scale.h"
#include "platform/runtime/video.h"

namespace eng {

enum class VideoMode { Auto, Window, Offscreen, None };

struct RunnerOptions {
  VideoMode video = VideoMode::None;
  int fps = 60;
  uint64_t seed = 1;
  std::optional<int64_t> frames;  // stop after this many frames
  // A screen of fixed size in pixels that does not follow the drawable (small GL
  // tests); 0: the screen follows the drawable's shape.
  int width = 0;
  int height = 0;
  // The window's size in points (0: 540 x 960, made smaller to fit the display when it
  // does not); offscreen, the target's in pixels, and headless the shape the screen
  // takes (0: 1080 x 1920).
  int windowWidth = 0;
  int windowHeight = 0;
  // Fixes the scene's render scale (tests, benchmarks); unset, a window follows its
  // frame time and the rest draw at 1.
  std::optional<float> renderScale;
};

class Runner {
 public:
  explicit Runner(RunnerOptions options);
  ~Runner();
  Runner(const Runner&) = delete;
  Runner& operator=(const Runner&) = delete;

  // Creates the video context (falling back to None with an error line if it can't)
  // and the engine, with this preferences store (null: one in memory). Returns the mode
  // actually used.
  VideoMode Open(std::unique_ptr<Preferences> preferences = nullptr);
  [[nodiscard]] Engine& engine() { return *engine_; }
  [[nodiscard]] VideoMode mode() const { return mode_; }
  [[nodiscard]] float dt() const { return 1.0f / static_cast<float>(options_.fps); }
  [[nodiscard]] int64_t framesRun() const { return frames_; }

  // Uses this input source instead of the window's (the autoplay, scripted tests).
  void SetInputOverride(InputSource* source);
  // Runs frames until the frame budget is spent, the window is closed, or
  // afterFrame returns false. Returns the number of frames run.
  int64_t Run(const std::function<bool()>& afterFrame);
  // The same run a frame at a time, for a host whose loop calls back once a frame (the
  // browser's): Begin once, Step until it returns false, End once. A step with draw
  // false runs the frame without drawing or showing it unless its picture is read
  // (Engine::Frame): a host draws only the frames it shows, an offscreen run only the
  // frames whose picture it saves.
  void Begin();
  bool Step(const std::function<bool()>& afterFrame, bool draw = true);
  void End();
  // The last frame on screen (blank pixels of screen size without video).
  [[nodiscard]] Image Screenshot();
  // The scene's render scale the frame time has settled on (or the fixed one).
  [[nodiscard]] float renderScale() const { return scale_.scale(); }

 private:
  // The screen and the renderer's drawable follow what shows the frame.
  void FollowDrawable();
  [[nodiscard]] Drawable drawable();

  RunnerOptions options_;
  VideoMode mode_ = VideoMode::None;
  std::unique_ptr<VideoBackend> video_;
  std::unique_ptr<Engine> engine_;
  InputSource* override_ = nullptr;
  int64_t frames_ = 0;
  RenderScaleController scale_;
  bool followFrameTime_ = false;  // a window without a fixed render scale
};

}  // namespace eng
