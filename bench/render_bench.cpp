// A salon frame at the 1080 x 1920 reference (and on a 540 x 960 drawable, and with the
// scene at half scale) on the offscreen GL context (Mesa's llvmpipe, the CPU): the frame's time with the wait for the
// GPU, its draw calls and triangles against a phone's budget (150 and 300k), and the cold load of the scene (models
// built and uploaded, textures made) up to its first drawn frame.
#include <benchmark/benchmark.h>

#include <sys/resource.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "content/content.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/render/gl_renderer.h"
#include "platform/runtime/runner.h"
#include "platform/services/services.h"

namespace {

namespace fs = std::filesystem;

double Ms(std::chrono::steady_clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// CPU time of the whole process (llvmpipe's threads too), in ms: steadier than the wall
// clock on a shared machine.
double ProcessCpuMs() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  auto ms = [](const timeval& t) { return static_cast<double>(t.tv_sec) * 1e3 + static_cast<double>(t.tv_usec) / 1e3; };
  return ms(u.ru_utime) + ms(u.ru_stime);
}

struct Salon {
  fs::path dir;
  std::unique_ptr<eng::Runner> runner;
  bool ok = false;
  double coldLoadMs = 0;

  explicit Salon(const char* scene) {
    eng::log::SetStderr(false);
    ResetGameStatics();
    std::string tmpl = (fs::temp_directory_path() / "salon-render-XXXXXX").string();
    if (!::mkdtemp(tmpl.data())) return;
    dir = tmpl;
    eng::RunnerOptions o;
    o.video = eng::VideoMode::Offscreen;
    runner = std::make_unique<eng::Runner>(o);
    ok = runner->Open() == eng::VideoMode::Offscreen;
    eng::Engine& e = runner->engine();
    e.services().UseRecording(dir);
    content::RegisterContent(e.world());
    const auto start = std::chrono::steady_clock::now();
    e.world().LoadScene(scene);
    e.world().ApplyPendingLoad();
    e.Frame(1.0f / 60);
    e.renderer().EndFrame();
    coldLoadMs = Ms(std::chrono::steady_clock::now() - start);
    e.RunFrames(120);  // the customer walks in, caches warm
  }
  ~Salon() {
    runner.reset();
    fs::remove_all(dir);
    ResetGameStatics();
    eng::log::SetStderr(true);
  }
};

// Manual time: Engine::Frame and the renderer's end of frame, which waits for the frame
// before it (so a frame's GPU work is paid for within about one iteration).
using Antialiasing = eng::GlRenderer::Antialiasing;

// With the renderer's own choice of edge smoothing, or the one given; at the screen's
// size, or on a drawable of the size given, the scene at a render scale.
void BM_Frame(benchmark::State& state, const char* scene, std::optional<Antialiasing> smoothing,
              eng::Screen drawable = {0, 0}, float renderScale = 1) {
  Salon s(scene);
  if (!s.ok) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  eng::Engine& e = s.runner->engine();
  auto* gl = dynamic_cast<eng::GlRenderer*>(&e.renderer());
  if (smoothing && gl) gl->SetAntialiasing(*smoothing);
  if (drawable.width > 0) e.renderer().SetDrawableSize(drawable.width, drawable.height);
  e.renderer().SetRenderScale(renderScale);
  e.RunFrames(2);
  double calls = 0, triangles = 0;
  const double cpuStart = ProcessCpuMs();
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    e.Frame(1.0f / 60);
    e.renderer().EndFrame();
    state.SetIterationTime(Ms(std::chrono::steady_clock::now() - start) / 1000);
    calls += e.renderer().stats().drawCalls;
    triangles += static_cast<double>(e.renderer().stats().triangles);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["process_cpu_ms"] = (ProcessCpuMs() - cpuStart) / n;
  state.counters["draw_calls"] = calls / n;
  state.counters["triangles"] = triangles / n;
  state.counters["cold_load_ms"] = s.coldLoadMs;
  if (gl) state.counters["samples"] = gl->samples();
}

BENCHMARK_CAPTURE(BM_Frame, Salon, "Piercing", std::nullopt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_Frame, Level1, "Level_1", std::nullopt)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
// The other ways of smoothing edges, for comparison on the same machine.
BENCHMARK_CAPTURE(BM_Frame, SalonMultisample, "Piercing", Antialiasing::Multisample)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_Frame, SalonUnsmoothed, "Piercing", Antialiasing::None)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
// A small phone's window (540 x 960), and the full-size screen with the scene at half.
BENCHMARK_CAPTURE(BM_Frame, Salon540x960, "Piercing", std::nullopt, eng::Screen{540, 960})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_Frame, Salon540x960Unsmoothed, "Piercing", Antialiasing::None, eng::Screen{540, 960})
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);
BENCHMARK_CAPTURE(BM_Frame, SalonHalfScale, "Piercing", std::nullopt, eng::Screen{0, 0}, 0.5f)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(30);

}  // namespace

BENCHMARK_MAIN();
