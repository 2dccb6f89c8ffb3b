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
#include <string_view>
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
  std::string scene = "Piercing";       // where the game starts
  std::optional<std::string> probeUrl;  // replaces the build's connectivity probe address
  // --size WxH: the window's size in points, or the offscreen picture's in pixels (the
  // screen takes its shape); 0: the runner's default.
  int width = 0;
  int height = 0;
  std::optional<float> renderScale;      // fixes the scene's render scale in [0.5, 1]
  std::optional<std::string> record;     // write the run's input to this file
  std::optional<std::string> replay;     // play this recording's input back (its seed, fps, scene)
  bool replayAnyBuild = false;           // replay a recording another build made
  std::vector<std::string> commandLine;  // as given, program name first (a recording keeps it)
};

// Why text is not a size "WxH" of whole numbers in [1, 16384]; empty when it is one,
// with the numbers in width and height.
[[nodiscard]] std::string ParseSize(const std::string& text, int& width, int& height);

// The arguments, or the exit code when the program should stop at once (--help, or a
// bad argument: its message is printed to stderr).
[[nodiscard]] std::variant<Arguments, int> ParseArguments(int argc, const char* const* argv);

// Text safe to print to a terminal: control characters (line breaks and tabs too) as
// \n, \t or \xHH, so an argument quoted in a message cannot drive the terminal.
[[nodiscard]] std::string EscapedForTerminal(std::string_view text);

// Why text is not a whole number in [min, max]; empty when it is one.
[[nodiscard]] std::string CheckWholeNumber(const std::string& text, int64_t min, uint64_t max);

// Makes the directory for screenshots when missing; why it cannot hold them, or empty.
[[nodiscard]] std::string PrepareScreenshotDir(const std::string& dir);

}  // namespace app
