// The browser's video: the page's canvas (#canvas) with a WebGL 2 context (GL ES 3.0)
// made through SDL, SDL's mouse and touch events from the canvas, and sound through
// SDL2_mixer on Web Audio (the browser lets its audio context run from the first touch
// or click on the page; SDL asks emscripten to resume it then). The page shows the
// canvas over the whole dynamic viewport of a phone held upright; its drawing buffer
// is the page's real pixels (the canvas's CSS size times the device's pixel ratio,
// followed every frame), and the safe-area insets the page reads from CSS
// (--salon-safe-top and --salon-safe-bottom, in CSS pixels) go to the game with it. SDL's
// window is kept at the game's screen, so SDL gives pointer positions in the screen's
// units. The browser shows a frame when the main loop's callback returns, so Present
// never waits.
// Does NOT: open more than one canvas, or run offscreen (the page always has one).
#include <SDL2/SDL.h>
#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <utility>

#include "platform/audio/sdl_audio.h"
#include "platform/input/sdl_input.h"
#include "platform/render/gl_renderer.h"
#include "platform/runtime/runner.h"
#include "platform/runtime/video.h"
#include "platform/services/web_host.h"

extern "C" void salon_keep_sdl_helpers();  // web/library_salon.js

namespace eng {
namespace {

constexpr const char* kCanvas = "#canvas";  // SDL's default canvas

// The canvas's drawing buffer at the size the page shows it in device pixels; its size
// in pixels. Setting the size clears the buffer, so it is set only when it changes.
std::pair<int, int> FitCanvasToPage() {
  int w = 0, h = 0;
  emscripten_get_canvas_element_size(kCanvas, &w, &h);
  double cssW = 0, cssH = 0;
  if (emscripten_get_element_css_size(kCanvas, &cssW, &cssH) != EMSCRIPTEN_RESULT_SUCCESS || cssW < 1 || cssH < 1)
    return {w, h};
  const double ratio = emscripten_get_device_pixel_ratio();
  const int fitW = std::max(1, static_cast<int>(std::lround(cssW * ratio)));
  const int fitH = std::max(1, static_cast<int>(std::lround(cssH * ratio)));
  if (fitW != w || fitH != h) emscripten_set_canvas_element_size(kCanvas, fitW, fitH);
  return {fitW, fitH};
}

// The page's safe-area inset in CSS pixels, from a custom property its style sets.
double SafeInset(const char* property) {
  return EM_ASM_DOUBLE(
      {
        const v = getComputedStyle(document.documentElement).getPropertyValue(UTF8ToString($0));
        const px = parseFloat(v);
        return isFinite(px) && px > 0 ? px : 0;
      },
      property);
}

class WebVideo final : public VideoBackend {
 public:
  ~WebVideo() override {
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    if (started_) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  static std::unique_ptr<WebVideo> Open(const RunnerOptions& o, std::string& why) {
    salon_keep_sdl_helpers();
    auto v = std::make_unique<WebVideo>();
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
      why = std::string("SDL video does not start: ") + SDL_GetError();
      return nullptr;
    }
    v->started_ = true;
    SDL_GL_ResetAttributes();
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_PROFILE_MASK, SDL_GL_CONTEXT_PROFILE_ES);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MAJOR_VERSION, 3);
    SDL_GL_SetAttribute(SDL_GL_CONTEXT_MINOR_VERSION, 0);
    SDL_GL_SetAttribute(SDL_GL_DOUBLEBUFFER, 1);
    const Screen reference;
    const int w = o.width > 0 ? o.width : reference.width, h = o.height > 0 ? o.height : reference.height;
    v->screen_ = Vec2(w, h);
    v->window_ = SDL_CreateWindow("Salon", SDL_WINDOWPOS_UNDEFINED, SDL_WINDOWPOS_UNDEFINED, w, h, SDL_WINDOW_OPENGL);
    if (!v->window_) {
      why = std::string("no canvas: ") + SDL_GetError();
      return nullptr;
    }
    v->context_ = SDL_GL_CreateContext(v->window_);
    if (!v->context_) {
      why = std::string("no WebGL 2 context: ") + SDL_GetError();
      return nullptr;
    }
    SDL_GL_MakeCurrent(v->window_, v->context_);
    v->input_.SetGeometry(v->screen_, v->screen_);
    return v;
  }

  std::unique_ptr<Renderer> MakeRenderer() override { return std::make_unique<GlRenderer>(); }
  std::unique_ptr<AudioBackend> MakeAudio(std::string& why) override { return SdlAudio::Open({}, &why); }
  InputSource& input() override { return input_; }
  void MakeCurrent() override { SDL_GL_MakeCurrent(window_, context_); }
  [[nodiscard]] bool offscreen() const override { return false; }
  std::unique_ptr<UrlOpener> MakeUrlOpener() override { return std::make_unique<WebUrlOpener>(); }
  std::unique_ptr<Clipboard> MakeClipboard() override { return std::make_unique<WebClipboard>(); }

  // A page never closes the game; it just goes away.
  bool PumpEvents() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) input_.Handle(e);
    return true;
  }

  Drawable drawable() override {
    const auto [w, h] = FitCanvasToPage();
    if (w != fitted_.width || h != fitted_.height) {
      // The insets change with the page's shape only; reading style is not free.
      const double ratio = emscripten_get_device_pixel_ratio();
      fitted_ = {w, h, static_cast<int>(std::lround(SafeInset("--salon-safe-top") * ratio)),
                 static_cast<int>(std::lround(SafeInset("--salon-safe-bottom") * ratio))};
    }
    return fitted_;
  }

  // SDL's window keeps the screen's size, so its pointer positions are in the screen's
  // units; resizing it resizes the drawing buffer, which the next frame fits again.
  void UseScreen(const Screen& screen) override {
    screen_ = Vec2(screen.width, screen.height);
    SDL_SetWindowSize(window_, screen.width, screen.height);
    input_.SetGeometry(screen_, screen_);
  }

  // The drawing buffer under SDL's window is the page's.
  void Present(Renderer& renderer) override {
    const auto [w, h] = FitCanvasToPage();
    renderer.FinishFrame(w, h);
  }

 private:
  SDL_Window* window_ = nullptr;
  SDL_GLContext context_ = nullptr;
  bool started_ = false;
  Vec2 screen_{1, 1};
  Drawable fitted_;  // the last drawable, with its insets
  SdlInput input_;
};

}  // namespace

std::unique_ptr<VideoBackend> OpenVideo(bool /*offscreen*/, const RunnerOptions& options, std::string& why) {
  return WebVideo::Open(options, why);
}

}  // namespace eng
