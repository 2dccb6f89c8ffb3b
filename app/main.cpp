// salon: the game's executable. Picks a runner, loads "Piercing", and optionally
// plays itself (--autoplay N), prints a trace of what happens (--trace) and, at exit,
// the frame profile (--profile).
// Exit codes: 0 done; 1 the data directory is in use by another game; 2 an autoplayed
// visit got stuck; 3 the frame budget ran out before the visits were played; 128 + the
// signal when stopped by SIGTERM or SIGINT; CLI11's codes (100 and up) for a bad argument.
#include <signal.h>

#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>
#include <variant>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/trace.h"
#include "content/content.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/runtime/runner.h"
#include "platform/services/ads.h"
#include "platform/storage/data_dir.h"
#include "platform/storage/png.h"
#include "platform/storage/preferences.h"

namespace {

eng::VideoMode ParseVideo(const std::string& s) {
  if (s == "window") return eng::VideoMode::Window;
  if (s == "offscreen") return eng::VideoMode::Offscreen;
  if (s == "none") return eng::VideoMode::None;
  return eng::VideoMode::Auto;
}

constexpr double kGameSecondsPerVisit = 120;  // a visit that takes longer is stuck

volatile std::sig_atomic_t gStopSignal = 0;

// The run stops at the end of the frame, so whatever the game saved stays whole.
void StopOnSignals() {
  struct sigaction sa {};
  sa.sa_handler = [](int sig) { gStopSignal = sig; };
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

std::string SignalName(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : std::to_string(sig); }

}  // namespace

int main(int argc, char** argv) {
  auto parsed = app::ParseArguments(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) return *code;
  const app::Arguments& args = std::get<app::Arguments>(parsed);

  std::optional<app::Trace> tracer;
  if (args.trace) {
    eng::log::SetStderr(false);
    tracer.emplace(std::cout);
  }

  std::optional<std::filesystem::path> dirOverride;
  if (args.dataDir) dirOverride = std::filesystem::path(*args.dataDir);
  std::filesystem::path dir = eng::ResolveDataDir(dirOverride, "SmallStudio", "Salon");
  std::optional<eng::DataDirLock> lock;
  if (!dir.empty()) {
    lock.emplace(dir);
    if (lock->busy()) {
      std::cerr << "salon: " << lock->why() << "\n";
      return 1;
    }
    if (!lock->held()) eng::log::Warning(lock->why());
  }
  StopOnSignals();
  ResetGameStatics();

  eng::AdNetwork ads;  // outlives the engine: the scene's ad views unbind from it
  eng::RunnerOptions options;
  options.video = ParseVideo(args.video);
  options.fps = args.fps;
  options.seed = args.seed;
  options.frames = args.frames;
  eng::Runner runner(options);
  runner.Open(eng::Preferences::OpenInDataDir(dir));
  eng::Engine& engine = runner.engine();
  engine.profile().SetEnabled(args.profile);
  engine.services().pictures = eng::PictureStore(dir);
  if (args.probeUrl) GlobalValues::probeUrl = *args.probeUrl;
  if (args.screenshots && runner.mode() == eng::VideoMode::None) {
    std::cerr << "salon: --screenshots: no video could be opened (see the error above), so there is no picture to "
                 "save\n";
    return 1;
  }

  ads.Install(engine);

  content::RegisterContent(engine.world());
  if (tracer) {
    tracer->Attach(engine.world());
    tracer->Attach(engine.services());
  }

  std::optional<app::Autoplay> player;
  if (args.autoplay > 0) {
    player.emplace(engine, args.autoplay, kGameSecondsPerVisit);
    player->RemoveAdsFromMenu(args.autoplayRemoveAds);
    player->closeButton = [&ads, &engine]() -> std::optional<eng::Vec2> {
      if (!ads.IsInterstitialShowing()) return std::nullopt;
      return ads.CloseButtonRect(engine.screen()).center();
    };
    runner.SetInputOverride(&player->input());
    engine.world().OnSceneLoaded([&player](const std::string&) { player->OnSceneLoaded(); });
  }
  app::Trace::Chain(player ? &*player : nullptr);

  engine.world().LoadScene(args.scene);
  engine.world().ApplyPendingLoad();

  int exitCode = 0;
  int64_t lastShot = -1;
  runner.Run([&] {
    if (gStopSignal) return false;
    if (args.screenshots && runner.framesRun() / args.fps != lastShot) {
      lastShot = runner.framesRun() / args.fps;
      char name[64];
      std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(runner.framesRun()));
      eng::WritePng(std::filesystem::path(*args.screenshots) / name, runner.Screenshot());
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
  if (gStopSignal) {
    std::cerr << (player ? "autoplay" : "salon") << ": stopped by " << SignalName(gStopSignal);
    if (player) std::cerr << " after " << player->visitsDone() << " of " << args.autoplay << " visits";
    std::cerr << "\n";
    exitCode = 128 + gStopSignal;
  } else if (player && !player->done() && exitCode == 0) {
    std::cerr << "autoplay: the frame budget ran out after " << player->visitsDone() << " of " << args.autoplay
              << " visits\n";
    exitCode = 3;
  }
  app::Trace::Chain(nullptr);
  if (args.profile) std::cerr << engine.profile().Report();
  return exitCode;
}
