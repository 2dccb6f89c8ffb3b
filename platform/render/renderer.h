// The renderer: draws the scene's cameras and the UI each frame, and renders a
// camera into a texture on request. Backends: NullRenderer (headless, --video none:
// targets are cleared to blank pixels of the right size) and the GL ES 3 backend.
// Does NOT: own the screen's size (the engine's Context does), or advance anything.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string_view>

#include "platform/assets/image.h"
#include "platform/core/context.h"
#include "platform/core/math.h"

namespace eng {

class Camera;
class World;

// A screen whose every pixel is one colour, known without reading it (the null
// renderer's blank screen): a capture encodes it without making its pixels.
struct OneColourScreen {
  int width = 0;
  int height = 0;
  std::array<uint8_t, 4> rgba{};
};

// A read of the screen that completes later: the GL backend fences the frame's own
// target and draws the next frames elsewhere, so the frame that asks does not wait for
// the GPU to finish drawing. Destroy it (taken or not) while its renderer's context lives.
class ScreenRead {
 public:
  virtual ~ScreenRead() = default;
  // True once Take will not wait.
  [[nodiscard]] virtual bool Ready() = 0;
  // The screen as it was drawn when the read started; waits if not Ready. Once only.
  // Empty when the pixels could not be read.
  virtual Image Take() = 0;
  // True when Take may run on another thread (it brings its own context); the read is
  // still destroyed on the thread that made it.
  [[nodiscard]] virtual bool TakesOffMainThread() const { return false; }
  // Set when the read knows the screen is of one colour: Take would give exactly that.
  [[nodiscard]] virtual std::optional<OneColourScreen> OneColour() const { return std::nullopt; }
};

// What the last frame cost the GPU: draw calls (every pass: shadows, scene, UI) and
// scene triangles.
struct RenderStats {
  int drawCalls = 0;
  int64_t triangles = 0;
};

// One engine's renderer (Context::renderer()).
class Renderer {
 public:
  Renderer() = default;
  virtual ~Renderer() = default;
  Renderer(const Renderer&) = delete;
  Renderer& operator=(const Renderer&) = delete;

  // Draws one frame: the main camera to the screen, then the UI and overlays.
  virtual void RenderFrame(World& world) = 0;
  // Draws one camera now into its target texture (or the screen).
  virtual void RenderCamera(Camera& camera) = 0;
  // Reads pixels of the active render target (a texture, or the screen when none).
  virtual Image ReadPixels(int x, int y, int width, int height) = 0;
  // Reads the last presented screen frame.
  virtual Image ReadScreen() = 0;
  // Starts reading the screen as drawn so far; by default a read done at once.
  virtual std::unique_ptr<ScreenRead> ReadScreenLater();
  // The engine calls it after the frame's scene and UI, before the overlays (render
  // hooks), when a capture may read this frame: the picture so far is kept as the game's
  // view, which ReadGameViewLater reads (a shared picture shows no ad over the game).
  virtual void KeepGameView() {}
  // Starts reading this frame's game view as kept; the screen when none was kept.
  virtual std::unique_ptr<ScreenRead> ReadGameViewLater() { return ReadScreenLater(); }
  // Shows the frame drawn since RenderFrame (scene, UI, overlays) in a window of this
  // size in pixels, scaled to fit; the platform calls it just before swapping.
  virtual void FinishFrame(int windowWidth, int windowHeight) {}
  // The frame is complete and nothing will show it (offscreen): hands its work to the
  // GPU and waits until the frame before it is done, so work never piles up unseen.
  virtual void EndFrame() {}

  // 2D overlay drawing for render hooks, in screen pixels (origin bottom left), on top
  // of everything drawn so far this frame. The null backend draws nothing.
  virtual void DrawRect(Vec2 min, Vec2 max, Color color) {}
  // Text on one line per '\n', its box's bottom-left corner at pos; size in pixels.
  virtual void DrawText(Vec2 pos, std::string_view text, int size, Color color) {}
  // The image stretched over the rectangle (its row 0 at the bottom).
  virtual void DrawImage(Vec2 min, Vec2 max, const Image& image) {}
  // Width and height in pixels of DrawText's box; the null backend estimates it.
  [[nodiscard]] virtual Vec2 MeasureText(std::string_view text, int size) {
    return Vec2(0.6f * static_cast<float>(size) * static_cast<float>(text.size()), static_cast<float>(size));
  }

  // A picture of text drawn with the font file, its width scaled down to width pixels
  // (colour glyphs kept: emoji), row 0 at the bottom. Empty where nothing can draw it:
  // the null backend, a font that does not open. Made once per text and kept.
  [[nodiscard]] virtual Image RenderGlyphs(std::string_view text, const char* fontPath, int width) { return {}; }

  // False for a renderer whose pictures nobody sees (the null one): the pixels of
  // textures and pictures it would be given need not be decoded.
  [[nodiscard]] virtual bool shows() const { return true; }

  // Counted from the start of the last RenderFrame (a photo rendered later adds to it).
  [[nodiscard]] const RenderStats& stats() const noexcept { return stats_; }

  // The target that ReadPixels reads; null means the screen.
  [[nodiscard]] const std::shared_ptr<RenderTexture>& activeTarget() const noexcept { return active_; }
  // Makes target the one ReadPixels reads and returns the previous one.
  std::shared_ptr<RenderTexture> SetActiveTarget(std::shared_ptr<RenderTexture> target) {
    std::swap(active_, target);
    return target;
  }

  // The screen this renderer draws at; the engine gives it its own before any frame.
  void UseScreen(const Screen& screen) noexcept { screenSize_ = &screen; }
  [[nodiscard]] const Screen& screen() const noexcept { return *screenSize_; }

  // The size in pixels of what shows the frame (a window's drawable, a canvas's device
  // pixels, an offscreen target); the video backend sets it before each frame. Until
  // it is set, the screen's own size.
  void SetDrawableSize(int width, int height) noexcept { drawable_ = Screen{width, height}; }
  [[nodiscard]] Screen drawableSize() const noexcept {
    return drawable_.width > 0 && drawable_.height > 0 ? drawable_ : screen();
  }
  // The 3D scene's resolution as a share of the drawable's, kept in [0.5, 1]; the UI is
  // always drawn at the drawable's full resolution.
  void SetRenderScale(float scale) noexcept {
    renderScale_ = scale >= kMinRenderScale ? (scale <= 1.0f ? scale : 1.0f) : kMinRenderScale;
  }
  [[nodiscard]] float renderScale() const noexcept { return renderScale_; }
  static constexpr float kMinRenderScale = 0.5f;

 protected:
  RenderStats stats_;

 private:
  static const Screen kDefaultScreen;
  std::shared_ptr<RenderTexture> active_;
  const Screen* screenSize_ = &kDefaultScreen;  // the engine's, which outlives its renderer
  Screen drawable_{0, 0};
  float renderScale_ = 1.0f;
};

class NullRenderer final : public Renderer {
 public:
  void RenderFrame(World& world) override;
  void RenderCamera(Camera& camera) override;
  Image ReadPixels(int x, int y, int width, int height) override;
  Image ReadScreen() override;
  // The blank screen, as one colour: a headless capture makes no screen-sized pixels.
  std::unique_ptr<ScreenRead> ReadScreenLater() override;
  [[nodiscard]] bool shows() const override { return false; }
};

}  // namespace eng
