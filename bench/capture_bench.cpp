// The share's screen capture at 1080 x 1920 on the offscreen GL context (llvmpipe): the
// main thread's cost of the frame that captures against a frame that does not, and the
// worker's PNG encode and write of that frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "content/content.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/runtime/runner.h"
#include "platform/services/services.h"

namespace {

namespace fs = std::filesystem;

struct Salon {
  fs::path dir;
  std::unique_ptr<eng::Runner> runner;
  bool ok = false;

  Salon() {
    eng::log::SetStderr(false);
    ResetGameStatics();
    std::string tmpl = (fs::temp_directory_path() / "salon-capture-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    dir = tmpl;
    eng::RunnerOptions o;
    o.video = eng::VideoMode::Offscreen;
    o.width = 1080;
    o.height = 1920;
    runner = std::make_unique<eng::Runner>(o);
    ok = runner->Open() == eng::VideoMode::Offscreen;
    eng::Engine& e = runner->engine();
    e.services().pictures = eng::PictureStore(dir);
    content::RegisterContent(e.world());
    e.world().LoadScene("Piercing");
    e.world().ApplyPendingLoad();
    e.RunFrames(120);  // the customer in the chair, caches warm
  }
  ~Salon() {
    runner.reset();
    fs::remove_all(dir);
    ResetGameStatics();
    eng::log::SetStderr(true);
  }
};

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// One frame of the runner's offscreen loop: the engine's frame (timed), then the
// renderer's end of frame, which waits for the frame before it (one frame in flight).
double Step(eng::Engine& e, double& whole) {
  const auto start = std::chrono::steady_clock::now();
  e.Frame(1.0f / 60);
  const double frame = Ms(std::chrono::steady_clock::now() - start);
  e.renderer().EndFrame();
  whole = Ms(std::chrono::steady_clock::now() - start);
  return frame;
}

// Manual time: the main thread's time in Engine::Frame for the frame that asks for the
// capture (or any frame). The frames after a capture run on as the game's would until
// the file is written; the slowest of them (the one that takes the pixels) is
// later_frame_max_ms. whole_frame_ms adds the wait for the GPU (llvmpipe) each frame;
// later_whole_max_ms and later_whole_mean_ms are the same for the frames after a capture.
// With the GL read context the worker takes the pixels (take_ms is its time), and no
// later frame should stand out from whole_frame_ms of no_capture.
void BM_FrameAt1080x1920(benchmark::State& state, bool capture) {
  Salon s;
  if (!s.ok) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  eng::Engine& e = s.runner->engine();
  eng::ScreenCapture& shots = *e.services().capture;
  double read = 0, take = 0, encode = 0, write = 0, laterMax = 0, laterFrames = 0, wholeSum = 0;
  double laterWholeMax = 0, laterWholeSum = 0;  // the later frames with the GPU wait
  double frameMax = 0, wholeMax = 0;            // the timed frames' worst (load noise shows here too)
  // The process's first capture pays once for what the first use of a second frame
  // target costs llvmpipe (seconds on a busy machine); it is measured on its own.
  double firstMax = 0, firstWholeMax = 0;
  if (capture) {
    e.services().CaptureScreenshot("first.png");
    double w = 0;
    firstMax = Step(e, w);
    firstWholeMax = w;
    while (shots.inFlight() > 0) {
      firstMax = std::max(firstMax, Step(e, w));
      firstWholeMax = std::max(firstWholeMax, w);
    }
  }
  for (auto _ : state) {
    if (capture) e.services().CaptureScreenshot("screenshot.png");
    double whole = 0;
    const double frame = Step(e, whole);
    state.SetIterationTime(frame / 1000);
    wholeSum += whole;
    frameMax = std::max(frameMax, frame);
    wholeMax = std::max(wholeMax, whole);
    if (!capture) continue;
    state.PauseTiming();
    double slowest = 0;
    while (shots.inFlight() > 0) {
      double w = 0;
      slowest = std::max(slowest, Step(e, w));
      laterWholeMax = std::max(laterWholeMax, w);
      laterWholeSum += w;
      laterFrames += 1;
    }
    const auto t = shots.lastTiming();
    read += t.read, take += t.take, encode += t.encode, write += t.write;
    laterMax = std::max(laterMax, slowest);
    state.ResumeTiming();
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["whole_frame_ms"] = wholeSum / n;
  state.counters["frame_max_ms"] = frameMax;
  state.counters["whole_max_ms"] = wholeMax;
  if (capture) {
    state.counters["read_ms"] = read / n;
    state.counters["take_ms"] = take / n;
    state.counters["encode_ms"] = encode / n;
    state.counters["write_ms"] = write / n;
    state.counters["later_frame_max_ms"] = laterMax;
    state.counters["frames_to_file"] = laterFrames / n;
    // What a player sees: the later frames' whole time (the wait for llvmpipe included).
    state.counters["later_whole_max_ms"] = laterWholeMax;
    state.counters["later_whole_mean_ms"] = laterFrames > 0 ? laterWholeSum / laterFrames : 0;
    state.counters["first_frame_max_ms"] = firstMax;
    state.counters["first_whole_max_ms"] = firstWholeMax;
  }
}
BENCHMARK_CAPTURE(BM_FrameAt1080x1920, no_capture, false)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2);
BENCHMARK_CAPTURE(BM_FrameAt1080x1920, capture, true)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

}  // namespace

BENCHMARK_MAIN();
