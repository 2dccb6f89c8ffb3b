// salon in a browser: the same run as the desktop's executable (app/game_run.h), with
// its command line from the page (index.html turns the page's URL parameters into
// arguments), driven by the browser's main loop. The game steps at its fixed rate in
// real time: each animation frame runs the frames due since the last one and draws only
// the last (a device that draws slower than the game's rate still plays at its speed);
// past kMostFramesPerDraw the game slows down instead. The data directory is in the
// page's durable storage (platform/storage/web_storage.h), and no frame runs while an
// earlier frame's writes are still being saved there.
// The page hears of the first frame (Module.onFirstFrame) and of the end of the run
// (Module.onGameEnd, with the exit code, the frames run and drawn, and the drawn frames'
// time in the game).
// A recording named by the page (?replay=visit.rec, a path on the page's own origin) is
// fetched into the file system before the run starts; a run that records (?record=NAME)
// lets the page save the file as a download (Module.saveRecording, web/library_salon.js).
#include <emscripten.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <variant>

#include "app/command_line.h"
#include "app/game_run.h"
#include "app/recording.h"
#include "app/web_phone.h"
#include "game/state/global_values.h"
#include "platform/services/services.h"
#include "platform/services/web_host.h"
#include "platform/storage/preferences.h"
#include "platform/storage/web_storage.h"

// The EM_JS bodies below are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, salon_first_frame, (), {
  if (Module.onFirstFrame) Module.onFirstFrame();
});
extern "C" void salon_offer_recording(const char* path);  // web/library_salon.js
EM_JS(void, salon_game_ended,
      (int code, int frames, int drawn, double meanMs, double worstMs, double intervalMs), {
  if (Module.onGameEnd)
    Module.onGameEnd(code, {steps: frames, frames: drawn, meanMs: meanMs, worstMs: worstMs, intervalMs: intervalMs});
});
// clang-format on

// SDL asks EGL for GL entry points only for checks of its own that a browser's WebGL 2
// answers without them (it takes a missing one for "not supported"); the game calls GL
// directly. Answering none keeps emscripten's lookup of every GL function, and the
// JavaScript of each, out of the build: a seventh of salon.js as sent.
extern "C" void* eglGetProcAddress(const char* /*name*/) { return nullptr; }

