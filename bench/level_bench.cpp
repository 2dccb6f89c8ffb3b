// The bonus levels at play: one frame of a repair level with every broken piece alive
// (a physics step each frame), and each level played whole by the autoplay, headless,
// from its scene's load to its Next.
#include <benchmark/benchmark.h>

#include <string>

#include "app/headless_game.h"
#include "game/levels/repair_levels.h"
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
