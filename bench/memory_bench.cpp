// Peak resident memory of whole runs of the executable, each with a fresh data
// directory: offscreen rendering by frames, and headless autoplayed visits. Flat
// figures as the argument grows are the point; the child's wait4 ru_maxrss is read.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "bench/child_run.h"

namespace {

void Report(benchmark::State& state, const std::vector<std::string>& args) {
  double peak = 0;
  for (auto _ : state) {
    const std::string dir = bench::FreshDataDir("salon-memory");
    if (dir.empty()) {
      state.SkipWithError("mkdtemp failed");
      return;
    }
    std::vector<std::string> withDir = args;
    withDir.insert(withDir.begin(), {"--data-dir", dir});
    const bench::ChildRun run = bench::RunSalon(withDir);
    std::filesystem::remove_all(dir);
    if (!run.ok) {
      state.SkipWithError("salon did not exit cleanly");
      return;
    }
    peak = std::max(peak, bench::PeakMegabytes(run.usage));
  }
  state.counters["peak_rss_MB"] = peak;
}

// Offscreen GL (Mesa's llvmpipe with no display). Where no context opens salon runs
// headless, and the figure (about 14 MB) shows it.
void BM_OffscreenFramesPeakMemory(benchmark::State& state) {
  Report(state, {"--video", "offscreen", "--frames", std::to_string(state.range(0))});
}
BENCHMARK(BM_OffscreenFramesPeakMemory)->Arg(60)->Arg(300)->Arg(1200)->Iterations(1)->Unit(benchmark::kSecond);

void BM_HeadlessVisitsPeakMemory(benchmark::State& state) {
  Report(state, {"--video", "none", "--autoplay", std::to_string(state.range(0))});
}
BENCHMARK(BM_HeadlessVisitsPeakMemory)->Arg(10)->Arg(100)->Arg(1000)->Iterations(1)->Unit(benchmark::kSecond);

}  // namespace

BENCHMARK_MAIN();
