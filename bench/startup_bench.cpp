// The headless runner from process start to its first frame: wall time and the child's
// peak resident memory (wait4's ru_maxrss), each run with a fresh data directory.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

extern char** environ;

namespace {

void BM_HeadlessStartToFirstFrame(benchmark::State& state) {
  double peakKb = 0;
  double cpuSeconds = 0;  // the child's user + system time: steadier than wall time on a busy machine
  for (auto _ : state) {
    std::string tmpl = (std::filesystem::temp_directory_path() / "salon-start-XXXXXX").string();
    if (!mkdtemp(tmpl.data())) {
      state.SkipWithError("mkdtemp failed");
      return;
    }
    std::vector<std::string> args = {SALON_EXE, "--video", "none", "--frames", "1", "--data-dir", tmpl};
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, "/dev/null", O_WRONLY, 0);
    auto start = std::chrono::steady_clock::now();
    pid_t pid = 0;
    int rc = posix_spawn(&pid, SALON_EXE, &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) {
      state.SkipWithError("could not start " SALON_EXE);
      return;
    }
    int status = 0;
    rusage usage{};
    wait4(pid, &status, 0, &usage);
    auto end = std::chrono::steady_clock::now();
    state.SetIterationTime(std::chrono::duration<double>(end - start).count());
    peakKb = std::max(peakKb, static_cast<double>(usage.ru_maxrss));
    cpuSeconds += usage.ru_utime.tv_sec + usage.ru_utime.tv_usec * 1e-6 + usage.ru_stime.tv_sec +
                  usage.ru_stime.tv_usec * 1e-6;
    std::filesystem::remove_all(tmpl);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      state.SkipWithError("salon did not exit cleanly");
      return;
    }
  }
  state.counters["peak_rss_MB"] = peakKb / 1024.0;
  state.counters["child_cpu_ms"] = 1000.0 * cpuSeconds / static_cast<double>(state.iterations());
}
BENCHMARK(BM_HeadlessStartToFirstFrame)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(20);

}  // namespace

BENCHMARK_MAIN();
