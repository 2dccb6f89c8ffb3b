// One run of the game from its command line, a frame at a time: the desktop's main
// loops over Frame(); the browser's main loop calls it once per animation frame. It
// owns everything the run needs (the data directory's lock, the ad network, the runner
// and engine, the trace and the autoplay), so a host whose main returns before the
// frames do (the browser) keeps it on the heap.
// Does NOT: parse the command line (ParseArguments does), or handle signals (the
// desktop's main sets stopRequested).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <iostream>
#include <memory>
#include <optional>
#include <ostream>
#include <string>

#include "app/autoplay.h"
#include "app/command_line.h"
#include "app/recording.h"
#include "app/trace.h"
#include "platform/runtime/runner.h"
#include "platform/services/ads.h"
#include "platform/storage/data_dir.h"

namespace app {

class GameRun {
 public:
  explicit GameRun(Arguments args);
  ~GameRun();
  GameRun(const GameRun&) = delete;
  GameRun& operator=(const GameRun&) = delete;

  // Opens the data directory, video and the engine, and loads the first scene. The exit
  // code when the run cannot start (the reason is written to stderr).
  [[nodiscard]] std::optional<int> Start();
  // One frame; false once the run is over (visits played, stuck, frames spent, stopped).
  // draw false: a frame nobody sees (the host shows only its last one). Offscreen, only
  // the frames whose picture is saved (--screenshots) are drawn, whatever draw says.
  bool Frame(bool draw = true);
  // Ends the run: writes why it stopped and the profile, and gives the exit code.
  // stopSignal is the signal that stopped it, 0 for none.
  int Finish(int stopSignal = 0);

  // Checked after every frame: true stops the run at the end of that frame.
  std::function<bool()> stopRequested;
  // Called once the engine exists, before the content and the trace see its services
  // (a host puts in its own here: the browser's share sheet and HTTP client).
  std::function<void(eng::Engine&)> onEngine;
  // Where the trace goes (--trace, and every replay).
  std::ostream* traceOut = &std::cout;

  [[nodiscard]] eng::Runner& runner() { return *runner_; }
  [[nodiscard]] const std::filesystem::path& dataDir() const { return dir_; }
  [[nodiscard]] const Arguments& arguments() const { return args_; }

 private:
  bool AfterFrame();
  // --screenshots saves the frame that ends with framesRun() == frame.
  [[nodiscard]] bool ShotDue(int64_t frame) const;
  // Reads and checks the recording, and takes its seed, frame rate, scene and probe.
  [[nodiscard]] std::optional<int> LoadReplay();
  // A new private data directory holding the recorded settings, for a replay.
  [[nodiscard]] std::optional<int> MakeReplayDir();
  // After the runner opened: the screen must be the recording's; the recorded input
  // replaces the window's, and a window's share panel is put in front of the game as
  // it was when recorded.
  [[nodiscard]] std::optional<int> StartReplay();
  [[nodiscard]] RecordingHeader HeaderOfThisRun() const;
  // The game's share panel is in front of the game while a share shows (a desktop window).
  [[nodiscard]] bool SharePanelShows() const;

  Arguments args_;
  std::optional<Recording> replay_;
  std::unique_ptr<ReplayInput> replayInput_;
  std::filesystem::path replayDir_;  // made for the replay, removed with the run
  Recorder recorder_;                // outlives the engine it taps
  std::optional<Trace> tracer_;
  std::filesystem::path dir_;
  std::optional<eng::DataDirLock> lock_;
  eng::AdNetwork ads_;  // outlives the engine: the scene's ad views unbind from it
  std::unique_ptr<eng::Runner> runner_;
  std::optional<Autoplay> player_;
  int exitCode_ = 0;
  bool traceGone_ = false;  // the trace's reader went away: the run ended there
  int64_t lastShot_ = -1;
};

}  // namespace app
