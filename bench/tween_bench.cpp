// One frame of M position tweens with easing: the cost of Tweens::Update per tween.
#include <benchmark/benchmark.h>

#include <vector>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/runtime/engine.h"
#include "platform/tween/tween.h"

namespace {

constexpr eng::Ease kEases[] = {eng::Ease::OutExpo, eng::Ease::InOutQuad, eng::Ease::OutBack, eng::Ease::InBounce,
                                eng::Ease::Linear};

// rooted: nodes at the root (a world write is a local write); otherwise each node is a
// child of one parent, so a world write goes through the parent's inverse.
void Run(benchmark::State& state, bool rooted) {
  const int m = static_cast<int>(state.range(0));
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::Tweens& tweens = engine.tweens();
  eng::Node* parent = rooted ? nullptr : &world.CreateNode("Parent");
  if (parent) parent->SetPosition({1, 2, 3});
  for (int i = 0; i < m; ++i) {
    eng::Node& n = world.CreateNode("N", parent);
    n.SetPosition({static_cast<float>(i), 0, 0});
    // Endless loops, so that the count holds however many frames the benchmark runs.
    tweens.Move(n, {static_cast<float>(i), 5, 1}, 2).SetEase(kEases[i % 5]).SetLoop(eng::LoopType::Loop);
  }
  tweens.Update(0.001f);  // start them all: the steady state is what a frame costs
  if (tweens.count() != static_cast<size_t>(m)) state.SkipWithError("tweens did not start");
  for (auto _ : state) {
    tweens.Update(1.0f / 60);
    benchmark::ClobberMemory();
  }
  if (tweens.count() != static_cast<size_t>(m)) state.SkipWithError("tweens ended during the run");
  state.counters["ns_per_tween"] = benchmark::Counter(static_cast<double>(state.iterations()) * m,
                                                      benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

void BM_TweenFrame(benchmark::State& state) { Run(state, true); }
void BM_TweenFrameUnderParent(benchmark::State& state) { Run(state, false); }

BENCHMARK(BM_TweenFrame)->Arg(100)->Arg(1000)->Arg(10000);
BENCHMARK(BM_TweenFrameUnderParent)->Arg(100)->Arg(1000)->Arg(10000);

}  // namespace

BENCHMARK_MAIN();
