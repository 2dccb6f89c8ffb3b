/*
 * Builds a run of the game, steps it and turns its outcome into a process exit code. Start() lets
 * a recording replace the command line's values, claims the data directory, opens the engine, puts
 * in services and input, then loads the first scene. Frame() hands AfterFrame() to the runner, and
 * its result decides whether the run goes on. Finish() reads what those frames left in exitCode_,
 * traceGone_ and the autoplay, so it needs a Start() that succeeded.
 */
#include "app/game_run.h"

#include <algorithm>
#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>

#include "content/content.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/services/capture.h"
#include "platform/services/services.h"
#include "platform/services/share.h"
#include "platform/services/share_panel.h"
#include "platform/storage/files.h"
#include "platform/storage/png.h"
#include "platform/storage/preferences.h"

namespace app {
namespace {

// Text that matches no mode, "auto" included, gives Auto.
eng::VideoMode ParseVideo(const std::string& s) {
  if (s == "window") return eng::VideoMode::Window;
  if (s == "offscreen") return eng::VideoMode::Offscreen;
  if (s == "none") return eng::VideoMode::None;
  return eng::VideoMode::Auto;
}

constexpr double kGameSecondsPerVisit = 120;  // a visit that takes longer is stuck
// Used only when no earlier code was set, so it does not hide why a run stopped.
constexpr int kExitNotSaved = 4;

std::string SignalName(int sig) { return sig == SIGTERM ? "SIGTERM" : sig == SIGINT ? "SIGINT" : std::to_string(sig); }

const char* VideoName(eng::VideoMode m) {
  switch (m) {
    case eng::VideoMode::Window: return "window";
    case eng::VideoMode::Offscreen: return "offscreen";
    default: return "none";
  }
}

// Prints the refusal and hands back its code, so a caller can report and return in one statement.
int Refuse(const std::string& file, const Refusal& refusal) {
  std::cerr << "salon: --replay " << file << ": " << refusal.message << "\n";
  return refusal.exitCode;
}

}  // namespace

GameRun::GameRun(Arguments args) : args_(std::move(args)) {}

// Trace's chain may hold a pointer to player_, so it is cleared before the members go. A replay's
// temporary directory is removed only after the autoplay, the engine and the lock that use it are
// gone. With a data directory from the command line replayDir_ stays empty, and that directory is
// kept.
GameRun::~GameRun() {
  Trace::Chain(nullptr);
  if (replayDir_.empty()) return;
  player_.reset();
  runner_.reset();
  lock_.reset();
  // The error_code overload reports a failed removal here instead of throwing out of a destructor.
  std::error_code ignored;
  std::filesystem::remove_all(replayDir_, ignored);
}

// Writes the recording's values over args_, so the rest of Start() sets up a replay through the
// same code as an ordinary run.
std::optional<int> GameRun::LoadReplay() {
  auto read = ReadRecording(*args_.replay);
  if (const Refusal* refusal = std::get_if<Refusal>(&read)) return Refuse(*args_.replay, *refusal);
  Recording& rec = std::get<Recording>(read);
  if (auto refusal = CheckBuild(rec, BuildVersion(), args_.replayAnyBuild)) return Refuse(*args_.replay, *refusal);
  if (args_.replayAnyBuild && rec.header.build != BuildVersion())
    std::cerr << "salon: --replay " << *args_.replay << ": made by build " << rec.header.build << ", replayed by "
              << BuildVersion() << "\n";
  args_.seed = rec.header.seed;
  args_.fps = rec.header.fps;
  args_.scene = rec.header.scene;
  args_.probeUrl = rec.header.probeUrl;
  // The recording's length is the upper limit: with 250 frames recorded, --frames 100 plays 100,
  // while --frames 400 or no --frames plays 250.
  args_.frames = std::min(args_.frames.value_or(rec.framesToReplay()), rec.framesToReplay());
  args_.trace = true;
  // Only the default is changed; a video mode named on the command line still holds.
  if (args_.video == "auto") args_.video = "none";
  replay_ = std::move(rec);
  return std::nullopt;
}

// Without a data directory in the arguments this creates one and sets dir_. Otherwise dir_ must
// already be resolved and locked, and only the settings are written.
std::optional<int> GameRun::MakeReplayDir() {
  if (!args_.dataDir) {
    // mkdtemp replaces the X's in place, so the string must be writable and afterwards holds the
    // real path.
    std::string pattern = (std::filesystem::temp_directory_path() / "salon-replay-XXXXXX").string();
    if (!::mkdtemp(pattern.data())) {
      std::cerr << "salon: --replay: no temporary data directory: " << std::strerror(errno) << "\n";
      return 1;
    }
    replayDir_ = pattern;
    dir_ = replayDir_;
  }
  auto store = eng::Preferences::OpenInDataDir(dir_);
  for (const auto& [key, value] : replay_->header.settings) store->SetInt(key, value);
  return std::nullopt;
}

std::optional<int> GameRun::StartReplay() {
  eng::Engine& engine = runner_->engine();
  if (auto refusal = CheckScreen(*replay_, engine.screen())) return Refuse(*args_.replay, *refusal);
  // The share panel takes the finger while it shows: the replay has it in front of the
  // game exactly when the recorded run had, or the same touches would land elsewhere.
  if (replay_->header.sharePanel && !SharePanelShows()) {
    if (runner_->mode() != eng::VideoMode::Window) eng::SharePanel::Install(engine);  // a window has it
    engine.services().share = std::make_unique<eng::DesktopShareSheet>(true);
  } else if (!replay_->header.sharePanel && SharePanelShows()) {
    engine.services().share = std::make_unique<eng::DesktopShareSheet>(false);
  }
  // The runner gets a plain pointer, so the input is kept in a member declared before runner_,
  // which is destroyed after it.
  replayInput_ = std::make_unique<ReplayInput>(engine, replay_->pointer);
  runner_->SetInputOverride(replayInput_.get());
  return std::nullopt;
}

// Describes the run as it came out, with the video mode that opened and the probe address in
// force, so it is called after both are settled.
RecordingHeader GameRun::HeaderOfThisRun() const {
  RecordingHeader h;
  h.build = BuildVersion();
  h.video = VideoName(runner_->mode());
  h.sharePanel = SharePanelShows();
  h.fps = args_.fps;
  h.seed = args_.seed;
  h.scene = args_.scene;
  h.probeUrl = GlobalValues::probeUrl;
  h.commandLine = args_.commandLine;
  return h;
}

bool GameRun::SharePanelShows() const {
  // Null when there is no share service or a host has put in another kind; both count as no panel.
  const auto* sheet = dynamic_cast<const eng::DesktopShareSheet*>(runner_->engine().services().share.get());
  return runner_->mode() == eng::VideoMode::Window && sheet && sheet->window();
}

std::optional<int> GameRun::Start() {
  // Comes first because it changes the seed, frame rate, scene, trace and video that later steps
  // read.
  if (args_.replay) {
    if (auto code = LoadReplay()) return code;
  }
  if (args_.record) {
    std::string why;
    if (!recorder_.Open(*args_.record, why)) {
      std::cerr << "salon: --record: " << why << "\n";
      return kExitRecordingFile;
    }
  }
  if (args_.trace) {
    // A reader that goes away (a closed pipe) shows as a failed write, which ends the
    // run at the end of its frame, not as a signal that kills it mid-frame.
    std::signal(SIGPIPE, SIG_IGN);
    eng::log::SetStderr(false);
    tracer_.emplace(*traceOut);
  }

  std::optional<std::filesystem::path> dirOverride;
  if (args_.dataDir) dirOverride = std::filesystem::path(*args_.dataDir);
  if (replay_ && !args_.dataDir) {
    if (auto code = MakeReplayDir()) return code;
  } else {
    dir_ = eng::ResolveDataDir(dirOverride, "SmallStudio", "Salon");
  }
  // An empty path leaves nothing to lock or clean up, and the run goes on.
  if (!dir_.empty()) {
    // Taken before leftovers are removed, or a file another run is still writing could be deleted.
    lock_.emplace(dir_);
    if (!lock_->held()) {
      std::cerr << "salon: " << lock_->why() << "\n";
      return 1;
    }
    eng::RemoveWriteLeftovers(dir_);  // a kill mid-write left them; no write of ours runs yet
  }
  // A named directory may be in use by another run, so its settings are written only once the lock
  // is held.
  if (replay_ && args_.dataDir) {
    if (auto code = MakeReplayDir()) return code;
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
  if (replay_) {
    if (auto code = StartReplay()) return code;
  }
  engine.profile().SetEnabled(args_.profile);
  engine.services().pictures = eng::PictureStore(dir_);
  if (args_.probeUrl) GlobalValues::probeUrl = *args_.probeUrl;
  if (onEngine) onEngine(engine);
  // After the host's own client: what the game gets from the network is recorded, or
  // answered from the recording.
  if (args_.record)
    engine.services().http = std::make_unique<RecordingHttp>(std::move(engine.services().http), recorder_);
  if (replay_) engine.services().http = std::make_unique<ReplayHttp>(replay_->answers);
  // Checked only now because the mode in use is known once the runner has opened.
  if (args_.screenshots && runner_->mode() == eng::VideoMode::None) {
    std::cerr << "salon: --screenshots: no video could be opened (see the error above), so there is no picture to "
                 "save\n";
    return 1;
  }

  ads_.Install(engine);

  content::RegisterContent(engine.world());
  // Attached after the host, HTTP and ad services are in place, so the trace taps the ones the
  // game will use.
  if (tracer_) {
    tracer_->Attach(engine.world());
    tracer_->Attach(engine.services());
  }

  if (args_.autoplay > 0) {
    player_.emplace(engine, args_.autoplay, kGameSecondsPerVisit);
    player_->RemoveAdsFromMenu(args_.autoplayRemoveAds);
    // Asked for at the time of use: no position without an interstitial, otherwise the button's
    // centre for the current screen.
    player_->closeButton = [this]() -> std::optional<eng::Vec2> {
      if (!ads_.IsInterstitialShowing()) return std::nullopt;
      return ads_.CloseButtonRect(runner_->engine().screen()).center();
    };
    runner_->SetInputOverride(&player_->input());
    engine.world().OnSceneLoaded([this](const std::string&) { player_->OnSceneLoaded(); });
  }
  Trace::Chain(player_ ? &*player_ : nullptr);
  // Started before the scene loads, so that what loading does falls within the recording.
  if (args_.record) recorder_.Start(engine, HeaderOfThisRun());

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

// Whole-number division gives one picture per second of game time. At 60 fps frame 1 is due (0
// against -1), frames 2 to 59 are not, and frame 60 is (1 against 0).
bool GameRun::ShotDue(int64_t frame) const { return args_.screenshots && frame / args_.fps != lastShot_; }

// The stop checks come first, so a frame that ends the run that way saves no picture and gives the
// autoplay no move.
bool GameRun::AfterFrame() {
  if (stopRequested && stopRequested()) return false;
  if (tracer_ && tracer_->readerGone()) {
    traceGone_ = true;
    return false;
  }
  if (args_.record || replay_) {
    // A picture the game asked for is written before the next frame, so when a share
    // reaches the sheet does not depend on the machine's speed, in the recorded run as
    // in its replay.
    eng::ScreenCapture& capture = *runner_->engine().services().capture;
    if (capture.inFlight() > 0) capture.Flush();
  }
  if (ShotDue(runner_->framesRun())) {
    lastShot_ = runner_->framesRun() / args_.fps;
    char name[64];
    std::snprintf(name, sizeof name, "frame_%06lld.png", static_cast<long long>(runner_->framesRun()));
    eng::WritePng(std::filesystem::path(*args_.screenshots) / name, runner_->Screenshot());
  }
  // Without autoplay nothing further here ends the run.
  if (!player_) return true;
  player_->Step();
  if (player_->failed()) {
    std::cerr << "autoplay: " << player_->failure() << "\n";
    exitCode_ = 2;
    return false;
  }
  return !player_->done();
}

// One reason for stopping is reported, in order: a signal, a lost trace reader, a spent frame
// budget. Later problems set the code only while it is still 0.
int GameRun::Finish(int stopSignal) {
  runner_->End();
  if (stopSignal) {
    std::cerr << (player_ ? "autoplay" : "salon") << ": stopped by " << SignalName(stopSignal);
    if (player_) std::cerr << " after " << player_->visitsDone() << " of " << args_.autoplay << " visits";
    std::cerr << "\n";
    // The shell's convention: SIGINT (2) gives 130 and SIGTERM (15) gives 143.
    exitCode_ = 128 + stopSignal;
  } else if (traceGone_) {
    std::cerr << (player_ ? "autoplay" : "salon") << ": the trace's reader went away after " << runner_->framesRun()
              << " frames; the run ends there\n";
    exitCode_ = 128 + SIGPIPE;  // what a shell expects of a program whose pipe closed
  } else if (player_ && !player_->done() && exitCode_ == 0) {
    std::cerr << "autoplay: the frame budget ran out after " << player_->visitsDone() << " of " << args_.autoplay
              << " visits\n";
    exitCode_ = 3;
  }
  if (args_.record) recorder_.End(runner_->framesRun());
  // Left out after a signal, since that run may have stopped before the last whole line.
  if (replay_ && replay_->cutShort() && !stopSignal) {
    std::cerr << "salon: --replay " << *args_.replay << ": the recording was cut short (" << replay_->wholeLines
              << " whole lines" << (replay_->cutMidLine ? " and a part line" : "") << "); replayed its "
              << runner_->framesRun() << " frames up to the last whole line\n";
    if (exitCode_ == 0) exitCode_ = kExitReplayedCutShort;
  }
  const eng::Preferences& store = runner_->engine().preferences();
  if (store.hasPending()) {
    std::cerr << "salon: the settings could not be saved to " << store.file() << " (see the errors above); what "
              << "changed in this run is lost\n";
    if (exitCode_ == 0) exitCode_ = kExitNotSaved;
  }
  // The destructor does this too, for runs that end without reaching Finish().
  Trace::Chain(nullptr);
  if (args_.profile) {
    std::cerr << runner_->engine().profile().Report();
    std::cerr << "render scale " << runner_->renderScale() << "\n";
  }
  return exitCode_;
}

}  // namespace app
