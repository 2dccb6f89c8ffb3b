#include "platform/runtime/runner.h"

#include "platform/log/log.h"
#include "platform/render/camera.h"

namespace eng {

// The SDL side (window, GL context, events) joins here once the SDL layer is in.
struct Runner::Video {};

Runner::Runner(RunnerOptions options) : options_(options) {
  if (options_.fps <= 0) options_.fps = 60;
}

Runner::~Runner() {
  engine_.reset();
  video_.reset();
}

VideoMode Runner::Open() {
  Screen::width = options_.width;
  Screen::height = options_.height;
  mode_ = VideoMode::None;
  if (options_.video != VideoMode::None) {
    log::Error("Video output is not available in this build; running headless");
  }
  Engine::Options eo;
  eo.seed = options_.seed;
  engine_ = std::make_unique<Engine>(std::move(eo));
  return mode_;
}

void Runner::SetInputOverride(InputSource* source) {
  override_ = source;
  if (engine_) engine_->input().SetSource(source);
}

int64_t Runner::Run(const std::function<bool()>& afterFrame) {
  if (!engine_) Open();
  if (override_) engine_->input().SetSource(override_);
  const float step = dt();
  while (!options_.frames || frames_ < *options_.frames) {
    engine_->Frame(step);
    ++frames_;
    if (afterFrame && !afterFrame()) break;
  }
  return frames_;
}

Image Runner::Screenshot() { return engine_->renderer().ReadScreen(); }

}  // namespace eng
