/*
 * Opens video and sound, builds the engine on them and steps it until a frame limit, the video's
 * events or the callback ends the run. Begin, then Step until it returns false, then End is the
 * order to keep, and Run does just that. Each step fits the screen to the drawable, runs one
 * engine frame, and presents and paces it when it is to be shown. In a window without a given
 * render scale, the time of shown frames also steers the scale.
 */
#include "platform/runtime/runner.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/core/screen_fit.h"
#include "platform/log/log.h"
#include "platform/runtime/video.h"
#include "platform/services/services.h"
#include "platform/services/share_panel.h"
#include "platform/storage/preferences.h"

namespace eng {
namespace {

// A variable that is set but blank counts as no display.
bool HasDisplay() {
  for (const char* var : {"DISPLAY", "WAYLAND_DISPLAY"}) {
    const char* v = std::getenv(var);
    if (v && *v) return true;
  }
  return false;
}

const char* ModeName(VideoMode m) {
  switch (m) {
    case VideoMode::Window: return "window";
    case VideoMode::Offscreen: return "offscreen";
    case VideoMode::None: return "none";
    case VideoMode::Auto: return "auto";
  }
  return "?";
}

// Settings the file refused (a full disk, a lock) are tried again while the game goes
// on, never waiting on a lock: a frame must not stall on the store.
void SaveWaitingSettings(Preferences& store) {
  if (store.hasPending()) store.SavePending();
}

// The run's last chance to save: a lock another program holds is waited for this long.
constexpr std::chrono::milliseconds kLastSaveWait{2000};

}  // namespace

Runner::Runner(RunnerOptions options)
    : options_(options), scale_(RenderScaleController::Settings{.budgetSeconds = 1.0 / std::max(1, options.fps)}) {
  if (options_.fps <= 0) options_.fps = 60;
  // One bad side drops both, so later code can test the width alone to know whether a fixed size
  // was asked for.
  if (options_.width <= 0 || options_.height <= 0) options_.width = options_.height = 0;
  if (options_.renderScale) scale_.Fix(*options_.renderScale);
}

Drawable Runner::drawable() {
  if (video_) return video_->drawable();
  const Screen reference;
  return {options_.windowWidth > 0 ? options_.windowWidth : reference.width,
          options_.windowHeight > 0 ? options_.windowHeight : reference.height};
}

void Runner::FollowDrawable() {
  const Drawable d = drawable();
  Screen screen = options_.width > 0 ? Screen{options_.width, options_.height} : ScreenForDrawable(d.width, d.height);
  // The covered bands in the screen's units, as the fit shows it.
  const ScreenFit fit = ScreenFit::Of(screen, Vec2(d.width, d.height));
  // Rounded up so the band still covers all its pixels: 50 pixels at a fit scale of 1.5 are 33.3
  // units, kept as 34.
  screen.safeTop = static_cast<int>(std::ceil(static_cast<float>(d.safeTop) / fit.scale));
  screen.safeBottom = static_cast<int>(std::ceil(static_cast<float>(d.safeBottom) / fit.scale));
  if (!(screen == engine_->screen())) {
    engine_->screen() = screen;
    if (video_) video_->UseScreen(screen);
  }
  engine_->renderer().SetDrawableSize(std::max(1, d.width), std::max(1, d.height));
}

// The engine owns the renderer, so it has to go while the video and its context still exist.
Runner::~Runner() {
  if (video_) video_->MakeCurrent();  // the renderer frees its GL objects
  engine_.reset();
  video_.reset();
}

VideoMode Runner::Open(std::unique_ptr<Preferences> preferences) {
  mode_ = VideoMode::None;
  VideoMode want = options_.video;
  if (want == VideoMode::Auto) want = HasDisplay() ? VideoMode::Window : VideoMode::Offscreen;

  Engine::Options eo;
  eo.seed = options_.seed;
  eo.preferences = std::move(preferences);
  if (want != VideoMode::None) {
    std::string why;
    if (auto video = OpenVideo(want == VideoMode::Offscreen, options_, why)) {
      try {
        // If this throws, video_ and mode_ stay unset, the local video is freed at the end of the
        // block, and the engine falls back to its NullRenderer.
        eo.renderer = video->MakeRenderer();
        video_ = std::move(video);
        mode_ = want;
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
    if (mode_ == VideoMode::None)
      log::Error(std::string("Video (") + ModeName(want) + ") is not available, running headless: " + why);
  }
  if (mode_ == VideoMode::Window) {
    std::string why;
    // On failure eo.audio stays null, and the engine puts its NullAudio there.
    if (auto audio = video_->MakeAudio(why)) {
      eo.audio = std::move(audio);
    } else {
      log::Info("Sound is off: " + why);
    }
  } else if (mode_ == VideoMode::Offscreen) {
    log::Info("Sound is off with offscreen video");
  }
  engine_ = std::make_unique<Engine>(std::move(eo));
  FollowDrawable();
  // FollowDrawable tells the video of a screen only when it differs from the engine's, so a first
  // screen equal to the default has to be passed on here.
  if (video_) video_->UseScreen(engine_->screen());
  engine_->renderer().SetRenderScale(scale_.scale());
  followFrameTime_ = mode_ == VideoMode::Window && !options_.renderScale;
  if (mode_ == VideoMode::Window) {
    Services& s = engine_->services();
    s.urls = video_->MakeUrlOpener();
    s.clipboard = video_->MakeClipboard();
    s.share = std::make_unique<DesktopShareSheet>(true);  // the game's own share panel
    SharePanel::Install(*engine_);
  }
  // Without video an override is not set here; Begin does that.
  if (video_) engine_->input().SetSource(override_ ? override_ : &video_->input());
  return mode_;
}

// Before Open the pointer is only stored, and Open or Begin hands it on. Null goes back to the
// video's input, or to no source when there is no video.
void Runner::SetInputOverride(InputSource* source) {
  override_ = source;
  if (engine_) engine_->input().SetSource(source ? source : video_ ? &video_->input() : nullptr);
}

int64_t Runner::Run(const std::function<bool()>& afterFrame) {
  Begin();
  while (Step(afterFrame)) {
  }
  End();
  return frames_;
}

void Runner::Begin() {
  if (!engine_) Open();
  if (override_) {
    engine_->input().SetSource(override_);
  } else if (video_) {
    engine_->input().SetSource(&video_->input());
  }
  if (video_) video_->MakeCurrent();
}

// False ends the run. The frame limit is tested before any work, so a limit of 0 runs no frame,
// while a false from afterFrame comes after its frame was run and counted.
bool Runner::Step(const std::function<bool()>& afterFrame, bool draw) {
  if (options_.frames && frames_ >= *options_.frames) return false;
  if (video_ && !video_->PumpEvents()) return false;
  FollowDrawable();
  const auto start = std::chrono::steady_clock::now();
  // Frame can draw although draw is false, for a capture or DrawThisFrame. In a window such a
  // frame is neither presented, measured nor paced.
  const bool drawn = engine_->Frame(dt(), draw);
  // Offscreen, a frame drawn for its picture is still ended, or its work piles up.
  const bool shown = video_ && drawn && (draw || video_->offscreen());
  if (shown) video_->Present(engine_->renderer());
  // Measured before Pace, whose wait would otherwise count as work and push the scale down.
  if (followFrameTime_ && shown) {
    const std::chrono::duration<double> took = std::chrono::steady_clock::now() - start;
    engine_->renderer().SetRenderScale(scale_.Measure(took.count()));
  }
  if (shown) video_->Pace(options_.fps);
  ++frames_;
  if (frames_ % options_.fps == 0) SaveWaitingSettings(engine_->preferences());  // about once a second of game time
  return !afterFrame || afterFrame();
}

// Uses the engine without a test, so Begin or Open must have run.
void Runner::End() {
  Preferences& store = engine_->preferences();
  if (store.hasPending()) store.SavePending(kLastSaveWait);
}

// Before Open there is no renderer to read, so the result is a new image of the fixed size, or of
// the default screen's.
Image Runner::Screenshot() {
  if (!engine_) {
    const Screen screen = options_.width > 0 ? Screen{options_.width, options_.height} : Screen{};
    return Image(screen.width, screen.height);
  }
  return engine_->renderer().ReadScreen();
}

}  // namespace eng