namespace {

// A third of a second of game time per animation frame at most: a slower device plays
// the game slowed down rather than in jumps.
constexpr int kMostFramesPerDraw = 20;

// Lives as long as the page: the browser calls Frame long after main has returned.
struct WebGame {
  explicit WebGame(app::Arguments args) : run(std::move(args)) {}
  app::GameRun run;
  uint64_t savedWrites = 0;
  double owedMs = 0;     // real time not yet stepped
  double lastCall = -1;  // page clock of the last animation frame
  int64_t drawn = 0;
  double drawMs = 0;  // in the drawn frames' Frame, summed
  double worstMs = 0;
  double firstAt = 0;  // when the first drawn frame started (page clock, ms)
  double lastAt = 0;
  uint32_t hidesSeen = 0;  // the page's count of times it was hidden, as last seen
  bool ended = false;
};

// Starts saving what the game wrote; true when a copy is now in flight.
bool SaveIfWritten(WebGame& game) {
  const uint64_t writes = game.run.runner().engine().preferences().fileWrites();
  if (writes == game.savedWrites) return false;
  game.savedWrites = writes;
  eng::web::PersistFiles();
  return true;
}

// The frames due by the page's clock: the real time since the last animation frame in
// whole frames of the game, at least one when the first is still owed.
int FramesDue(WebGame& game, double now) {
  const double frameMs = 1000.0 / std::max(1, game.run.arguments().fps);
  if (game.lastCall < 0)
    game.owedMs = frameMs;
  else
    game.owedMs += now - game.lastCall;
  game.lastCall = now;
  const int due = static_cast<int>(std::min<double>(kMostFramesPerDraw, std::floor(game.owedMs / frameMs)));
  game.owedMs = std::min(game.owedMs - due * frameMs, frameMs);  // time past the most is not owed
  return due;
}

void End(WebGame& game) {
  game.ended = true;
  const int code = game.run.Finish();
  SaveIfWritten(game);
  eng::web::PersistFiles();  // pictures and anything else the run left
  emscripten_cancel_main_loop();
  const auto n = static_cast<double>(std::max<int64_t>(1, game.drawn));
  salon_game_ended(code, static_cast<int>(game.run.runner().framesRun()), static_cast<int>(game.drawn), game.drawMs / n,
                   game.worstMs, n > 1 ? (game.lastAt - game.firstAt) / (n - 1) : 0);
}

void Frame(void* arg) {
  auto& game = *static_cast<WebGame*>(arg);
  if (game.ended || eng::web::Persisting()) return;  // an earlier frame's writes are not saved yet
  const int64_t framesRun = game.run.runner().framesRun();
  app::web::ReportClock(framesRun, static_cast<double>(framesRun) / std::max(1, game.run.arguments().fps));
  if (app::web::HiddenSince(game.hidesSeen)) {  // the clock stops here and goes on from here when shown
    game.lastCall = -1;
    if (app::web::PageHidden()) return;
  }
  const int due = FramesDue(game, emscripten_get_now());
  for (int i = 1; i <= due; ++i) {
    const bool draw = i == due;
    const int64_t before = game.run.runner().framesRun();
    const double start = emscripten_get_now();
    const bool more = game.run.Frame(draw);
    const double ms = emscripten_get_now() - start;
    if (draw && game.run.runner().framesRun() > before) {  // not the call that found the frames spent
      if (game.drawn == 0) game.firstAt = start;
      game.lastAt = start;
      ++game.drawn;
      game.drawMs += ms;
      game.worstMs = std::max(game.worstMs, ms);
      if (game.drawn == 1) salon_first_frame();
    }
    if (!more) return End(game);
    if (SaveIfWritten(game)) {  // the next frame waits for the copy; the frames left stay owed
      game.owedMs += (due - i) * (1000.0 / std::max(1, game.run.arguments().fps));
      return;
    }
  }
}

void Begin(app::Arguments args) {
  auto* game = new WebGame(std::move(args));
  game->run.onEngine = [](eng::Engine& engine) {
    eng::Services& services = engine.services();
    services.share = std::make_unique<eng::WebShareSheet>();
    services.http = std::make_unique<eng::WebHttpClient>();
    eng::WebHttpClient::Prefetch(GlobalValues::probeUrl);
  };
  if (auto code = game->run.Start()) {
    salon_game_ended(*code, 0, 0, 0, 0, 0);
    return;
  }
  if (game->run.arguments().record) salon_offer_recording(game->run.arguments().record->c_str());
  app::web::WatchVisits(game->run.runner().engine());
  eng::web::PersistFiles();  // the store's file as it opened
  emscripten_set_main_loop_arg(Frame, game, 0, false);
}

// The recording the page named, while it is fetched.
struct Fetching {
  app::Arguments args;
  std::string url;
};

constexpr const char* kFetchedRecording = "/tmp/replay.rec";

void RecordingFetched(unsigned, void* arg, const char* file) {
  std::unique_ptr<Fetching> f(static_cast<Fetching*>(arg));
  f->args.replay = file;
  Begin(std::move(f->args));
}

void RecordingNotFetched(unsigned, void* arg, int status) {
  std::unique_ptr<Fetching> f(static_cast<Fetching*>(arg));
  std::fprintf(stderr, "salon: --replay %s: the page could not fetch it (HTTP status %d)\n", f->url.c_str(), status);
  salon_game_ended(app::kExitRecordingFile, 0, 0, 0, 0, 0);
}

// Only the page's own origin: a path, never another site's address.
bool OnThisOrigin(const std::string& url) {
  return !url.empty() && url.find("://") == std::string::npos && url.rfind("//", 0) != 0 &&
         url.find(':') == std::string::npos;
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = app::ParseArguments(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) {
    salon_game_ended(*code, 0, 0, 0, 0, 0);
    return *code;
  }
  app::Arguments args = std::get<app::Arguments>(std::move(parsed));
  if (args.video == "auto") args.video = "window";  // the page's canvas
  // A replay plays in a data directory of its own, never the player's saved game.
  if (!args.dataDir && !args.replay) args.dataDir = eng::web::kDataDir;
  if (!args.probeUrl && !args.replay) {  // the site's own: a browser refuses another origin's answer
    std::string own = app::web::OwnProbeAddress();
    if (!own.empty()) args.probeUrl = std::move(own);
  }
  if (!args.replay) {
    Begin(std::move(args));
    return 0;
  }
  if (!OnThisOrigin(*args.replay)) {
    std::fprintf(stderr, "salon: --replay %s: only a path on this page's origin is fetched\n", args.replay->c_str());
    salon_game_ended(app::kExitRecordingFile, 0, 0, 0, 0, 0);
    return app::kExitRecordingFile;
  }
  auto* fetching = new Fetching{std::move(args), {}};
  fetching->url = *fetching->args.replay;
  emscripten_async_wget2(fetching->url.c_str(), kFetchedRecording, "GET", "", fetching, RecordingFetched,
                         RecordingNotFetched, nullptr);
  return 0;
}
