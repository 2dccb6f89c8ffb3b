// The salon at play: one frame during a piercing visit, whole visits of each kind
// played by the autoplay from the scene's load to the restart, and the frame profile of
// a whole visit (mean and worst of each phase).
#include <benchmark/benchmark.h>

#include <map>
#include <optional>
#include <string>

#include "app/headless_game.h"
#include "game/salon/manager.h"
#include "game/tools/tools_controller.h"
#include "platform/log/log.h"
#include "platform/runtime/frame_profile.h"

namespace {

using app::HeadlessGame;

// A seed whose visit is of the given kind (the draw is random but replayable).
std::optional<uint64_t> SeedFor(const std::string& job) {
  static std::map<std::string, uint64_t> found;
  if (auto it = found.find(job); it != found.end()) return it->second;
  if (auto g = HeadlessGame::DrawingFirst(job, 1)) return found[job] = g->seed();
  return std::nullopt;
}

void BM_SalonFrameDuringPiercing(benchmark::State& state) {
  eng::log::SetStderr(false);
  HeadlessGame g(*SeedFor("piercing"), 1);
  // Play on until the highlighter is out, then keep the finger moving to and fro.
  while (g.Step()) {
    Manager* m = g.engine().world().FindObjectOfType<Manager>();
    if (m && m->tools && m->tools->selectedToolTransform &&
        m->tools->selectedTool == ToolsController::Tools::Highlighter && !g.player().busy())
      break;
  }
  eng::ScriptedInput finger;
  g.engine().input().SetSource(&finger);
  for (auto _ : state) {
    if (finger.queued() == 0) {
      finger.Press({360, 640});
      for (int k = 1; k <= 60; ++k) finger.Hold({360.0f + static_cast<float>(k % 30) * 2, 640});
      finger.Release({360, 640});
    }
    g.engine().Frame(HeadlessGame::kDt);
  }
  state.SetItemsProcessed(state.iterations());
  eng::log::SetStderr(true);
}
BENCHMARK(BM_SalonFrameDuringPiercing)->Unit(benchmark::kMicrosecond);

void BM_WholeVisit(benchmark::State& state, const std::string& job) {
  eng::log::SetStderr(false);
  std::optional<uint64_t> seed = SeedFor(job);
  if (!seed) {
    state.SkipWithError(("no seed draws a " + job + " visit").c_str());
    return;
  }
  for (auto _ : state) {
    HeadlessGame g(*seed, 1, job == "piercing");
    if (!g.Play()) {
      state.SkipWithError((job + " visit did not complete: " + g.player().failure()).c_str());
      break;
    }
    state.counters["frames"] = static_cast<double>(g.engine().world().frameCount());
  }
  eng::log::SetStderr(true);
}
BENCHMARK_CAPTURE(BM_WholeVisit, piercing, std::string("piercing"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeVisit, clipper, std::string("clipper"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeVisit, remover, std::string("remover"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeVisit, bottle, std::string("bottle"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeVisit, strip, std::string("strip"))->Unit(benchmark::kMillisecond);

// Each phase's mean and worst time over a piercing visit, as counters in microseconds
// ("update_mean_us", "update_worst_us"...; spaces in phase names become '_').
void BM_VisitFrameProfile(benchmark::State& state) {
  eng::log::SetStderr(false);
  std::optional<uint64_t> seed = SeedFor("piercing");
  if (!seed) {
    state.SkipWithError("no seed draws a piercing visit");
    return;
  }
  eng::FrameProfile profile;
  for (auto _ : state) {
    HeadlessGame g(*seed, 1, true);
    g.engine().profile().SetEnabled(true);
    if (!g.Play()) {
      state.SkipWithError(("piercing visit did not complete: " + g.player().failure()).c_str());
      break;
    }
    profile = g.engine().profile();
  }
  auto counter = [&](std::string_view name, eng::FrameProfile::Stats s) {
    std::string key(name);
    for (char& c : key)
      if (c == ' ') c = '_';
    state.counters[key + "_mean_us"] = s.meanSeconds * 1e6;
    state.counters[key + "_worst_us"] = s.worstSeconds * 1e6;
  };
  for (int i = 0; i < eng::kFramePhaseCount; ++i) {
    const auto phase = static_cast<eng::FramePhase>(i);
    counter(eng::FramePhaseName(phase), profile.stats(phase));
  }
  counter("frame", profile.frameStats());
  eng::log::SetStderr(true);
}
BENCHMARK(BM_VisitFrameProfile)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
