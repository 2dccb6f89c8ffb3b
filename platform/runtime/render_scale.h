// The dynamic resolution: the scene's render scale (Renderer::SetRenderScale) from the
// measured time of the frames drawn. Judged over a window of frames by their median (a
// scene load or one slow frame does not count): over the budget it steps down, to a
// floor of one half; it steps back up only when the frame, grown by the pixels the next
// step adds, is predicted to stay well inside the budget. After a change the window
// starts again, so each judgement sees frames drawn at the scale it judges. The bands
// between stepping down and stepping up keep it from hunting between two scales.
// The UI is not scaled: only the scene's pixels are.
// Does NOT: measure the time (the runner does), or touch the renderer.
#pragma once

#include <vector>

namespace eng {

class RenderScaleController {
 public:
  struct Settings {
    double budgetSeconds = 1.0 / 60;
    int window = 20;      // frames judged together
    float step = 0.125f;  // the scale's change per judgement
    float floor = 0.5f;
    double over = 1.1;      // steps down when the median exceeds this share of the budget
    double headroom = 0.8;  // steps up when the median, scaled up, stays under this share
  };

  RenderScaleController() : RenderScaleController(Settings{}) {}
  explicit RenderScaleController(Settings settings);

  // Holds the scale at this value (clamped to [floor, 1]); measures change nothing.
  void Fix(float scale);
  // One drawn frame's time; returns the scale for the frames after it.
  float Measure(double seconds);
  [[nodiscard]] float scale() const { return scale_; }

 private:
  [[nodiscard]] float Clamp(float scale) const;

  Settings settings_;
  float scale_ = 1;
  bool fixed_ = false;
  std::vector<double> window_;
};

}  // namespace eng
