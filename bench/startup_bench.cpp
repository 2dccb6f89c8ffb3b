// The runner as a real process: from its start to its first frame, headless and with an
// offscreen renderer (wall time, the child's CPU time and peak resident memory, wait4's
// ru_usage, each run with a fresh data directory), and its CPU time per idle frame.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>

#include "bench/child_run.h"

namespace {

using bench::RunSalon;
using Run = bench::ChildRun;

double Seconds(const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) * 1e-6; }

std::string FreshDir() { return bench::FreshDataDir("salon-start"); }

void StartToFirstFrame(benchmark::State& state, const char* video) {
  double peakKb = 0;
  double cpuSeconds = 0;  // the child's user + system time: steadier than wall time on a busy machine
  for (auto _ : state) {
    const std::string dir = FreshDir();
    if (dir.empty()) {
      state.SkipWithError("mkdtemp failed");
      return;
    }
    auto start = std::chrono::steady_clock::now();
    Run run = RunSalon({"--video", video, "--frames", "1", "--data-dir", dir});
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    peakKb = std::max(peakKb, static_cast<double>(run.usage.ru_maxrss));
    cpuSeconds += Seconds(run.usage.ru_utime) + Seconds(run.usage.ru_stime);
    std::filesystem::remove_all(dir);
    if (!run.ok) {
      state.SkipWithError("salon did not exit cleanly");
      return;
    }
  }
  state.counters["peak_rss_MB"] = peakKb / 1024.0;
  state.counters["child_cpu_ms"] = 1000.0 * cpuSeconds / static_cast<double>(state.iterations());
}
void BM_HeadlessStartToFirstFrame(benchmark::State& state) { StartToFirstFrame(state, "none"); }
BENCHMARK(BM_HeadlessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

// The same with a renderer (offscreen GL on Mesa's llvmpipe): the salon's cold load with
// its models uploaded and its textures decoded, up to the first drawn frame. Where no
// context opens salon runs headless, and the figure matches the one above.
void BM_OffscreenStartToFirstFrame(benchmark::State& state) { StartToFirstFrame(state, "offscreen"); }
BENCHMARK(BM_OffscreenStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(10);

// A real headless process's CPU time per frame of the idle salon (the scene loaded,
// nobody playing): a short and a long run on the same data directory, the difference
// divided by the frames between them. The time shown is user + system per frame.
void BM_IdleFrameCpu(benchmark::State& state) {
  constexpr int kShort = 1000;
  constexpr int kLong = 31000;
  const std::string dir = FreshDir();
  if (dir.empty()) {
    state.SkipWithError("mkdtemp failed");
    return;
  }
  auto frames = [&](int n) { return RunSalon({"--video", "none", "--frames", std::to_string(n), "--data-dir", dir}); };
  frames(1);  // makes the preferences file
  double user = 0;
  double sys = 0;
  for (auto _ : state) {
    Run a = frames(kShort);
    Run b = frames(kLong);
    if (!a.ok || !b.ok) {
      state.SkipWithError("salon did not exit cleanly");
      break;
    }
    const double u = (Seconds(b.usage.ru_utime) - Seconds(a.usage.ru_utime)) / (kLong - kShort);
    const double s = (Seconds(b.usage.ru_stime) - Seconds(a.usage.ru_stime)) / (kLong - kShort);
    state.SetIterationTime(u + s);
    user += u;
    sys += s;
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["user_us"] = 1e6 * user / n;
  state.counters["sys_us"] = 1e6 * sys / n;
  std::filesystem::remove_all(dir);
}
BENCHMARK(BM_IdleFrameCpu)->UseManualTime()->Unit(benchmark::kMicrosecond)->Iterations(5);

}  // namespace

BENCHMARK_MAIN();
