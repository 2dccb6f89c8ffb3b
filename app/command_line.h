// The salon executable's command line: what each option means, and the checks that
// turn a bad argument into a short message and an exit before the run starts.
// Numbers are plain decimal whole numbers inside each option's range; the screenshot
// directory is made (or found) here, so a path that cannot hold pictures stops the
// program at once.
// Does NOT: open the data directory or video (main does), or know the game.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace app {

struct Arguments {
  std::string video = "auto";
  std::optional<std::string> dataDir;
  uint64_t seed = 1;
  int fps = 60;
  std::optional<int64_t> frames;
  int autoplay = 0;
  bool autoplayRemoveAds = false;  // the autoplay also presses Remove ads
  bool trace = false;
  bool profile = false;
  std::optional<std::string> screenshots;
  std::string scene = "Piercing";  // where the game starts
  std::optional<std::string> probeUrl;  // replaces the build's connectivity probe address
  std::optional<std::string> record;    // write the run's input to this file
  std::optional<std::string> replay;    // play this recording's input back (its seed, fps, scene)
  bool replayAnyBuild = false;          // replay a recording another build made
  std::vector<std::string> commandLine;  // as given, program name first (a recording keeps it)
};

// The arguments, or the exit code when the program should stop at once (--help, or a
// bad argument: its message is printed to stderr).
[[nodiscard]] std::variant<Arguments, int> ParseArguments(int argc, const char* const* argv);

// Why text is not a whole number in [min, max]; empty when it is one.
[[nodiscard]] std::string CheckWholeNumber(const std::string& text, int64_t min, uint64_t max);

// Makes the directory for screenshots when missing; why it cannot hold them, or empty.
[[nodiscard]] std::string PrepareScreenshotDir(const std::string& dir);

}  // namespace app
