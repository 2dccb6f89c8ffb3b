// The SDL side of the video module: the window (or offscreen surface), its GL ES 3
// context and its events, behind VideoBackend.
#include <SDL2/SDL.h>

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "platform/audio/sdl_audio.h"
#include "platform/input/sdl_input.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/gl_renderer.h"
#include "platform/runtime/runner.h"
#include "platform/runtime/video.h"
#include "platform/services/sdl_host.h"

#if defined(__SANITIZE_ADDRESS__)
#include <dlfcn.h>
#endif

namespace eng {
namespace {

// Under the leak checker, Mesa's libraries stay loaded until the process ends so its
// few per-context allocations can be named (see video.cpp's suppressions).
void KeepGlLibrariesForTheLeakChecker() {
#if defined(__SANITIZE_ADDRESS__)
  static const bool kept = [] {
    for (const char* lib : {"libEGL.so.1", "libEGL_mesa.so.0", "libglapi.so.0", "libGLESv2.so.2",
                            "/usr/lib/x86_64-linux-gnu/dri/swrast_dri.so"})
      ::dlopen(lib, RTLD_NOW | RTLD_NODELETE);
    return true;
  }();
  (void)kept;
#endif
}

// A second context in the main one's share group, current on a hidden window of its own
// (a surface is current in one thread at a time) in an SDL thread of its own (SDL keeps
// per-thread state that only its own threads free): the screen capture's worker has
// finished frames read there. Destroy stops the thread and ends the context; after that
// Run does nothing and returns false.
class SdlReadContext final : public GlReadContext {
 public:
  SdlReadContext(SDL_Window* window, SDL_GLContext context) : window_(window), context_(context) {}
  SdlReadContext(const SdlReadContext&) = delete;
  SdlReadContext& operator=(const SdlReadContext&) = delete;
  ~SdlReadContext() override { Destroy(); }

  bool Run(const std::function<void()>& work) override {
    std::unique_lock lock(mutex_);
    if (!thread_ || stop_) return false;
    const uint64_t ticket = ++asked_;
    work_.push_back({ticket, &work});
    wake_.notify_all();
    done_.wait(lock, [&] { return finished_ >= ticket || stop_; });
    return finished_ >= ticket;
  }

  void Destroy() {
    {
      std::lock_guard lock(mutex_);
      stop_ = true;
    }
    wake_.notify_all();
    done_.notify_all();
    if (thread_) SDL_WaitThread(thread_, nullptr);
    thread_ = nullptr;
    if (context_) SDL_GL_DeleteContext(context_);
    if (window_) SDL_DestroyWindow(window_);
    context_ = nullptr;
    window_ = nullptr;
  }

  // Null (and the reason in why) when the driver gives no shared context or thread.
  static std::shared_ptr<SdlReadContext> Open(SDL_Window* main, SDL_GLContext mainContext, std::string& why) {
    SDL_Window* window = SDL_CreateWindow("Salon reader", 0, 0, 1, 1, SDL_WINDOW_OPENGL | SDL_WINDOW_HIDDEN);
    if (!window) {
      why = SDL_GetError();
      return nullptr;
    }
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 1);
    SDL_GLContext context = SDL_GL_CreateContext(window);
    SDL_GL_SetAttribute(SDL_GL_SHARE_WITH_CURRENT_CONTEXT, 0);
    SDL_GL_MakeCurrent(main, mainContext);  // creating it made it current here
    if (!context) {
      why = SDL_GetError();
      SDL_DestroyWindow(window);
      return nullptr;
    }
    auto reader = std::make_shared<SdlReadContext>(window, context);
    reader->thread_ = SDL_CreateThread(&SdlReadContext::Main, "salon-reader", reader.get());
    if (!reader->thread_) {
      why = SDL_GetError();
      return nullptr;  // the destructor ends the context and the window
    }
    return reader;
  }

 private:
  struct Work {
    uint64_t ticket;
    const std::function<void()>* run;
  };

  static int Main(void* self) {
    static_cast<SdlReadContext*>(self)->Loop();
    return 0;
  }
  void Loop() {
    const bool bound = SDL_GL_MakeCurrent(window_, context_) == 0;
    std::unique_lock lock(mutex_);
    for (;;) {
      wake_.wait(lock, [&] { return stop_ || !work_.empty(); });
      if (stop_) break;
      Work w = work_.front();
      work_.pop_front();
      lock.unlock();
      if (bound) (*w.run)();
      lock.lock();
      finished_ = w.ticket;
      done_.notify_all();
    }
    lock.unlock();
    if (bound) SDL_GL_MakeCurrent(window_, nullptr);
  }

