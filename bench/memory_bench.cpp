// Peak resident memory of whole runs of the executable, each with a fresh data
// directory: offscreen rendering by frames, and headless autoplayed visits. Flat
// figures as the argument grows are the point; the child's wait4 ru_maxrss is read.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

struct ChildRun {
  bool ok = false;
  double peakMb = 0;
};

ChildRun RunSalon(std::vector<std::string> args) {
  std::string dir = (std::filesystem::temp_directory_path() / "salon-memory-XXXXXX").string();
  if (!mkdtemp(dir.data())) return {};
  args.insert(args.begin(), {SALON_EXE, "--data-dir", dir});
  std::vector<char*> argv;
  for (auto& a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, SALON_EXE, &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  ChildRun run;
  if (rc == 0) {
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    run.peakMb = static_cast<double>(usage.ru_maxrss) / 1024.0;
  }
  std::filesystem::remove_all(dir);
  return run;
}

void Report(benchmark::State& state, const std::vector<std::string>& args) {
  double peak = 0;
  for (auto _ : state) {
    const ChildRun run = RunSalon(args);
    if (!run.ok) {
      state.SkipWithError("salon did not exit cleanly");
      return;
    }
    peak = std::max(peak, run.peakMb);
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
