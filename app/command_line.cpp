/*
 * Turns argv into an Arguments value, or into an exit code when the run must not start.
 * ParseArguments declares the options and parses; the validators attached to them run during the
 * parse, before a value reaches its field. Checks that involve two options or the disk follow in
 * the same try block, so their errors take the same path to a message and an exit code. The
 * checking functions share one convention: an empty string means the input is good, other text is
 * the reason it is not.
 */
#include "app/command_line.h"

#include <unistd.h>
#include <CLI/CLI.hpp>

#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

namespace app {
namespace {

constexpr uint64_t kMaxInt = std::numeric_limits<int>::max();
constexpr uint64_t kMaxInt64 = std::numeric_limits<int64_t>::max();
constexpr uint64_t kMaxUint64 = std::numeric_limits<uint64_t>::max();
constexpr uint64_t kMaxSide = 16384;  // pixels of a window or picture side

// Adapts CheckWholeNumber to the option parser, which reads an empty result as accepted. The
// limits are captured by value because the check runs after this call has returned.
CLI::Validator WholeNumber(int64_t min, uint64_t max) {
  return CLI::Validator([min, max](std::string& text) { return CheckWholeNumber(text, min, max); },
                        "whole number in [" + std::to_string(min) + ", " + std::to_string(max) + "]");
}

}  // namespace

// Works on bytes, so UTF-8 letters pass unchanged. An escape byte becomes \x1b, and the pair 0xC2
// 0x9B becomes the single \x9b.
std::string EscapedForTerminal(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // C1 controls in UTF-8 (U+0080 to U+009F: 0xC2 0x80..0x9F) act like escapes too.
    const bool c1 = c == 0xC2 && i + 1 < text.size() && static_cast<unsigned char>(text[i + 1]) >= 0x80 &&
                    static_cast<unsigned char>(text[i + 1]) <= 0x9F;
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c < 0x20 || c == 0x7F || c1) {
      // The extra step of i consumes the second byte of the pair, which would otherwise be copied
      // raw.
      const unsigned value = c1 ? static_cast<unsigned char>(text[++i]) : c;
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", value);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  return out;
}

// Negative text is read as int64_t and the rest as uint64_t, so one check serves limits from below
// zero up to 2^64 - 1.
std::string CheckWholeNumber(const std::string& text, int64_t min, uint64_t max) {
  const std::string range = " is out of range (" + std::to_string(min) + " to " + std::to_string(max) + ")";
  const char* first = text.data();
  const char* last = first + text.size();
  std::from_chars_result r{};
  bool inRange = false;
  if (!text.empty() && text[0] == '-') {
    int64_t v = 0;
    r = std::from_chars(first, last, v);
    inRange = r.ec == std::errc() && v >= min;
  } else {
    uint64_t v = 0;
    r = std::from_chars(first, last, v);
    // A negative min would turn into a huge number when cast to unsigned, so its sign is tested
    // first.
    inRange = r.ec == std::errc() && v <= max && (min <= 0 || v >= static_cast<uint64_t>(min));
  }
  // Digits too long for the type still count as a number: 99999999999999999999 is reported as out
  // of range, 12x as not a whole number.
  const bool digitsOnly = r.ec != std::errc::invalid_argument && r.ptr == last;
  if (!digitsOnly || text.empty()) return "'" + text + "' is not a whole number";
  return inRange ? std::string() : text + range;
}

std::string PrepareScreenshotDir(const std::string& dir) {
  if (dir.empty()) return "an empty path names no directory";
  namespace fs = std::filesystem;
  std::error_code ec;
  fs::create_directories(dir, ec);
  if (ec) return "cannot create the directory '" + dir + "': " + ec.message();
  if (!fs::is_directory(dir, ec)) return "'" + dir + "' is not a directory";
  // Adding a file to a directory takes both write and search permission.
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return "cannot write into '" + dir + "': " + std::strerror(errno);
  return {};
}

// Splits at the first x, so 10x20x30 fails on its second half, 20x30. width and height are written
// after both halves have passed, and keep their values on failure.
std::string ParseSize(const std::string& text, int& width, int& height) {
  const size_t x = text.find('x');
  const std::string bad = "'" + text + "' is not a size WIDTHxHEIGHT (such as 1080x2340)";
  if (x == std::string::npos) return bad;
  int parts[2] = {0, 0};
  const std::string halves[2] = {text.substr(0, x), text.substr(x + 1)};
  for (int i = 0; i < 2; ++i) {
    // stoi cannot throw after this check: the text is plain digits and at most 16384.
    if (!CheckWholeNumber(halves[i], 1, kMaxSide).empty()) return bad;
    parts[i] = std::stoi(halves[i]);
  }
  width = parts[0];
  height = parts[1];
  return {};
}

std::variant<Arguments, int> ParseArguments(int argc, const char* const* argv) {
  CLI::App cli{"Salon: a piercing and grooming salon"};
  // A message quotes what was typed: control characters in it must not reach the terminal.
  cli.failure_message([](const CLI::App* app, const CLI::Error& e) {
    const std::string what = e.what();
    // The message built by simple starts with what, so that prefix is swapped for its escaped form
    // while the parser's own line break and help hint stay intact.
    return EscapedForTerminal(what) + CLI::FailureMessage::simple(app, e).substr(what.size());
  });
  Arguments a;
  cli.add_option("--video", a.video, "window, offscreen or none (default: a window when a display exists)")
      ->check(CLI::IsMember({"auto", "window", "offscreen", "none"}));
  cli.add_option("--data-dir", a.dataDir, "where preferences and pictures are kept");
  cli.add_option("--seed", a.seed, "seed of the random generator")->check(WholeNumber(0, kMaxUint64));
  cli.add_option("--fps", a.fps, "frames per second of the fixed frame time")->check(WholeNumber(1, 1000));
  cli.add_option("--frames", a.frames, "stop after this many frames")->check(WholeNumber(0, kMaxInt64));
  cli.add_option("--autoplay", a.autoplay, "play this many visits by pointer input, then exit")
      ->check(WholeNumber(0, kMaxInt));
  cli.add_flag("--autoplay-remove-ads", a.autoplayRemoveAds, "the autoplay also presses Remove ads on the menu");
  cli.add_flag("--trace", a.trace, "print one line per observable event");
  cli.add_flag("--profile", a.profile, "print each frame phase's mean and worst time at exit (on stderr)");
  cli.add_option("--scene", a.scene, "the scene to start in (default: the salon, \"Piercing\"; or \"Level_1\"...)");
  cli.add_option("--probe-url", a.probeUrl, "address the connectivity probe asks (default: the build's)");
  cli.add_option("--screenshots", a.screenshots,
                 "save a PNG of the screen every second into this directory (needs video)");
  // Kept as text and read again after the parse, because the validator below writes its numbers to
  // throwaway variables.
  std::string size;
  cli.add_option("--size", size, "the window's size in points, or the offscreen picture's in pixels: WIDTHxHEIGHT")
      ->check(CLI::Validator(
          [](std::string& text) {
            int w = 0, h = 0;
            return ParseSize(text, w, h);
          },
          "WIDTHxHEIGHT"));
  cli.add_option("--render-scale", a.renderScale, "fix the 3D scene's resolution at this share of the screen's")
      ->check(CLI::Range(0.5, 1.0));
  auto* record = cli.add_option("--record", a.record, "write the run's input to this file, line by line");
  auto* replay = cli.add_option("--replay", a.replay,
                                "play a recording's input back, headless unless --video says otherwise, and trace it");
  auto* anyBuild = cli.add_flag("--replay-any-build", a.replayAnyBuild, "replay a recording another build made");
  anyBuild->needs(replay);
  // A replay's seed, frame rate, first scene and input are the recording's.
  for (const char* name : {"--seed", "--fps", "--scene", "--autoplay", "--autoplay-remove-ads"})
    replay->excludes(cli.get_option(name));
  replay->excludes(record);
  for (int i = 0; i < argc; ++i) a.commandLine.emplace_back(argv[i]);
  try {
    cli.parse(argc, argv);
    if (!size.empty()) (void)ParseSize(size, a.width, a.height);
    if (a.screenshots) {
      // Without video there is no picture to save; say so rather than write blank ones.
      if (a.video == "none") throw CLI::ValidationError("--screenshots", "needs video; use --video offscreen");
      // Runs after the video test, so a rejected combination creates no directory.
      if (std::string why = PrepareScreenshotDir(*a.screenshots); !why.empty())
        throw CLI::ValidationError("--screenshots", why);
    }
    if (a.replay && a.dataDir) {
      // The replay starts from the recorded settings alone, as the recorded run did.
      std::error_code ec;
      if (std::filesystem::exists(*a.dataDir, ec) && !std::filesystem::is_empty(*a.dataDir, ec))
        throw CLI::ValidationError("--data-dir",
                                   "a replay needs a new or empty data directory; '" + *a.dataDir + "' holds files");
    }
  } catch (const CLI::ParseError& e) {
    // --help arrives here as well: the parser throws for it, and exit prints the help and returns
    // 0.
    return cli.exit(e);
  }
  return a;
}

}  // namespace app
