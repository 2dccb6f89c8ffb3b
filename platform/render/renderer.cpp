/*
 * Supplies the default screen read and a backend that draws nothing. The base ReadScreenLater
 * calls the virtual ReadScreen at once and wraps its image, so a backend without deferred reads
 * still fits the ScreenRead interface. NullRenderer answers with images of the expected size.
 */
#include "platform/render/renderer.h"

#include <algorithm>

#include "platform/render/camera.h"

namespace eng {
const Screen Renderer::kDefaultScreen{};

namespace {
class ImmediateRead final : public ScreenRead {
 public:
  explicit ImmediateRead(Image image) : image_(std::move(image)) {}
  bool Ready() override { return true; }
  Image Take() override { return std::move(image_); }

 private:
  Image image_;
};

class BlankRead final : public ScreenRead {
 public:
  BlankRead(int width, int height) : blank_{width, height, {0, 0, 0, 0}} {}
  bool Ready() override { return true; }
  Image Take() override { return Image(blank_.width, blank_.height); }
  std::optional<OneColourScreen> OneColour() const override { return blank_; }

 private:
  OneColourScreen blank_;
};
}  // namespace

std::unique_ptr<ScreenRead> Renderer::ReadScreenLater() { return std::make_unique<ImmediateRead>(ReadScreen()); }

void NullRenderer::RenderFrame(World&) {}

void NullRenderer::RenderCamera(Camera& camera) {
  // A new image on each call keeps the pixels in step with the texture's current size; without a
  // target there is nothing to do.
  if (camera.targetTexture)
    camera.targetTexture->pixels = Image(camera.targetTexture->width, camera.targetTexture->height);
}

Image NullRenderer::ReadPixels(int, int, int width, int height) {
  // Negative sizes become 0: -5 by 10 gives a 0 by 10 image.
  return Image(std::max(0, width), std::max(0, height));
}
Image NullRenderer::ReadScreen() { return Image(screen().width, screen().height); }
std::unique_ptr<ScreenRead> NullRenderer::ReadScreenLater() {
  return std::make_unique<BlankRead>(screen().width, screen().height);
}

}  // namespace eng
