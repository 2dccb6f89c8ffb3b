/*
 * Sizes the reference screen from the drawable's shape, then finds the scale and offset that
 * centre it there.
 */
#include "platform/core/screen_fit.h"

#include <algorithm>
#include <cmath>

namespace eng {

Screen ScreenForDrawable(int width, int height) {
  const Screen reference;
  const double w = std::max(1, width), h = std::max(1, height);
  // A 1920 x 1080 drawable gives 608 here, which the max below lifts to 1920.
  const auto tall = static_cast<int>(std::lround(reference.width * h / w));
  return Screen{reference.width, std::max(reference.height, tall), 0, 0};
}

ScreenFit ScreenFit::Of(const Screen& screen, Vec2 drawable) {
  const Vec2 size(std::max(1, screen.width), std::max(1, screen.height));
  const Vec2 target = glm::max(drawable, Vec2(1));
  // The smaller ratio, so neither axis overflows; the other's spare pixels become equal bars.
  const float scale = std::min(target.x / size.x, target.y / size.y);
  return {scale, (target - size * scale) * 0.5f};
}

}  // namespace eng
