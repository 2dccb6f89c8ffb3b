// The engine core's per-frame costs: behaviours' Update, pending delayed calls, timed
// sequence steps, building a scene, and what the frame profile adds to a frame.
#include <benchmark/benchmark.h>

#include <chrono>
#include <string>

#include "platform/runtime/engine.h"

namespace {

constexpr float kDt = 1.0f / 60;

class Spinner : public eng::Behaviour {
  ENG_BEHAVIOUR(Spinner)
 public:
  int frames = 0;
  void Update() override { ++frames; }
};

class Waiter : public eng::Behaviour {
  ENG_BEHAVIOUR(Waiter)
 public:
  void Ping() { ++pings; }
  int pings = 0;
  int steps = 0;
  eng::Sequence EveryFrame() {
    for (;;) {
      ++steps;
      co_await eng::NextFrame{};
    }
  }
  static void Bind(eng::ClassBinder<Waiter>& b) { b.Method("Ping", &Waiter::Ping); }
};

// Per-item time: seconds per item, shown in ns by the benchmark's formatting.
void PerItem(benchmark::State& state, int64_t itemsPerIteration, const char* name) {
  state.SetItemsProcessed(state.iterations() * itemsPerIteration);
  state.counters[name] = benchmark::Counter(static_cast<double>(state.iterations() * itemsPerIteration),
                                            benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// One frame of the whole loop with N behaviours doing trivial per-frame work.
void BM_FrameWithBehaviours(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::Node& root = world.CreateNode("Root");
  for (int i = 0; i < n; ++i) world.CreateNode("N", &root).AddComponent<Spinner>();
  engine.Frame(kDt);  // creation steps
  for (auto _ : state) engine.Frame(kDt);
  PerItem(state, n, "per_behaviour");
}
BENCHMARK(BM_FrameWithBehaviours)->Arg(100)->Arg(1000)->Arg(10000);

// A frame with N delayed calls pending and none due: the cost must not grow with N.
void BM_FrameWithPendingCalls(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::Engine engine;
  eng::World& world = engine.world();
  auto& w = world.CreateNode("Waiter").AddComponent<Waiter>();
  for (int i = 0; i < n; ++i) w.Invoke("Ping", 1e6 + i);
  engine.Frame(kDt);
  for (auto _ : state) engine.Frame(kDt);
  if (w.pings != 0) state.SkipWithError("a call ran");
  state.counters["pending"] = n;
}
BENCHMARK(BM_FrameWithPendingCalls)->Arg(100)->Arg(1000)->Arg(10000);

// One step of each of N timed sequences waiting on the next frame.
void BM_SequenceSteps(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::Node& root = world.CreateNode("Root");
  std::vector<Waiter*> waiters;
  for (int i = 0; i < n; ++i) {
    auto& w = world.CreateNode("W", &root).AddComponent<Waiter>();
    w.StartCoroutine(w.EveryFrame());
    waiters.push_back(&w);
  }
  engine.Frame(kDt);
  for (auto _ : state) engine.Frame(kDt);
  if (waiters.back()->steps < 2) state.SkipWithError("sequences did not step");
  PerItem(state, n, "per_step");
}
BENCHMARK(BM_SequenceSteps)->Arg(1000)->Arg(10000);

// Loading a scene of N nodes (a third of them with a behaviour), unloading the previous
// copy, and its first frame (the creation steps).
void BM_BuildScene(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::Engine engine;
  eng::World& world = engine.world();
  world.RegisterScene("Big", [n](eng::World& w) {
    int made = 0;
    for (int r = 0; made < n; ++r) {
      eng::Node& root = w.CreateNode("Group " + std::to_string(r));
      ++made;
      for (int c = 0; c < 10 && made < n; ++c) {
        eng::Node& child = w.CreateNode("Item " + std::to_string(c), &root);
        child.SetLocalPosition({static_cast<float>(c), 0, 0});
        ++made;
        for (int g = 0; g < 9 && made < n; ++g, ++made) {
          eng::Node& leaf = w.CreateNode("Leaf", &child);
          leaf.SetLocalEulerAngles({0, 40.0f * static_cast<float>(g), 0});
          if (g % 3 == 0) leaf.AddComponent<Spinner>();
        }
      }
    }
  });
  for (auto _ : state) {
    world.LoadScene("Big");
    world.ApplyPendingLoad();
    engine.Frame(kDt);
  }
  state.counters["nodes"] = n;
  PerItem(state, n, "per_node");
}
BENCHMARK(BM_BuildScene)->Arg(1000)->Arg(3000)->Arg(5000)->Unit(benchmark::kMillisecond);

// An empty frame with the frame profile off (0) and on (1): the difference is what
// timing the phases costs.
void BM_EmptyFrame(benchmark::State& state) {
  eng::Engine engine;
  engine.profile().SetEnabled(state.range(0) != 0);
  engine.Frame(kDt);
  for (auto _ : state) engine.Frame(kDt);
  state.counters["profiled"] = static_cast<double>(state.range(0));
}
BENCHMARK(BM_EmptyFrame)->Arg(0)->Arg(1);

// One read of the clock the frame profile uses.
void BM_SteadyClockRead(benchmark::State& state) {
  for (auto _ : state) benchmark::DoNotOptimize(std::chrono::steady_clock::now());
}
BENCHMARK(BM_SteadyClockRead);

}  // namespace

BENCHMARK_MAIN();
