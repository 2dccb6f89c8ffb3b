// Recordings of a run's input: `salon --record FILE` writes one, `salon --replay FILE`
// plays it back, so a fault found by hand in a window replays headless in a test.
//
// A recording is text, one line per fact, each line closed by a checksum of its own
// (" ~" and eight hex digits of FNV-1a), written and flushed as it happens: a run that
// is killed leaves every line it finished. The header says which build made it, the
// reference screen the input is in, the window's drawable, the frame rate, seed, first
// scene, probe address, command line and the settings stored at start; then one line
// per frame in which the pointer changed (frame, game time, position in reference
// pixels, held, touches) and one per answer the network gave the game (the probe's:
// a replay answers from the recording and asks no network); then "end" with the frames
// run. The grammar is in docs/architecture.md ("Recordings").
//
// Reading is strict: a line whose checksum or fields are wrong is damage, and the whole
// recording is refused (a replay that silently skips input is a wrong replay). A file
// that stops before the input starts is refused as cut short; one that stops later
// (a kill) replays up to its last whole line.
// Does NOT: open windows or run frames (GameRun does), or record the clock (a frame's
// time is the fixed frame time's sum).
#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

#include "platform/core/context.h"
#include "platform/input/input.h"
#include "platform/services/http.h"

namespace eng {
class Engine;
}

namespace app {

// The format's version: the first line's number. Another number is another grammar.
inline constexpr int kRecordingFormat = 1;

// Exit codes of a run that records or replays (the others are in main.cpp).
inline constexpr int kExitRecordingFile = 10;     // the recording cannot be read, or written
inline constexpr int kExitOtherBuild = 11;        // made by another build (or format)
inline constexpr int kExitDamaged = 12;           // a line is damaged
inline constexpr int kExitCutShortHeader = 13;    // the file stops before its input starts
inline constexpr int kExitOtherScreen = 14;       // made on another reference screen
inline constexpr int kExitReplayedCutShort = 15;  // replayed, but only up to where a kill cut it

// This build's version: the commit it was configured at, and the format.
[[nodiscard]] std::string BuildVersion();

// The settings a recording keeps: the game's stored keys.
[[nodiscard]] const std::vector<std::string>& RecordedSettingKeys();

struct RecordedPointer {
  int64_t frame = 0;  // the world's frame count in that frame (the first frame is 1)
  double time = 0;    // the world's time in that frame, in seconds
  eng::PointerState state;
};

struct RecordedAnswer {
  int64_t frame = 0;
  std::string url;
  eng::HttpResult result;  // its message is not kept
  std::string body;        // what the game's reader was given, in one piece
};

struct RecordingHeader {
  std::string build;
  eng::Screen reference;    // the screen the positions are in
  eng::Screen drawable;     // what showed the frame, in pixels
  std::string video;        // the mode the run had: window, offscreen or none
  bool sharePanel = false;  // the game's share panel took the finger while it showed
  int fps = 60;
  uint64_t seed = 1;
  std::string scene;
  std::string probeUrl;
  std::vector<std::string> commandLine;
  std::vector<std::pair<std::string, int>> settings;  // the stored ones, in key order
};

struct Recording {
  RecordingHeader header;
  std::vector<RecordedPointer> pointer;  // frames strictly increasing
  std::vector<RecordedAnswer> answers;   // in the order the game asked
  std::optional<int64_t> frames;         // the frames run, from "end"; none when cut short
  int64_t lastFrame = 0;                 // the last frame a whole line names
  int wholeLines = 0;
  bool cutMidLine = false;  // the last line had no line end (and is not used)
  [[nodiscard]] bool cutShort() const { return !frames.has_value(); }
  // How many frames a replay runs: all of them, or up to the last line's.
  [[nodiscard]] int64_t framesToReplay() const { return frames ? *frames : lastFrame; }
};

// Why a recording is not replayed, and the exit code that says so.
struct Refusal {
  int exitCode = 0;
  std::string message;  // one line
};

// The whole file's text read into a recording, or why not (format, damage, cut short
// before the input).
[[nodiscard]] std::variant<Recording, Refusal> ParseRecording(std::string_view text);
// ParseRecording of the file's contents; a file that cannot be read is refused too.
[[nodiscard]] std::variant<Recording, Refusal> ReadRecording(const std::filesystem::path& file);
// Refused when another build made it (unless anyBuild), or when it was made on another
// reference screen than this run's.
[[nodiscard]] std::optional<Refusal> CheckBuild(const Recording& recording, std::string_view build, bool anyBuild);
[[nodiscard]] std::optional<Refusal> CheckScreen(const Recording& recording, eng::Screen screen);

// One line of the format: body, " ~", checksum, line end.
[[nodiscard]] std::string RecordingLine(std::string_view body);
// Text with spaces, '%', '~' and bytes outside printable ASCII as %XX, and back (false
// when the text is not such an escape).
[[nodiscard]] std::string EscapeField(std::string_view text);
[[nodiscard]] bool UnescapeField(std::string_view text, std::string& out);

// Writes a run's recording as it goes: the header at Start, a line for each frame whose
// pointer differs from the last one written (through the engine's input tap), "end" at
// End. Every line is flushed when written. A write that fails is said once on stderr
// and the recording stops there; the run goes on.
class Recorder {
 public:
  Recorder() = default;
  ~Recorder();
  Recorder(const Recorder&) = delete;
  Recorder& operator=(const Recorder&) = delete;

