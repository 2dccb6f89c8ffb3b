// The customers' models: reading one from its file (what a cold salon start pays once,
// for the customer it shows), and a frame of a customer's animator (motion sampling, cross-fade and the
// face's parts following the head bone), which headless runs pay too.
#include <benchmark/benchmark.h>

#include <string>

#include "content/content.h"
#include "content/customers.h"
#include "platform/animation/animator.h"
#include "platform/assets/gltf.h"
#include "platform/render/model_template.h"
#include "platform/runtime/engine.h"

namespace {

constexpr float kDt = 1.0f / 60;

std::string FileOf(int customer) {
  return std::string(SALON_ASSETS_DIR) + "/" + content::CustomerModelPath(customer) + ".glb";
}

void BM_LoadCustomerModel(benchmark::State& state) {
  const std::string path = FileOf(static_cast<int>(state.range(0)));
  size_t triangles = 0;
  for (auto _ : state) {
    eng::ModelLoadResult r = eng::LoadModel(path, {.decodeTextures = false});
    if (!r.model) state.SkipWithError(r.error.c_str());
    triangles = r.model ? r.model->TriangleCount() : 0;
    benchmark::DoNotOptimize(r.model);
  }
  state.counters["triangles"] = static_cast<double>(triangles);
}
BENCHMARK(BM_LoadCustomerModel)->Arg(0)->Arg(3)->Unit(benchmark::kMillisecond);

// One customer walking (the entry motion) in a scene of its own.
void BM_CustomerAnimatorFrame(benchmark::State& state) {
  eng::Engine engine;
  eng::ModelLibrary models(SALON_ASSETS_DIR);
  eng::Node& parent = engine.world().CreateNode("Customers");
  eng::Node& model = *content::BuildCustomerNodes(engine.world(), parent)[0];
  content::BuildCustomer(engine.world(), model, 0, content::CustomerModel(models, engine, 0));
  model.SetActive(true);
  auto& animator = model.RequireComponent<eng::Animator>();
  for (auto _ : state) animator.Advance(kDt);
  state.counters["tracks"] = static_cast<double>(animator.motions.front().tracks.size());
}
BENCHMARK(BM_CustomerAnimatorFrame)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
