// salon: the game's executable. Picks a runner, loads "Piercing", and optionally
// plays itself (--autoplay N) and prints a trace of what happens (--trace).
#include <CLI/CLI.hpp>

#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/autoplay.h"
#include "app/trace.h"
#include "content/content.h"
#include "platform/log/log.h"
#include "platform/runtime/runner.h"
#include "platform/services/ads.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/png.h"
#include "platform/storage/preferences.h"

namespace {

std::optional<eng::VideoMode> ParseVideo(const std::string& s) {
  if (s == "window") return eng::VideoMode::Window;
  if (s == "offscreen") return eng::VideoMode::Offscreen;
  if (s == "none") return eng::VideoMode::None;
  if (s == "auto") return eng::VideoMode::Auto;
  return std::nullopt;
}

constexpr int kFrameBudgetPerVisit = 60 * 120;  // two minutes of game time

}  // namespace

int main(int argc, char** argv) {
  CLI::App cli{"Salon: a piercing and grooming salon"};
  std::string video = "auto";
  std::optional<std::string> dataDir;
  uint64_t seed = 1;
  int fps = 60;
  std::optional<int64_t> frames;
  int autoplay = 0;
  bool trace = false;
  std::optional<std::string> screenshots;
  cli.add_option("--video", video, "window, offscreen or none (default: a window when a display exists)")
      ->check(CLI::IsMember({"auto", "window", "offscreen", "none"}));
  cli.add_option("--data-dir", dataDir, "where preferences and pictures are kept");
  cli.add_option("--seed", seed, "seed of the random generator");
  cli.add_option("--fps", fps, "frames per second of the fixed frame time")->check(CLI::Range(1, 1000));
  cli.add_option("--frames", frames, "stop after this many frames")->check(CLI::NonNegativeNumber);
  cli.add_option("--autoplay", autoplay, "play this many visits by pointer input, then exit")
      ->check(CLI::NonNegativeNumber);
  cli.add_flag("--trace", trace, "print one line per observable event");
  cli.add_option("--screenshots", screenshots, "save a PNG of the screen every second into this directory");
  CLI11_PARSE(cli, argc, argv);

  std::optional<app::Trace> tracer;
  if (trace) {
    eng::log::SetStderr(false);
    tracer.emplace(std::cout);
  }

  std::optional<std::filesystem::path> dirOverride;
  if (dataDir) dirOverride = std::filesystem::path(*dataDir);
  std::filesystem::path dir = eng::ResolveDataDir(dirOverride, "SmallStudio", "Salon");
  eng::Preferences::SetCurrent(eng::Preferences::OpenInDataDir(dir));

  eng::AdNetwork ads;  // outlives the engine: the scene's ad views unbind from it
  eng::RunnerOptions options;
  options.video = *ParseVideo(video);
  options.fps = fps;
  options.seed = seed;
  options.frames = frames;
  eng::Runner runner(options);
  runner.Open();
  eng::Engine& engine = runner.engine();

  ads.Install(engine);

  content::RegisterContent(engine.world());
  if (tracer) tracer->Attach(engine.world());

  std::optional<app::Autoplay> player;
  if (autoplay > 0) {
    player.emplace(engine, autoplay, kFrameBudgetPerVisit);
    player->closeButton = [&ads]() -> std::optional<eng::Vec2> {
      if (!ads.IsInterstitialShowing()) return std::nullopt;
      return ads.CloseButtonRect().center();
    };
    runner.SetInputOverride(&player->input());
    engine.world().OnSceneLoaded([&player](const std::string&) { player->OnSceneLoaded(); });
  }
  app::Trace::Chain(player ? &*player : nullptr);

  engine.world().LoadScene("Piercing");
  engine.world().ApplyPendingLoad();

  int exitCode = 0;
  int64_t lastShot = -1;
  runner.Run([&] {
    if (screenshots && runner.framesRun() / fps != lastShot) {
      lastShot = runner.framesRun() / fps;
      std::filesystem::create_directories(*screenshots);
      char name[64];
      std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(runner.framesRun()));
      eng::WritePng(std::filesystem::path(*screenshots) / name, runner.Screenshot());
    }
    if (!player) return true;
    player->Step();
    if (player->failed()) {
      std::cerr << "autoplay: " << player->failure() << "\n";
      exitCode = 2;
      return false;
    }
    return !player->done();
  });
  if (player && !player->done() && exitCode == 0) {
    std::cerr << "autoplay: the frame budget ran out after " << player->visitsDone() << " of " << autoplay
              << " visits\n";
    exitCode = 3;
  }
  app::Trace::Chain(nullptr);
  return exitCode;
}
