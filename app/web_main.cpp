// salon in a browser: the same run as the desktop's executable (app/game_run.h), with
// its command line from the page (index.html turns the page's URL parameters into
// arguments), driven by the browser's main loop: one frame per animation frame. The data
// directory is in the page's durable storage (platform/storage/web_storage.h), and no
// frame runs while the last frame's writes are still being saved there.
// The page hears of the first frame (Module.onFirstFrame) and of the end of the run
// (Module.onGameEnd, with the exit code and the frames' time in the game).
#include <emscripten.h>

#include <algorithm>
#include <memory>
#include <variant>

#include "app/command_line.h"
#include "app/game_run.h"
#include "game/state/global_values.h"
#include "platform/services/services.h"
#include "platform/services/web_host.h"
#include "platform/storage/preferences.h"
#include "platform/storage/web_storage.h"

EM_JS(void, salon_first_frame, (), {
  if (Module.onFirstFrame) Module.onFirstFrame();
});
EM_JS(void, salon_game_ended, (int code, int frames, double meanMs, double worstMs, double intervalMs), {
  if (Module.onGameEnd)
    Module.onGameEnd(code, { frames: frames, meanMs: meanMs, worstMs: worstMs, intervalMs: intervalMs });
});

namespace {

// Lives as long as the page: the browser calls Frame long after main has returned.
struct WebGame {
  explicit WebGame(app::Arguments args) : run(std::move(args)) {}
  app::GameRun run;
  uint64_t savedWrites = 0;
  int64_t frames = 0;
  double frameMs = 0;     // in the game's Frame, summed
  double worstMs = 0;
  double firstAt = 0;     // when the first frame started (page clock, ms)
  double lastAt = 0;
  bool ended = false;
};

void SaveIfWritten(WebGame& game) {
  const uint64_t writes = game.run.runner().engine().preferences().fileWrites();
  if (writes == game.savedWrites) return;
  game.savedWrites = writes;
  eng::web::PersistFiles();
}

void Frame(void* arg) {
  auto& game = *static_cast<WebGame*>(arg);
  if (game.ended || eng::web::Persisting()) return;  // the last frame's writes are not saved yet
  const int64_t before = game.run.runner().framesRun();
  const double start = emscripten_get_now();
  const bool more = game.run.Frame();
  const double ms = emscripten_get_now() - start;
  if (game.run.runner().framesRun() > before) {  // not the call that found the frames spent
    if (game.frames == 0) game.firstAt = start;
    game.lastAt = start;
    ++game.frames;
    game.frameMs += ms;
    if (ms > game.worstMs) game.worstMs = ms;
    if (game.frames == 1) salon_first_frame();
  }
  SaveIfWritten(game);
  if (more) return;
  game.ended = true;
  const int code = game.run.Finish();
  SaveIfWritten(game);
  eng::web::PersistFiles();  // pictures and anything else the run left
  emscripten_cancel_main_loop();
  const auto n = static_cast<double>(std::max<int64_t>(1, game.frames));
  salon_game_ended(code, static_cast<int>(game.frames), game.frameMs / n, game.worstMs,
                   n > 1 ? (game.lastAt - game.firstAt) / (n - 1) : 0);
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = app::ParseArguments(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) {
    salon_game_ended(*code, 0, 0, 0, 0);
    return *code;
  }
  app::Arguments args = std::get<app::Arguments>(std::move(parsed));
  if (args.video == "auto") args.video = "window";  // the page's canvas
  if (!args.dataDir) args.dataDir = eng::web::kDataDir;

  auto* game = new WebGame(std::move(args));
  game->run.onEngine = [](eng::Engine& engine) {
    eng::Services& services = engine.services();
    services.share = std::make_unique<eng::WebShareSheet>();
    services.http = std::make_unique<eng::WebHttpClient>();
    eng::WebHttpClient::Prefetch(GlobalValues::probeUrl);
  };
  if (auto code = game->run.Start()) {
    salon_game_ended(*code, 0, 0, 0, 0);
    return *code;
  }
  eng::web::PersistFiles();  // the store's file as it opened
  emscripten_set_main_loop_arg(Frame, game, 0, false);
  return 0;
}
