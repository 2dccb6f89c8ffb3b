/*
 * Cuts the centred square out of the photo and averages it down to a size by size sprite, keeping
 * the alpha channel. Unusable input gives null, and TakeScreenShot then leaves the picture set by
 * UI_Setting.
 */
#include "game/salon/profile_picture.h"

#include <algorithm>

namespace {
constexpr float kFaceShare = 0.62f;  // of the photo's shorter side: the face, with a little hair

// Looks at alpha alone: an opaque black photo is not blank, a coloured one with zero alpha
// throughout is.
bool IsBlank(const eng::Image& img) {
  for (size_t i = 3; i < img.rgba.size(); i += 4)
    if (img.rgba[i] != 0) return false;
  return true;
}
}  // namespace

std::shared_ptr<eng::Sprite> ProfileFromPhoto(const eng::Image& photo, int size) {
  if (photo.empty() || size <= 0 || photo.rgba.size() < static_cast<size_t>(photo.width) * photo.height * 4 ||
      IsBlank(photo))
    return nullptr;
  // A 1080 by 1920 photo gives side 669, x0 205 and y0 625.
  const int side = std::max(1, static_cast<int>(static_cast<float>(std::min(photo.width, photo.height)) * kFaceShare));
  const int x0 = (photo.width - side) / 2, y0 = (photo.height - side) / 2;
  auto out = std::make_shared<eng::Image>(size, size);
  // A box filter over each output pixel's share of the square.
  for (int y = 0; y < size; ++y)
    for (int x = 0; x < size; ++x) {
      // At least one source pixel per output pixel, or n would be 0 when the square is smaller
      // than the output: side 62 and size 160 give 0 to 0 for x = 0, widened to 0 to 1.
      const int sx0 = x0 + x * side / size, sx1 = std::max(sx0 + 1, x0 + (x + 1) * side / size);
      const int sy0 = y0 + y * side / size, sy1 = std::max(sy0 + 1, y0 + (y + 1) * side / size);
      unsigned sum[4] = {0, 0, 0, 0};
      for (int sy = sy0; sy < sy1; ++sy)
        for (int sx = sx0; sx < sx1; ++sx) {
          const uint8_t* p = photo.pixel(sx, sy);
          for (int c = 0; c < 4; ++c) sum[c] += p[c];
        }
      const unsigned n = static_cast<unsigned>((sx1 - sx0) * (sy1 - sy0));
      uint8_t* q = out->pixel(x, y);
      for (int c = 0; c < 4; ++c) q[c] = static_cast<uint8_t>(sum[c] / n);
    }
  return std::make_shared<eng::Sprite>(eng::Sprite{"profile_from_photo", std::move(out)});
}
