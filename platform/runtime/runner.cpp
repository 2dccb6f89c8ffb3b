#include "platform/runtime/runner.h"

#include <SDL2/SDL.h>

#include <algorithm>
#include <cstdlib>
#include <stdexcept>
#include <string_view>

#include "platform/audio/sdl_audio.h"
#include "platform/input/sdl_input.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"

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

}  // namespace

// The SDL side: the window (or offscreen surface), its GL ES 3 context and its events.
struct Runner::Video {
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  bool offscreen = false;
  bool vsync = false;
  bool quit = false;
  bool sdlStarted = false;
  SdlInput input;
  uint64_t nextFrame = 0;  // performance-counter time of the next frame, without vsync

  ~Video() {
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Null with the reason in why when SDL, the window or the context cannot be had.
  static std::unique_ptr<Video> Open(bool offscreen, const RunnerOptions& o, std::string& why) {
    auto v = std::make_unique<Video>();
    v->offscreen = offscreen;
    if (offscreen) SDL_SetHintWithPriority(SDL_HINT_VIDEODRIVER, "offscreen", SDL_HINT_OVERRIDE);
    const int init = SDL_InitSubSystem(SDL_INIT_VIDEO);
    if (offscreen) SDL_ResetHint(SDL_HINT_VIDEODRIVER);
    if (init != 0) {
      why = std::string("SDL video does not start: ") + SDL_GetError();
      return nullptr;
    }
    v->sdlStarted = true;
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!offscreen && driver && (std::string_view(driver) == "offscreen" || std::string_view(driver) == "dummy")) {
      // SDL found no display and fell back to a driver nobody can see.
      why = std::string("no display (SDL picked the ") + driver + " video driver)";
      return nullptr;
    }

    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    SDL_GL_SetAttribute(SDL_GL_RED_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_GREEN_SIZE, 8);
    SDL_GL_SetAttribute(SDL_GL_BLUE_SIZE, 8);

    int w = o.width, h = o.height;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!offscreen) {
      w = o.windowWidth > 0 ? o.windowWidth : std::max(1, o.width / 2);
      h = o.windowHeight > 0 ? o.windowHeight : std::max(1, o.height / 2);
      SDL_Rect usable;
      if (SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.h > 0 && h > usable.h) {
        w = std::max(1, w * usable.h / h);  // keep the shape, fit the desktop
        h = usable.h;
      }
      flags |= SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    }
    v->window = SDL_CreateWindow("Salon", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!v->window) {
      why = std::string("no window: ") + SDL_GetError();
      return nullptr;
    }
    v->context = SDL_GL_CreateContext(v->window);
    if (!v->context) {
      why = std::string("no GL ES 3 context: ") + SDL_GetError();
      return nullptr;
    }
    SDL_GL_MakeCurrent(v->window, v->context);
    if (!offscreen) v->vsync = SDL_GL_SetSwapInterval(1) == 0;
    v->UpdateGeometry();
    return v;
  }

  void UpdateGeometry() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    input.SetGeometry(Vec2(ww, wh), Vec2(Screen::width, Screen::height));
  }

  void PumpEvents() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) {
        quit = true;
      } else if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateGeometry();
      } else {
        input.Handle(e);
      }
    }
  }

  void Present(Renderer& renderer, int fps) {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    renderer.FinishFrame(dw, dh);
    SDL_GL_SwapWindow(window);
    if (vsync) return;
    // No vsync: hold the frame rate with a timer.
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t period = freq / static_cast<uint64_t>(std::max(1, fps));
    const uint64_t now = SDL_GetPerformanceCounter();
    if (nextFrame == 0 || now > nextFrame + period * 4) nextFrame = now;
    nextFrame += period;
    if (nextFrame > now) SDL_Delay(static_cast<Uint32>((nextFrame - now) * 1000 / freq));
  }
};

Runner::Runner(RunnerOptions options) : options_(options) {
  if (options_.fps <= 0) options_.fps = 60;
  if (options_.width <= 0) options_.width = 720;
  if (options_.height <= 0) options_.height = 1280;
}

Runner::~Runner() {
  if (video_) SDL_GL_MakeCurrent(video_->window, video_->context);  // the renderer frees its GL objects
  engine_.reset();
  video_.reset();
}

VideoMode Runner::Open() {
  Screen::width = options_.width;
  Screen::height = options_.height;
  mode_ = VideoMode::None;
  VideoMode want = options_.video;
  if (want == VideoMode::Auto) want = HasDisplay() ? VideoMode::Window : VideoMode::Offscreen;

  Engine::Options eo;
  eo.seed = options_.seed;
  if (want != VideoMode::None) {
    std::string why;
    if (auto video = Video::Open(want == VideoMode::Offscreen, options_, why)) {
      try {
        eo.renderer = std::make_unique<GlRenderer>();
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
    if (auto audio = SdlAudio::Open({}, &why)) {
      eo.audio = std::move(audio);
    } else {
      log::Info("Sound is off: " + why);
    }
  } else if (mode_ == VideoMode::Offscreen) {
    log::Info("Sound is off with offscreen video");
  }
  engine_ = std::make_unique<Engine>(std::move(eo));
  if (video_) engine_->input().SetSource(override_ ? override_ : &video_->input);
  return mode_;
}

void Runner::SetInputOverride(InputSource* source) {
  override_ = source;
  if (engine_) engine_->input().SetSource(source ? source : video_ ? &video_->input : nullptr);
}

int64_t Runner::Run(const std::function<bool()>& afterFrame) {
  if (!engine_) Open();
  if (override_) {
    engine_->input().SetSource(override_);
  } else if (video_) {
    engine_->input().SetSource(&video_->input);
  }
  if (video_) SDL_GL_MakeCurrent(video_->window, video_->context);
  const float step = dt();
  while (!options_.frames || frames_ < *options_.frames) {
    if (video_) {
      video_->PumpEvents();
      if (video_->quit) break;
    }
    engine_->Frame(step);
    if (video_ && !video_->offscreen) video_->Present(engine_->renderer(), options_.fps);
    ++frames_;
    if (afterFrame && !afterFrame()) break;
  }
  return frames_;
}

Image Runner::Screenshot() {
  if (!engine_) return Image(Screen::width, Screen::height);
  return engine_->renderer().ReadScreen();
}

}  // namespace eng
