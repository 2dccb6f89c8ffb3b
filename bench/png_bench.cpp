// PNG encoding of the share picture: a salon frame at 1080 x 1920 rendered once on the
// offscreen GL context (llvmpipe), then encoded in memory and written to a file. The
// file's size is the bytes counter, so a faster encoder is seen next to what it costs;
// and the blank picture a headless run shares.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "content/content.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/runtime/runner.h"
#include "platform/storage/png.h"

namespace {

namespace fs = std::filesystem;

// The salon with the customer in the chair, as the share button captures it.
const eng::Image& SharePicture() {
  static const eng::Image picture = [] {
    eng::log::SetStderr(false);
    ResetGameStatics();
    eng::RunnerOptions o;
    o.video = eng::VideoMode::Offscreen;
    o.width = 1080;
    o.height = 1920;
    eng::Image shot;
    {
      eng::Runner runner(o);
      if (runner.Open() == eng::VideoMode::Offscreen) {
        eng::Engine& e = runner.engine();
        content::RegisterContent(e.world());
        e.world().LoadScene("Piercing");
        e.world().ApplyPendingLoad();
        e.RunFrames(120);
        shot = runner.Screenshot();
      }
    }
    ResetGameStatics();
    eng::log::SetStderr(true);
    return shot;
  }();
  return picture;
}

// Encodes the picture once an iteration and reports the file's size.
void EncodeEachIteration(benchmark::State& state, const eng::Image& picture) {
  size_t bytes = 0;
  for (auto _ : state) {
    auto png = eng::EncodePng(picture);
    if (!png) {
      state.SkipWithError("encoding failed");
      return;
    }
    bytes = png->size();
    benchmark::DoNotOptimize(png->data());
  }
  state.counters["bytes"] = static_cast<double>(bytes);
}

void BM_EncodeSharePicture(benchmark::State& state) {
  const eng::Image& picture = SharePicture();
  if (picture.rgba.empty()) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  EncodeEachIteration(state, picture);
}
BENCHMARK(BM_EncodeSharePicture)->Unit(benchmark::kMillisecond)->MinTime(2);

// The share picture of a headless run: the null renderer's blank screen.
void BM_EncodeBlankSharePicture(benchmark::State& state) {
  const eng::Image blank(1080, 1920);
  EncodeEachIteration(state, blank);
}
BENCHMARK(BM_EncodeBlankSharePicture)->Unit(benchmark::kMillisecond)->MinTime(1);

void BM_WriteSharePicture(benchmark::State& state) {
  const eng::Image& picture = SharePicture();
  if (picture.rgba.empty()) {
    state.SkipWithError("no offscreen GL context");
    return;
  }
  std::string tmpl = (fs::temp_directory_path() / "salon-png-XXXXXX").string();
  if (!::mkdtemp(tmpl.data())) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const fs::path file = fs::path(tmpl) / "share.png";
  for (auto _ : state) {
    if (!eng::WritePng(file, picture)) {
      state.SkipWithError("writing failed");
      break;
    }
  }
  std::error_code ec;
  state.counters["bytes"] = static_cast<double>(fs::file_size(file, ec));
  fs::remove_all(tmpl, ec);
}
BENCHMARK(BM_WriteSharePicture)->Unit(benchmark::kMillisecond)->MinTime(2);

void BM_DecodeSharePicture(benchmark::State& state) {
  const eng::Image& picture = SharePicture();
  auto png = picture.rgba.empty() ? std::nullopt : eng::EncodePng(picture);
  if (!png) {
    state.SkipWithError("no picture to decode");
    return;
  }
  for (auto _ : state) {
    auto image = eng::DecodePng(*png);
    benchmark::DoNotOptimize(image);
  }
}
BENCHMARK(BM_DecodeSharePicture)->Unit(benchmark::kMillisecond)->MinTime(1);

}  // namespace

BENCHMARK_MAIN();
