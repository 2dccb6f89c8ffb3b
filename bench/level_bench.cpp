// The bonus levels at play: one frame of a repair level with every broken piece alive
// (a physics step each frame), and each level played whole by the autoplay, headless,
// from its scene's load to its Next.
#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>
#include <string>

#include "app/headless_game.h"
#include "game/levels/repair_levels.h"
#include "game/levels/scraper_drag.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"

namespace {

using app::HeadlessGame;

constexpr float kStepDt = 0.02f;  // exactly one fixed step a frame

// A repair level once its kit has come in and stopped; the scraper is idle, the pieces rest.
void BM_BonusLevelFrame(benchmark::State& state, const std::string& scene) {
  eng::log::SetStderr(false);
  HeadlessGame g(1, 1, true, scene);
  g.engine().RunFrames(150, kStepDt);
  eng::ScriptedInput idle;  // nobody touches the screen
  g.engine().input().SetSource(&idle);
  for (auto _ : state) g.engine().Frame(kStepDt);
  eng::Camera* cam = eng::Camera::Main(g.engine());
  size_t pieces = 0;
  if (auto* l2 = cam->node().GetComponent<Level_2>(); l2 && l2->BlushBroken) pieces = l2->BlushBroken->childCount();
  if (auto* l4 = cam->node().GetComponent<Level_4>(); l4 && l4->MirrorBroken) pieces = l4->MirrorBroken->childCount();
  state.counters["pieces"] = static_cast<double>(pieces);
  state.SetItemsProcessed(state.iterations());
  eng::log::SetStderr(true);
}
BENCHMARK_CAPTURE(BM_BonusLevelFrame, blush, std::string("Level_2"))->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BonusLevelFrame, mirror, std::string("Level_4"))->Unit(benchmark::kMicrosecond);

// This thread's processor time: a loaded machine's waits do not count.
double ThreadSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// A frame of the blush level while the autoplay's finger drags the scraper through the
// pan: the pieces it meets are awake and pushed. Only those frames are timed (in
// processor time); the level is played again from its load whenever its pan is cleared.
void BM_BlushFrameWhileScraping(benchmark::State& state) {
  eng::log::SetStderr(false);
  std::unique_ptr<HeadlessGame> g;
  auto level = [&]() -> Level_2* {
    eng::Camera* cam = eng::Camera::Main(g->engine());
    return cam ? cam->node().GetComponent<Level_2>() : nullptr;
  };
  auto scraping = [&] {
    Level_2* l = level();
    if (!l || !l->isPlaying || !l->Scraper) return false;
    auto* drag = l->Scraper->GetComponent<ScraperDrag>();
    return drag && drag->held();
  };
  double pieces = 0;
  for (auto _ : state) {
    while (!g || !scraping()) {
      if (!g || !g->Step() || !level() || !level()->isPlaying)
        g = std::make_unique<HeadlessGame>(1, 1, true, "Level_2");
    }
    pieces += static_cast<double>(level()->BlushBroken->childCount());
    const double start = ThreadSeconds();
    g->Step();
    state.SetIterationTime(ThreadSeconds() - start);
  }
  state.counters["pieces"] = pieces / static_cast<double>(state.iterations());
  eng::log::SetStderr(true);
}
BENCHMARK(BM_BlushFrameWhileScraping)->UseManualTime()->Unit(benchmark::kMicrosecond);

// From the level's load to the salon that its Next loads.
void BM_WholeAutoplayedLevel(benchmark::State& state) {
  eng::log::SetStderr(false);
  const std::string scene = "Level_" + std::to_string(state.range(0));
  int frames = 0;
  for (auto _ : state) {
    HeadlessGame g(1, 1, true, scene);
    frames = 0;
    while (g.engine().world().activeSceneName() == scene && g.Step()) ++frames;
    if (g.engine().world().activeSceneName() == scene) {
      state.SkipWithError(("the autoplay did not finish " + scene + ": " + g.player().failure()).c_str());
      break;
    }
  }
  state.counters["frames"] = frames;
  eng::log::SetStderr(true);
}
BENCHMARK(BM_WholeAutoplayedLevel)->DenseRange(1, 5)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
