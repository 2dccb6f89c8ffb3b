/*
 * Shrinks or enlarges a picture region by averaging, for each output pixel, the block of source
 * pixels that integer division assigns to it.
 */
#include "platform/assets/image.h"

#include <algorithm>

namespace eng {

Image BoxFiltered(const Image& src, PixelRect r, int width, int height) {
  if (width <= 0 || height <= 0 || r.width <= 0 || r.height <= 0 || r.x < 0 || r.y < 0 || r.x + r.width > src.width ||
      r.y + r.height > src.height || src.rgba.size() < static_cast<size_t>(src.width) * src.height * 4)
    return {};
  Image out(width, height);
  for (int y = 0; y < height; ++y) {
    // Blocks meet without gaps when shrinking: 5 rows into 2 gives rows 0-1 and 2-4. When
    // enlarging, the division can give an empty block, so max keeps one row: 2 rows into 4 reads
    // rows 0, 0, 1, 1.
    const int y0 = r.y + y * r.height / height, y1 = std::max(y0 + 1, r.y + (y + 1) * r.height / height);
    for (int x = 0; x < width; ++x) {
      const int x0 = r.x + x * r.width / width, x1 = std::max(x0 + 1, r.x + (x + 1) * r.width / width);
      uint64_t red = 0, green = 0, blue = 0, alpha = 0;
      for (int sy = y0; sy < y1; ++sy) {
        const uint8_t* p = src.pixel(x0, sy);
        for (int sx = x0; sx < x1; ++sx, p += 4) {
          red += uint64_t{p[0]} * p[3];
          green += uint64_t{p[1]} * p[3];
          blue += uint64_t{p[2]} * p[3];
          alpha += p[3];
        }
      }
      uint8_t* q = out.pixel(x, y);
      // With no alpha in the block there is nothing to divide by, and the colour stays at the zero
      // the image was filled with.
      if (alpha > 0) {
        // Adding half the divisor rounds to nearest. An opaque red of 200 beside a clear pixel
        // gives (51000 + 127) / 255 = 200, while alpha becomes (255 + 1) / 2 = 128.
        q[0] = static_cast<uint8_t>((red + alpha / 2) / alpha);
        q[1] = static_cast<uint8_t>((green + alpha / 2) / alpha);
        q[2] = static_cast<uint8_t>((blue + alpha / 2) / alpha);
      }
      const auto n = static_cast<uint64_t>(x1 - x0) * static_cast<uint64_t>(y1 - y0);
      q[3] = static_cast<uint8_t>((alpha + n / 2) / n);
    }
  }
  return out;
}

Image BoxFiltered(const Image& src, int width, int height) {
  return BoxFiltered(src, PixelRect{0, 0, src.width, src.height}, width, height);
}

}  // namespace eng
