// Reading the committed models cold: every model the salon uses, as a headless run reads
// them (shapes only) and as a run that draws reads them (textures decoded too).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/assets/gltf.h"

namespace {

std::vector<std::string> ModelFiles() {
  std::vector<std::string> files;
  for (const auto& e : std::filesystem::recursive_directory_iterator(SALON_ASSETS_DIR))
    if (e.path().extension() == ".glb" && e.path().parent_path().filename() != "test") files.push_back(e.path());
  return files;
}

void LoadAll(benchmark::State& state, bool decode) {
  const std::vector<std::string> files = ModelFiles();
  size_t triangles = 0, bytes = 0;
  for (auto _ : state) {
    triangles = 0;
    for (const std::string& f : files) {
      eng::ModelLoadResult r = eng::LoadModel(f, {.decodeTextures = decode});
      if (!r.model)
        state.SkipWithError(("cannot read " + f).c_str());
      else
        triangles += r.model->TriangleCount();
    }
  }
  for (const std::string& f : files) bytes += std::filesystem::file_size(f);
  state.counters["models"] = static_cast<double>(files.size());
  state.counters["triangles"] = static_cast<double>(triangles);
  state.counters["file_kB"] = static_cast<double>(bytes) / 1024;
}

void BM_LoadModelsShapesOnly(benchmark::State& state) { LoadAll(state, false); }
void BM_LoadModelsWithTextures(benchmark::State& state) { LoadAll(state, true); }
BENCHMARK(BM_LoadModelsShapesOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LoadModelsWithTextures)->Unit(benchmark::kMillisecond);

// One model each, shapes only: what a file costs by itself.
void BM_LoadOneModel(benchmark::State& state) {
  const std::string file = ModelFiles().at(static_cast<size_t>(state.range(0)));
  for (auto _ : state) benchmark::DoNotOptimize(eng::LoadModel(file, {.decodeTextures = false}));
  state.SetLabel(std::filesystem::path(file).parent_path().filename().string() + "/" +
                 std::filesystem::path(file).stem().string());
}
BENCHMARK(BM_LoadOneModel)->DenseRange(0, 16)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
