#include "platform/runtime/runner.h"

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/log/log.h"
#include "platform/runtime/video.h"
#include "platform/services/services.h"
#include "platform/services/share_panel.h"
#include "platform/storage/preferences.h"

namespace eng {
namespace {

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

// Settings the file refused (a full disk, a lock) are tried again while the game goes on.
void SaveWaitingSettings(Preferences& store) {
  if (store.hasPending()) store.SavePending();
}

}  // namespace

Runner::Runner(RunnerOptions options) : options_(options) {
  if (options_.fps <= 0) options_.fps = 60;
  if (options_.width <= 0) options_.width = Screen{}.width;
  if (options_.height <= 0) options_.height = Screen{}.height;
}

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
  eo.screen = {options_.width, options_.height};
  eo.preferences = std::move(preferences);
  if (want != VideoMode::None) {
    std::string why;
    if (auto video = OpenVideo(want == VideoMode::Offscreen, options_, why)) {
      try {
        eo.renderer = video->MakeRenderer();
        video_ = std::move(video);
        mode_ = want;
      } catch (const std::exception& e) {
        why = e.what();
      }
    }
    if (mode_ == VideoMode::None) log::Error(std::string("Video (") + ModeName(want) + ") is not available, running headless: " + why);
  }
  if (mode_ == VideoMode::Window) {
    std::string why;
    if (auto audio = video_->MakeAudio(why)) {
      eo.audio = std::move(audio);
    } else {
      log::Info("Sound is off: " + why);
    }
  } else if (mode_ == VideoMode::Offscreen) {
    log::Info("Sound is off with offscreen video");
  }
  engine_ = std::make_unique<Engine>(std::move(eo));
  if (mode_ == VideoMode::Window) {
    Services& s = engine_->services();
    s.urls = video_->MakeUrlOpener();
    s.clipboard = video_->MakeClipboard();
    s.share = std::make_unique<DesktopShareSheet>(true);  // the game's own share panel
    SharePanel::Install(*engine_);
  }
  if (video_) engine_->input().SetSource(override_ ? override_ : &video_->input());
  return mode_;
}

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

bool Runner::Step(const std::function<bool()>& afterFrame, bool draw) {
  if (options_.frames && frames_ >= *options_.frames) return false;
  if (video_ && !video_->PumpEvents()) return false;
  const bool drawn = engine_->Frame(dt(), draw);
  // Offscreen, a frame drawn for its picture is still ended, or its work piles up.
  if (video_ && drawn && (draw || video_->offscreen())) video_->Present(engine_->renderer(), options_.fps);
  ++frames_;
  if (frames_ % options_.fps == 0) SaveWaitingSettings(engine_->preferences());  // about once a second of game time
  return !afterFrame || afterFrame();
}

void Runner::End() { SaveWaitingSettings(engine_->preferences()); }

Image Runner::Screenshot() {
  if (!engine_) return Image(options_.width, options_.height);
  return engine_->renderer().ReadScreen();
}

}  // namespace eng
