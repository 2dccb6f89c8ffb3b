#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/render/camera.h"

namespace eng {
namespace {
Renderer* gRenderer = nullptr;
}

std::shared_ptr<RenderTexture> Renderer::active;

Renderer::Renderer() { gRenderer = this; }
Renderer::~Renderer() {
  if (gRenderer == this) gRenderer = nullptr;
}
Renderer* Renderer::Current() { return gRenderer; }

void NullRenderer::RenderFrame(World&) {}

void NullRenderer::RenderCamera(Camera& camera) {
  if (camera.targetTexture) camera.targetTexture->pixels = Image(camera.targetTexture->width, camera.targetTexture->height);
}

Image NullRenderer::ReadPixels(int, int, int width, int height) { return Image(std::max(0, width), std::max(0, height)); }
Image NullRenderer::ReadScreen() { return Image(Screen::width, Screen::height); }

}  // namespace eng
