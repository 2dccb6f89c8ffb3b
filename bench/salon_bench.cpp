// The salon at play: one frame during a piercing visit, and whole visits of each kind
// played by the autoplay from the scene's load to the restart.
#include <benchmark/benchmark.h>

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "content/content.h"
#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/visit_events.h"
#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/state/global_values.h"
#include "game/tools/tools_controller.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/storage/preferences.h"

namespace {

constexpr float kDt = 1.0f / 60;

void ResetProcessState() {
  Manager::ResetStaticState();
  CharacterSelection::ResetStaticState();
  CamController::ResetStaticState();
  AudioManager::ResetStaticState();
  Ads_Script::ResetStaticState();
  AdsNetworkScript::ResetStaticState();
  GlobalValues::ResetStaticState();
  VisitEvents::Reset();
  eng::Preferences::SetCurrent(eng::Preferences::InMemory());
}

// One process's worth of game: engine, ad network, content and the autoplay.
struct Session {
  std::string job;
  eng::AdNetwork ads;
  std::unique_ptr<eng::Engine> engine;
  std::optional<app::Autoplay> player;

  // evenTurn false makes this scene's visit a task draw instead of a piercing.
  Session(uint64_t seed, bool evenTurn) {
    ResetProcessState();
    Manager::isEvenTurn = evenTurn;
    eng::Engine::Options options;
    options.seed = seed;
    engine = std::make_unique<eng::Engine>(std::move(options));
    ads.Install(*engine);
    content::RegisterContent(engine->world());
    player.emplace(*engine, 1, 60 * 120);
    player->closeButton = [this]() -> std::optional<eng::Vec2> {
      if (!ads.IsInterstitialShowing()) return std::nullopt;
      return ads.CloseButtonRect().center();
    };
    engine->input().SetSource(&player->input());
    VisitEvents::onVisit = [this](int, std::string_view j) {
      job = j;
      player->OnVisit(job);
    };
    VisitEvents::onPost = [this](const std::string&, int) { player->OnPost(); };
    engine->world().LoadScene("Piercing");
    engine->world().ApplyPendingLoad();
  }
  ~Session() { VisitEvents::Reset(); }

  bool Step() {
    engine->Frame(kDt);
    player->Step();
    return !player->done() && !player->failed();
  }
  // Plays until the visit has reached its restart; false if it got stuck.
  bool PlayVisit() {
    while (Step()) {
    }
    return player->done();
  }
};

// A seed whose visit is of the given kind (the draw is random but replayable).
std::optional<uint64_t> SeedFor(const std::string& job) {
  static std::map<std::string, uint64_t> found;
  if (auto it = found.find(job); it != found.end()) return it->second;
  for (uint64_t seed = 1; seed < 400; ++seed) {
    Session s(seed, job == "piercing");
    while (s.job.empty() && s.Step()) {
    }
    if (s.job == job) return found[job] = seed;
  }
  return std::nullopt;
}

void BM_SalonFrameDuringPiercing(benchmark::State& state) {
  eng::log::SetStderr(false);
  Session s(*SeedFor("piercing"), true);
  // Play on until the highlighter is out, then keep the finger moving to and fro.
  while (s.Step()) {
    Manager* m = s.engine->world().FindObjectOfType<Manager>();
    if (m && m->tools && m->tools->selectedToolTransform &&
        m->tools->selectedTool == ToolsController::Tools::Highlighter && !s.player->busy())
      break;
  }
  eng::ScriptedInput finger;
  s.engine->input().SetSource(&finger);
  int i = 0;
  for (auto _ : state) {
    if (finger.queued() == 0) {
      finger.Press({360, 640});
      for (int k = 1; k <= 60; ++k) finger.Hold({360.0f + static_cast<float>(k % 30) * 2, 640});
      finger.Release({360, 640});
    }
    s.engine->Frame(kDt);
    ++i;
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
    Session s(*seed, job == "piercing");
    if (!s.PlayVisit()) {
      state.SkipWithError((job + " visit did not complete: " + s.player->failure()).c_str());
      break;
    }
    state.counters["frames"] = static_cast<double>(s.engine->world().frameCount());
  }
  eng::log::SetStderr(true);
}
BENCHMARK_CAPTURE(BM_WholeVisit, piercing, std::string("piercing"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeVisit, clipper, std::string("clipper"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeVisit, remover, std::string("remover"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeVisit, bottle, std::string("bottle"))->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_WholeVisit, strip, std::string("strip"))->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