  // Creates the file (or empties it); false, with why, when it cannot.
  bool Open(const std::filesystem::path& file, std::string& why);
  // Writes the header (the engine's reference screen, drawable and stored settings over
  // what header gives) and taps the engine's input from its next frame.
  void Start(eng::Engine& engine, RecordingHeader header);
  // Writes "end" and stops tapping.
  void End(int64_t frames);
  // The network's answer to a request of the game (RecordingHttp calls it).
  void Answer(std::string_view url, const eng::HttpResult& result, std::string_view body);
  [[nodiscard]] int linesWritten() const { return lines_; }

 private:
  void Write(std::string_view body);
  void Tap(eng::Engine& engine, const eng::PointerState& state);

  std::filesystem::path path_;
  std::FILE* file_ = nullptr;
  eng::Engine* engine_ = nullptr;  // tapped between Start and End (the engine outlives neither)
  std::optional<eng::PointerState> last_;
  int lines_ = 0;
};

// An HTTP client whose answers go into a recording as the game gets them.
class RecordingHttp final : public eng::HttpClient {
 public:
  RecordingHttp(std::unique_ptr<eng::HttpClient> client, Recorder& recorder)
      : client_(std::move(client)), recorder_(recorder) {}
  eng::HttpResult Get(std::string_view url, const eng::HttpBodyReader& body) override;

 private:
  std::unique_ptr<eng::HttpClient> client_;
  Recorder& recorder_;
};

// The recorded answers, in order, to whatever the game asks; nothing leaves the
// process. A request that is not the next recorded one is still given its answer (and
// said once on stderr: the replay has left its recording); past the last answer every
// request fails.
class ReplayHttp final : public eng::HttpClient {
 public:
  explicit ReplayHttp(std::vector<RecordedAnswer> answers) : answers_(std::move(answers)) {}
  eng::HttpResult Get(std::string_view url, const eng::HttpBodyReader& body) override;

 private:
  std::vector<RecordedAnswer> answers_;
  size_t next_ = 0;
  bool warned_ = false;
};

// The recorded pointer as an input source: each frame the state of the latest line at
// or before the world's frame (the engine's input polls it after the frame began).
class ReplayInput final : public eng::InputSource {
 public:
  ReplayInput(const eng::Engine& engine, std::vector<RecordedPointer> pointer)
      : engine_(engine), pointer_(std::move(pointer)) {}
  eng::PointerState Poll() override;

 private:
  const eng::Engine& engine_;
  std::vector<RecordedPointer> pointer_;
  size_t next_ = 0;
  eng::PointerState now_;
};

}  // namespace app
