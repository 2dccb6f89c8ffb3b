// Video: a window or an offscreen GL ES 3 surface, with the renderer, pointer input and
// sound that go with it. It lives in a module of its own (libsalon_video.so), loaded
// only when video is asked for, so a headless run never maps SDL, Mesa or the mixer's
// dozens of libraries.
// Does NOT: run frames (the Runner does), or know any game.
#pragma once

#include <memory>
#include <string>

#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/render/renderer.h"

namespace eng {

struct RunnerOptions;

class Clipboard;
class UrlOpener;

// What shows the frame: its size in pixels, and the bands at its top and bottom edges
// that the platform covers (a notch, a home bar; the browser's safe-area insets), in
// the same pixels.
struct Drawable {
  int width = 0;
  int height = 0;
  int safeTop = 0;
  int safeBottom = 0;
};

class VideoBackend {
 public:
  virtual ~VideoBackend() = default;
  // The window's drawable, the canvas's device pixels or the offscreen target, now (a
  // window the player resized, a phone turned).
  virtual Drawable drawable() = 0;
  // The screen the game lays out at, which the pointer is mapped into.
  virtual void UseScreen(const Screen& screen) = 0;
  // The GL renderer for this surface; throws when its shaders cannot be made.
  virtual std::unique_ptr<Renderer> MakeRenderer() = 0;
  // Sound for a window; null, with the reason in why, when no device opens.
  virtual std::unique_ptr<AudioBackend> MakeAudio(std::string& why) = 0;
  // The window's pointer, mapped to the screen's units from the bottom left.
  virtual InputSource& input() = 0;
  // Makes the GL context current on this thread (before frames, and before GL objects
  // are freed).
  virtual void MakeCurrent() = 0;
  // Takes the window's events; false once the window has been closed.
  virtual bool PumpEvents() = 0;
  // Shows the frame the renderer drew (a display's vsync may hold it); offscreen it
  // only ends the frame (Renderer::EndFrame).
  virtual void Present(Renderer& renderer) = 0;
  // Waits out the rest of the frame's period at fps when nothing else paces a window
  // (no vsync); offscreen and the browser never wait.
  virtual void Pace(int fps) {}
  [[nodiscard]] virtual bool offscreen() const = 0;
  // The host's URL opener and clipboard through SDL (a window's; offscreen, the runner
  // keeps the headless ones).
  virtual std::unique_ptr<UrlOpener> MakeUrlOpener() = 0;
  virtual std::unique_ptr<Clipboard> MakeClipboard() = 0;
};

// Loads the video module and opens a window (or an offscreen surface). Null, with the
// reason in why, when the module, SDL, the window or the context cannot be had.
std::unique_ptr<VideoBackend> OpenVideo(bool offscreen, const RunnerOptions& options, std::string& why);

}  // namespace eng

// The module's entry point, looked up by name.
extern "C" eng::VideoBackend* salon_open_video(bool offscreen, const eng::RunnerOptions* options, std::string* why);
