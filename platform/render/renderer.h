// The renderer: draws the scene's cameras and the UI each frame, and renders a
// camera into a texture on request. Backends: NullRenderer (headless, --video none:
// targets are cleared to blank pixels of the right size) and the GL ES 3 backend.
#pragma once

#include <memory>

#include "platform/render/image.h"

namespace eng {

class Camera;
class World;

class Renderer {
 public:
  Renderer();
  virtual ~Renderer();
  // The backend in use, or null when none exists (plain unit tests).
  [[nodiscard]] static Renderer* Current();

  // Draws one frame: the main camera to the screen, then the UI and overlays.
  virtual void RenderFrame(World& world) = 0;
  // Draws one camera now into its target texture (or the screen).
  virtual void RenderCamera(Camera& camera) = 0;
  // Reads pixels of the active render target (a texture, or the screen when none).
  virtual Image ReadPixels(int x, int y, int width, int height) = 0;
  // Reads the last presented screen frame.
  virtual Image ReadScreen() = 0;

  // The target that ReadPixels reads; null means the screen.
  static std::shared_ptr<RenderTexture> active;
};

class NullRenderer final : public Renderer {
 public:
  void RenderFrame(World& world) override;
  void RenderCamera(Camera& camera) override;
  Image ReadPixels(int x, int y, int width, int height) override;
  Image ReadScreen() override;
};

}  // namespace eng