  SDL_Window* window_;
  SDL_GLContext context_;
  SDL_Thread* thread_ = nullptr;
  std::mutex mutex_;
  std::condition_variable wake_, done_;
  std::deque<Work> work_;
  uint64_t asked_ = 0, finished_ = 0;
  bool stop_ = false;
};

class SdlVideo final : public VideoBackend {
 public:
  SDL_Window* window = nullptr;
  SDL_GLContext context = nullptr;
  std::shared_ptr<SdlReadContext> reader;  // null: captures are read on the main thread
  bool offscreen_ = false;
  Vec2 screen_{Screen{}.width, Screen{}.height};  // the engine's screen, for the pointer
  bool vsync = false;
  bool quit = false;
  bool sdlStarted = false;
  SdlInput input_;
  uint64_t nextFrame = 0;  // performance-counter time of the next frame, without vsync

  ~SdlVideo() override {
    if (reader) reader->Destroy();  // before SDL goes, whoever still holds it
    if (context) SDL_GL_DeleteContext(context);
    if (window) SDL_DestroyWindow(window);
    if (sdlStarted) SDL_QuitSubSystem(SDL_INIT_VIDEO);
  }

  // Null with the reason in why when SDL, the window or the context cannot be had.
  static std::unique_ptr<SdlVideo> Open(bool offscreen, const RunnerOptions& o, std::string& why) {
    KeepGlLibrariesForTheLeakChecker();
    auto v = std::make_unique<SdlVideo>();
    v->offscreen_ = offscreen;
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

    // Offscreen, the target: the size asked for, else a fixed screen's, else the
    // reference's. A window: the size asked for, else half the reference.
    const Screen reference;
    const bool sized = o.windowWidth > 0 && o.windowHeight > 0;
    const bool fixedScreen = o.width > 0 && o.height > 0;
    int w = sized ? o.windowWidth : fixedScreen ? o.width : reference.width;
    int h = sized ? o.windowHeight : fixedScreen ? o.height : reference.height;
    Uint32 flags = SDL_WINDOW_OPENGL;
    if (!offscreen) {
      w = sized ? o.windowWidth : reference.width / 2;
      h = sized ? o.windowHeight : reference.height / 2;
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
    std::string noReader;
    v->reader = SdlReadContext::Open(v->window, v->context, noReader);
    if (!v->reader) log::Info("Screen captures are read on the main thread (no shared GL context: " + noReader + ")");
    if (!offscreen) v->vsync = SDL_GL_SetSwapInterval(1) == 0;
    v->UpdateGeometry();
    return v;
  }

  std::unique_ptr<Renderer> MakeRenderer() override {
    auto renderer = std::make_unique<GlRenderer>();
    renderer->SetReadContext(reader);
    return renderer;
  }
  std::unique_ptr<AudioBackend> MakeAudio(std::string& why) override { return SdlAudio::Open({}, &why); }
  InputSource& input() override { return input_; }
  void MakeCurrent() override { SDL_GL_MakeCurrent(window, context); }
  [[nodiscard]] bool offscreen() const override { return offscreen_; }
  std::unique_ptr<UrlOpener> MakeUrlOpener() override { return std::make_unique<SdlUrlOpener>(); }
  std::unique_ptr<Clipboard> MakeClipboard() override { return std::make_unique<SdlClipboard>(); }

  void UpdateGeometry() {
    int ww = 0, wh = 0;
    SDL_GetWindowSize(window, &ww, &wh);
    input_.SetGeometry(Vec2(ww, wh), screen_);
  }

  Drawable drawable() override {
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    return {std::max(1, dw), std::max(1, dh)};
  }
  void UseScreen(const Screen& screen) override {
    screen_ = Vec2(screen.width, screen.height);
    UpdateGeometry();
  }

  bool PumpEvents() override {
    SDL_Event e;
    while (SDL_PollEvent(&e)) {
      if (e.type == SDL_QUIT) {
        quit = true;
      } else if (e.type == SDL_WINDOWEVENT) {
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) quit = true;
        if (e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED) UpdateGeometry();
      } else {
        input_.Handle(e);
      }
    }
    return !quit;
  }

  void Present(Renderer& renderer) override {
    if (offscreen_) {
      renderer.EndFrame();
      return;
    }
    int dw = 0, dh = 0;
    SDL_GL_GetDrawableSize(window, &dw, &dh);
    renderer.FinishFrame(dw, dh);
    SDL_GL_SwapWindow(window);
  }

  void Pace(int fps) override {
    if (offscreen_ || vsync) return;
    // No vsync: hold the frame rate with a timer.
    const uint64_t freq = SDL_GetPerformanceFrequency();
    const uint64_t period = freq / static_cast<uint64_t>(std::max(1, fps));
    const uint64_t now = SDL_GetPerformanceCounter();
    if (nextFrame == 0 || now > nextFrame + period * 4) nextFrame = now;
    nextFrame += period;
    if (nextFrame > now) SDL_Delay(static_cast<Uint32>((nextFrame - now) * 1000 / freq));
  }
};

}  // namespace
}  // namespace eng

extern "C" eng::VideoBackend* salon_open_video(bool offscreen, const eng::RunnerOptions* options, std::string* why) {
  return eng::SdlVideo::Open(offscreen, *options, *why).release();
}
