#include "app/game_run.h"

#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>

#include "content/content.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/storage/files.h"
#include "platform/storage/png.h"
#include "platform/storage/preferences.h"

namespace app {
namespace {

eng::VideoMode ParseVideo(const std::string& s) {
  if (s == "window") return eng::VideoMode::Window;
  if (s == "offscreen") return eng::VideoMode::Offscreen;
  if (s == "none") return eng::VideoMode::None;
  return eng::VideoMode::Auto;
}

constexpr double kGameSecondsPerVisit = 120;  // a visit that takes longer is stuck
constexpr int kExitNotSaved = 4;

std::string SignalName(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : std::to_string(sig); }

}  // namespace

GameRun::GameRun(Arguments args) : args_(std::move(args)) {}

GameRun::~GameRun() { Trace::Chain(nullptr); }

std::optional<int> GameRun::Start() {
  if (args_.trace) {
    // A reader that goes away (a closed pipe) shows as a failed write, which ends the
    // run at the end of its frame, not as a signal that kills it mid-frame.
    std::signal(SIGPIPE, SIG_IGN);
    eng::log::SetStderr(false);
    tracer_.emplace(std::cout);
  }

  std::optional<std::filesystem::path> dirOverride;
  if (args_.dataDir) dirOverride = std::filesystem::path(*args_.dataDir);
  dir_ = eng::ResolveDataDir(dirOverride, "SmallStudio", "Salon");
  if (!dir_.empty()) {
    lock_.emplace(dir_);
    if (!lock_->held()) {
      std::cerr << "salon: " << lock_->why() << "\n";
      return 1;
    }
    eng::RemoveWriteLeftovers(dir_);  // a kill mid-write left them; no write of ours runs yet
  }
  ResetGameStatics();

  eng::RunnerOptions options;
  options.video = ParseVideo(args_.video);
  options.fps = args_.fps;
  options.seed = args_.seed;
  options.frames = args_.frames;
  options.windowWidth = args_.width;
  options.windowHeight = args_.height;
  options.renderScale = args_.renderScale;
  runner_ = std::make_unique<eng::Runner>(options);
  runner_->Open(eng::Preferences::OpenInDataDir(dir_));
  eng::Engine& engine = runner_->engine();
  engine.profile().SetEnabled(args_.profile);
  engine.services().pictures = eng::PictureStore(dir_);
  if (args_.probeUrl) GlobalValues::probeUrl = *args_.probeUrl;
  if (onEngine) onEngine(engine);
  if (args_.screenshots && runner_->mode() == eng::VideoMode::None) {
    std::cerr << "salon: --screenshots: no video could be opened (see the error above), so there is no picture to "
                 "save\n";
    return 1;
  }

  ads_.Install(engine);

  content::RegisterContent(engine.world());
  if (tracer_) {
    tracer_->Attach(engine.world());
    tracer_->Attach(engine.services());
  }

  if (args_.autoplay > 0) {
    player_.emplace(engine, args_.autoplay, kGameSecondsPerVisit);
    player_->RemoveAdsFromMenu(args_.autoplayRemoveAds);
    player_->closeButton = [this]() -> std::optional<eng::Vec2> {
      if (!ads_.IsInterstitialShowing()) return std::nullopt;
      return ads_.CloseButtonRect(runner_->engine().screen()).center();
    };
    runner_->SetInputOverride(&player_->input());
    engine.world().OnSceneLoaded([this](const std::string&) { player_->OnSceneLoaded(); });
  }
  Trace::Chain(player_ ? &*player_ : nullptr);

  engine.world().LoadScene(args_.scene);
  engine.world().ApplyPendingLoad();
  runner_->Begin();
  return std::nullopt;
}

bool GameRun::Frame(bool draw) {
  // Nobody sees an offscreen frame unless it is saved.
  if (runner_->mode() == eng::VideoMode::Offscreen) draw = ShotDue(runner_->framesRun() + 1);
  return runner_->Step([this] { return AfterFrame(); }, draw);
}

bool GameRun::ShotDue(int64_t frame) const { return args_.screenshots && frame / args_.fps != lastShot_; }

bool GameRun::AfterFrame() {
  if (stopRequested && stopRequested()) return false;
  if (tracer_ && tracer_->readerGone()) {
    traceGone_ = true;
    return false;
  }
  if (ShotDue(runner_->framesRun())) {
    lastShot_ = runner_->framesRun() / args_.fps;
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(runner_->framesRun()));
    eng::WritePng(std::filesystem::path(*args_.screenshots) / name, runner_->Screenshot());
  }
  if (!player_) return true;
  player_->Step();
  if (player_->failed()) {
    std::cerr << "autoplay: " << player_->failure() << "\n";
    exitCode_ = 2;
    return false;
  }
  return !player_->done();
}

int GameRun::Finish(int stopSignal) {
  runner_->End();
  if (stopSignal) {
    std::cerr << (player_ ? "autoplay" : "salon") << ": stopped by " << SignalName(stopSignal);
    if (player_) std::cerr << " after " << player_->visitsDone() << " of " << args_.autoplay << " visits";
    std::cerr << "\n";
    exitCode_ = 128 + stopSignal;
  } else if (traceGone_) {
    std::cerr << (player_ ? "autoplay" : "salon") << ": the trace's reader went away after "
              << runner_->framesRun() << " frames; the run ends there\n";
    exitCode_ = 128 + SIGPIPE;  // what a shell expects of a program whose pipe closed
  } else if (player_ && !player_->done() && exitCode_ == 0) {
    std::cerr << "autoplay: the frame budget ran out after " << player_->visitsDone() << " of " << args_.autoplay
              << " visits\n";
    exitCode_ = 3;
  }
  const eng::Preferences& store = runner_->engine().preferences();
  if (store.hasPending()) {
    std::cerr << "salon: the settings could not be saved to " << store.file() << " (see the errors above); what "
              << "changed in this run is lost\n";
    if (exitCode_ == 0) exitCode_ = kExitNotSaved;
  }
  Trace::Chain(nullptr);
  if (args_.profile) {
    std::cerr << runner_->engine().profile().Report();
    std::cerr << "render scale " << runner_->renderScale() << "\n";
  }
  return exitCode_;
}

}  // namespace app
