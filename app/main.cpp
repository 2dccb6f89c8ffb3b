// salon: the game's executable. Picks a runner, loads "Piercing", and optionally
// plays itself (--autoplay N), prints a trace of what happens (--trace) and, at exit,
// the frame profile (--profile); records its input (--record FILE) or replays one
// (--replay FILE).
// Exit codes: 0 done; 1 the data directory is in use by another game or cannot be
// locked; 2 an autoplayed visit got stuck; 3 the frame budget ran out before the visits
// were played; 4 the settings could not be saved by the end; 10 to 15 a recording that
// cannot be written or is not replayed (app/recording.h); 128 + the signal when stopped
// by SIGTERM or SIGINT, 141 when the trace's reader went away; CLI11's codes (100 and
// up) for a bad argument.
#include <signal.h>

#include <csignal>
#include <variant>

#include "app/command_line.h"
#include "app/game_run.h"

namespace {

volatile std::sig_atomic_t gStopSignal = 0;

// The run stops at the end of the frame, so whatever the game saved stays whole.
void StopOnSignals() {
  struct sigaction sa {};
  sa.sa_handler = [](int sig) { gStopSignal = sig; };
  sigemptyset(&sa.sa_mask);
  for (int sig : {SIGTERM, SIGINT}) ::sigaction(sig, &sa, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  auto parsed = app::ParseArguments(argc, argv);
  if (const int* code = std::get_if<int>(&parsed)) return *code;

  app::GameRun run(std::get<app::Arguments>(std::move(parsed)));
  StopOnSignals();
  run.stopRequested = [] { return gStopSignal != 0; };
  if (auto code = run.Start()) return *code;
  while (run.Frame()) {
  }
  return run.Finish(gStopSignal);
}
