/*
 * Gathers frame times until a window is full, then moves the scale by at most one step from their
 * median and empties the window.
 */
#include "platform/runtime/render_scale.h"

#include <algorithm>

namespace eng {

RenderScaleController::RenderScaleController(Settings settings) : settings_(settings) {
  settings_.window = std::max(1, settings_.window);
  window_.reserve(static_cast<size_t>(settings_.window));
}

float RenderScaleController::Clamp(float scale) const { return std::clamp(scale, settings_.floor, 1.0f); }

void RenderScaleController::Fix(float scale) {
  scale_ = Clamp(scale);
  fixed_ = true;
}

float RenderScaleController::Measure(double seconds) {
  if (fixed_) return scale_;
  window_.push_back(seconds);
  if (static_cast<int>(window_.size()) < settings_.window) return scale_;
  // With 20 samples this is sorted index 10, the upper of the two middle ones.
  const auto middle = window_.begin() + static_cast<std::ptrdiff_t>(window_.size() / 2);
  std::nth_element(window_.begin(), middle, window_.end());
  const double median = *middle;
  window_.clear();

  const double budget = settings_.budgetSeconds;
  if (median > budget * settings_.over) {
    scale_ = Clamp(scale_ - settings_.step);
  } else if (scale_ < 1) {
    // The scene's cost grows with its pixels, the square of the scale.
    const float up = Clamp(scale_ + settings_.step);
    // From 0.5 to 0.625 the pixels grow 1.5625 times: a median of 8 ms predicts 12.5 ms, under 0.8
    // of a 16.67 ms budget, so the scale steps up.
    const double grown = median * (up * up) / (scale_ * scale_);
    if (grown < budget * settings_.headroom) scale_ = up;
  }
  return scale_;
}

}  // namespace eng
