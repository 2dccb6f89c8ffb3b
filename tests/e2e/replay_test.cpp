// Recordings: a run recorded with --record and replayed with --replay tells the same
// story (trace) and ends in the same state (scene, stored settings, frames), in any
// video mode and at any frame rate; a recording cut by a kill replays up to its last
// whole line; recordings from another build, damaged ones and ones cut before their
// input are refused with their own exit codes.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <variant>
#include <vector>

#include "app/command_line.h"
#include "app/game_run.h"
#include "app/recording.h"
#include "game/bonus_levels.h"
#include "game/state/global_values.h"
#include "platform/log/log.h"
#include "platform/storage/preferences.h"
#include "tests/e2e/game_run.h"
#include "tests/platform/http_test_support.h"
#include "tests/support/state_hash.h"

namespace {

namespace fs = std::filesystem;

using test_support::FirstDifference;
using test_support::Hash;

// What RunGame copies out of a run, as plain text, so that two runs can be compared after both are
// gone. If the arguments are refused or Start gives a code, scene, settings and frames keep their
// defaults and exitCode tells the result.
struct Outcome {
  int exitCode = -1;
  std::string trace;
  std::string scene;
  std::string settings;
  int64_t frames = 0;
  std::string errors;
  // Kept so that Story can take this path out of the trace. It stays empty when the arguments did
  // not parse and no run was made.
  std::string dataDir;
};

// Puts the four values into one string, so that one comparison covers them all and a failure
// prints them by name.
std::string StoredSettings(const eng::Context& engine) {
  return "GameLevel=" + std::to_string(GlobalValues::GameLevel(engine)) +
         " LevelNum=" + std::to_string(GlobalValues::LevelNum(engine)) +
         " IsMusicOn=" + std::to_string(GlobalValues::IsMusicOn(engine)) +
         " removeAds=" + std::to_string(GlobalValues::removeAds(engine));
}

// One whole run in this process, as `salon ARGS` would make it.
Outcome RunGame(const std::vector<std::string>& args, const std::function<void(app::GameRun&)>& eachFrame = nullptr) {
  // argv holds pointers into the strings of args, so args must stay unchanged until the parse is
  // over.
  std::vector<const char*> argv{"salon"};
  for (const std::string& a : args) argv.push_back(a.c_str());
  auto parsed = app::ParseArguments(static_cast<int>(argv.size()), argv.data());
  Outcome out;
  // ParseArguments gives either the arguments or an exit code. With a code there is nothing to
  // run, and the trace and errors stay empty.
  if (const int* code = std::get_if<int>(&parsed)) {
    out.exitCode = *code;
    return out;
  }
  // Declared outside the block below because the run writes to it through a pointer and must be
  // gone first.
  std::ostringstream trace;
  testing::internal::CaptureStderr();
  {
    // The run lives only in this block: it is destroyed before the captured stderr and the trace
    // are read, so what it writes while closing down is in them too.
    app::GameRun run(std::get<app::Arguments>(std::move(parsed)));
    run.traceOut = &trace;
    // A code from Start means the run is over before its first frame, so neither Frame nor Finish
    // is called.
    if (auto code = run.Start()) {
      out.exitCode = *code;
    } else {
      while (run.Frame()) {
        // Called after a frame has ended, with the run still open. The call of Frame that returns
        // false gets no callback.
        if (eachFrame) eachFrame(run);
      }
      out.exitCode = run.Finish();
      // The engine belongs to the run, so the scene and settings are turned into text here, after
      // Finish and before the run is destroyed.
      eng::Engine& engine = run.runner().engine();
      out.scene = test_support::SceneText(engine.world());
      out.settings = StoredSettings(engine);
      out.frames = run.runner().framesRun();
    }
    out.dataDir = run.dataDir().string();
  }
  out.errors = testing::internal::GetCapturedStderr();
  // The runs of all tests share this process and its log, so stderr output is switched on again
  // whatever the run left it at.
  eng::log::SetStderr(true);
  out.trace = trace.str();
  return out;
}

// The trace as the game tells it: the host's lines name the run's own data directory
// (a replay has a fresh one), and the runner says why sound is off, which is the video
// mode's business (offscreen, no device), not the game's.
std::string Story(const Outcome& run) {
  std::istringstream in(run.trace);
  std::string story;
  for (std::string line; std::getline(in, line);) {
    if (line.starts_with("log info Sound is off")) continue;
    // Replaces each occurrence in the line, searching again from the start every time. The empty
    // check is needed because an empty string is found at position 0 in any line, and the loop
    // would not end.
    for (size_t at; !run.dataDir.empty() && (at = line.find(run.dataDir)) != std::string::npos;)
      line.replace(at, run.dataDir.size(), "<data>");
    // Each kept line gets a line end, even a last one that had none, so the story of a shorter run
    // can be compared as a prefix of a longer one.
    story += line + "\n";
  }
  return story;
}

// Compares hashes rather than the texts, so a failure prints the first difference and not two
// whole traces or scenes.
void ExpectSameRun(const Outcome& recorded, const Outcome& replayed) {
  // Two empty traces would be equal, so the recorded one must name at least one scene. A failure
  // here leaves only this helper; the calling test goes on.
  ASSERT_NE(recorded.trace.find("scene "), std::string::npos) << recorded.trace;
  const std::string told = Story(recorded), retold = Story(replayed);
  EXPECT_EQ(Hash(told), Hash(retold)) << FirstDifference(told, retold);
  EXPECT_EQ(Hash(recorded.scene), Hash(replayed.scene)) << FirstDifference(recorded.scene, replayed.scene);
  EXPECT_EQ(recorded.settings, replayed.settings);
  EXPECT_EQ(recorded.frames, replayed.frames);
}

// Reads in binary, so line ends and cut lines arrive byte for byte. A file that does not open
// gives an empty string, the same as an empty file.
std::string ReadFile(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// The stream is a temporary that closes at the end of the statement, so the file is complete
// before the caller replays it.
void WriteFile(const fs::path& file, const std::string& text) {
  std::ofstream(file, std::ios::binary | std::ios::trunc) << text;
}

// The file's lines, each with its line end.
std::vector<std::string> Lines(const std::string& text) {
  // "a\nb" gives "a\n" and "b", and an empty text gives no lines. Nothing is dropped, so Join puts
  // the same text together again.
  std::vector<std::string> lines;
  for (size_t start = 0; start < text.size();) {
    const size_t end = text.find('\n', start);
    lines.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
    start = end == std::string::npos ? text.size() : end + 1;
  }
  return lines;
}

// Cuts the checksum and the line end off a recording line: "start ~" and what follows becomes
// "start". It looks for the last " ~", and a line without one comes back whole.
std::string Body(const std::string& line) { return line.substr(0, line.rfind(" ~")); }

// A temporary directory for one test: recordings and the runs' data directories.
class Replay : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    // Parameterised tests have slashes in both names, as in VideoAndFrameRates/ReplayRoundTrip.
    // They become underscores so that the name makes one directory and not a nested path.
    std::string name = std::string(info->test_suite_name()) + "_" + info->name();
    for (char& c : name)
      if (c == '/') c = '_';
    dir_ = e2e::FreshDir(name);
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }

  [[nodiscard]] fs::path Path(const std::string& name) const { return dir_ / name; }

  // An autoplayed run recorded into FILE (its data directory its own).
  Outcome Record(const std::string& file, std::vector<std::string> args) {
    // Every recorded run traces, for ExpectSameRun needs the text. The probe asks a closed local
    // port, so the run stays off the network. The data directory is FILE.data, a name
    // TheReplayStartsFromTheRecordedSettings relies on to fill it beforehand.
    args.insert(args.end(), {"--trace", "--record", Path(file).string(), "--data-dir", Path(file + ".data").string(),
                             "--probe-url", http_test::ClosedPortUrl()});
    return RunGame(args);
  }
  // Passes neither --trace nor a probe address, yet the tests compare the replay's trace with the
  // recorded one: the replay has to trace without being asked.
  Outcome PlayBack(const std::string& file, std::vector<std::string> args = {}) {
    args.insert(args.end(), {"--replay", Path(file).string()});
    return RunGame(args);
  }

  fs::path dir_;
};

// Recorded in a video mode at a frame rate, replayed headless (the default) and in the
// same mode. Offscreen frames cost llvmpipe a tenth of a second and more each, so those
// runs are the first few frames: the menu's first taps and the share they make.
struct RoundTrip {
  const char* video;
  int fps;
  int frames;                 // 0: the whole visit
  bool replayInMode = false;  // also replayed in its own video mode
};

class ReplayRoundTrip : public Replay, public ::testing::WithParamInterface<RoundTrip> {};

TEST_P(ReplayRoundTrip, TheReplayTellsTheSameStoryAndEndsTheSame) {
  const RoundTrip p = GetParam();
  std::vector<std::string> args{"--video", p.video, "--fps", std::to_string(p.fps), "--seed", "7", "--autoplay", "1"};
  if (p.frames > 0) args.insert(args.end(), {"--frames", std::to_string(p.frames)});
  const Outcome recorded = Record("run.rec", args);
  // A run stopped by --frames exits with 3 and a visit played to its end with 0, so the expected
  // code follows from p.frames.
  ASSERT_EQ(recorded.exitCode, p.frames > 0 ? 3 : 0) << recorded.errors;

  const Outcome headless = PlayBack("run.rec");
  // The replay exits with 0 even where the recorded run was stopped by its frame limit and gave 3:
  // such a recording is whole, and all of it was played.
  EXPECT_EQ(headless.exitCode, 0) << headless.errors;
  ExpectSameRun(recorded, headless);
  if (p.replayInMode) {
    const Outcome again = PlayBack("run.rec", {"--video", p.video});
    EXPECT_EQ(again.exitCode, 0) << again.errors;
    ExpectSameRun(recorded, again);
  }
}

INSTANTIATE_TEST_SUITE_P(VideoAndFrameRates, ReplayRoundTrip,
                         ::testing::Values(RoundTrip{"none", 30, 0}, RoundTrip{"none", 60, 0},
                                           RoundTrip{"none", 144, 0}, RoundTrip{"offscreen", 30, 8},
                                           RoundTrip{"offscreen", 60, 12, true}, RoundTrip{"offscreen", 144, 12}),
                         [](const auto& test) {
                           // Gives names such as none_30. Test names must differ within a suite,
                           // and the frame count is not part of the name, so two cases with the
                           // same video mode and rate would clash.
                           return std::string(test.param.video) + "_" + std::to_string(test.param.fps);
                         });

// Whole visits (and the bonus level the third restart brings), and each bonus level
// from its own scene.
class ReplayWholeRuns : public Replay, public ::testing::WithParamInterface<std::vector<std::string>> {};

TEST_P(ReplayWholeRuns, TheReplayTellsTheSameStoryAndEndsTheSame) {
  const Outcome recorded = Record("run.rec", GetParam());
  ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
  const Outcome replayed = PlayBack("run.rec");
  EXPECT_EQ(replayed.exitCode, 0) << replayed.errors;
  ExpectSameRun(recorded, replayed);
}

std::vector<std::vector<std::string>> WholeRuns() {
  std::vector<std::vector<std::string>> runs{
      {"--video", "none", "--seed", "3", "--autoplay", "4"},
      {"--video", "none", "--seed", "26", "--autoplay", "2", "--autoplay-remove-ads"},
  };
  // Only the level's number is used, to name its scene; the type L is there because ForEach passes
  // it. A level added to BonusLevels gets its replay test from this loop.
  BonusLevels::ForEach([&]<class L>(int number) {
    runs.push_back({"--video", "none", "--scene", BonusLevelScene(number), "--autoplay", "1"});
  });
  return runs;
}

// Without a name function the cases are numbered: 0 and 1 are the two visits above, and the bonus
// levels follow from 2.
INSTANTIATE_TEST_SUITE_P(VisitsAndLevels, ReplayWholeRuns, ::testing::ValuesIn(WholeRuns()));

TEST_F(Replay, TheReplayStartsFromTheRecordedSettings) {
  // A run recorded over stored settings (a returning player's) replays from them, in a
  // fresh data directory: the next restart brings the bonus level they lead to.
  const fs::path data = Path("run.rec.data");
  // This must be the directory that Record("run.rec") passes as --data-dir, filled before the run
  // opens it.
  fs::create_directories(data);
  fs::permissions(data, fs::perms::owner_all, fs::perm_options::replace);
  {
    // The store is let go at the end of this block, before the recorded run opens the same
    // directory.
    auto store = eng::Preferences::OpenInDataDir(data);
    store->SetInt("GameLevel", 2);
    store->SetInt("LevelNum", 4);
  }
  const Outcome recorded = Record("run.rec", {"--video", "none", "--seed", "5", "--autoplay", "2"});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
  // Shows that the stored LevelNum of 4 steered the recorded run. Without this scene the replay
  // could match even if the settings were lost.
  ASSERT_NE(recorded.trace.find("scene Level_4"), std::string::npos) << recorded.trace;
  const std::string text = ReadFile(Path("run.rec"));
  // The " ~" after the number pins the whole value: "setting GameLevel 20" would not match.
  EXPECT_NE(text.find("setting GameLevel 2 ~"), std::string::npos) << text.substr(0, 600);
  EXPECT_NE(text.find("setting LevelNum 4 ~"), std::string::npos);
  EXPECT_EQ(text.find("setting removeAds"), std::string::npos);  // never stored: stays absent

  // The directory named here has not been written to, so the replay can know the 2 and the 4 only
  // from the recording.
  const Outcome replayed = PlayBack("run.rec", {"--data-dir", Path("fresh").string()});
  EXPECT_EQ(replayed.exitCode, 0) << replayed.errors;
  ExpectSameRun(recorded, replayed);
}

TEST_F(Replay, TheNetworksAnswersComeFromTheRecording) {
  // Recorded online (the probe's server answers), replayed with the server gone: the
  // rewarded unlock still finds the game online.
  Outcome recorded;
  {
    http_test::LocalHttpServer server;
    // Calls RunGame itself because Record would add the closed port as the probe's address, and
    // here the probe has to get an answer.
    recorded =
        RunGame({"--video", "none", "--seed", "7", "--autoplay", "1", "--trace", "--record", Path("run.rec").string(),
                 "--data-dir", Path("data").string(), "--probe-url", server.Url("/status/200")});
  }
  ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
  // The line break in front pins the word to the start of a trace line. The unlock must have
  // happened, or the replay would have no answer to give back.
  ASSERT_NE(recorded.trace.find("\nunlock "), std::string::npos) << recorded.trace;
  const auto read = app::ReadRecording(Path("run.rec"));
  ASSERT_TRUE(std::holds_alternative<app::Recording>(read));
  const auto& answers = std::get<app::Recording>(read).answers;
  // One visit asks the probe once, so exactly one answer is recorded, with the status the server's
  // address asked for.
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_EQ(answers[0].result.status, 200);
  EXPECT_TRUE(answers[0].result.responded());

  const Outcome replayed = PlayBack("run.rec");
  EXPECT_EQ(replayed.exitCode, 0) << replayed.errors;
  ExpectSameRun(recorded, replayed);
}

TEST_F(Replay, EveryLineIsOnDiskOnceItsFrameEnds) {
  // A kill between two frames loses nothing the frames before wrote.
  int frames = 0;
  // Counts the callbacks that got through all their checks. A failed ASSERT in the lambda returns
  // only from that one call, and the run goes on.
  int checked = 0;
  const std::string file = Path("run.rec").string();
  std::vector<std::string> args{
      "--video", "none",     "--seed", "7",          "--autoplay",          "1",           "--frames",
      "400",     "--record", file,     "--data-dir", Path("data").string(), "--probe-url", http_test::ClosedPortUrl()};
  RunGame(args, [&](app::GameRun& run) {
    // The whole file is read and parsed again at each check, so only every seventh frame is looked
    // at.
    if (++frames % 7 != 0) return;
    const std::string text = ReadFile(file);
    ASSERT_FALSE(text.empty());
    ASSERT_EQ(text.back(), '\n') << "frame " << frames;
    auto read = app::ParseRecording(text);
    // The text after << is built only when the assertion fails, which is when the variant does
    // hold a Refusal. The same holds for the other messages here that call std::get.
    ASSERT_TRUE(std::holds_alternative<app::Recording>(read)) << std::get<app::Refusal>(read).message;
    const app::Recording& rec = std::get<app::Recording>(read);
    ASSERT_FALSE(rec.pointer.empty());
    const eng::Input& input = run.runner().engine().input();
    // The last pointer state on disk must be the one the engine holds now. A line still waiting in
    // a buffer would show up here as an older position or button.
    EXPECT_EQ(rec.pointer.back().state.position, input.position()) << "frame " << frames;
    EXPECT_EQ(rec.pointer.back().state.down, input.rawHeld()) << "frame " << frames;
    // The last recorded frame may lie behind the frames played but not ahead of them.
    EXPECT_LE(rec.lastFrame, frames);
    ++checked;
  });
  // 400 frames allow at most 57 checks (400 / 7), so more than 40 shows that the run was long
  // enough and that the checks were not left early.
  EXPECT_GT(checked, 40);
}

TEST_F(Replay, ACutRecordingParsesUpToItsLastWholeLineWhereverItIsCut) {
  const Outcome recorded = Record("run.rec", {"--video", "none", "--seed", "7", "--autoplay", "1", "--frames", "600"});
  ASSERT_EQ(recorded.exitCode, 3) << recorded.errors;
  const std::string text = ReadFile(Path("run.rec"));
  const std::vector<std::string> lines = Lines(text);
  // Counts the lines before "start"; the step after the loop adds "start" itself, since a
  // recording can be replayed only once that line is whole.
  size_t headerLines = 0;
  while (headerLines < lines.size() && Body(lines[headerLines]) != "start") ++headerLines;
  ASSERT_LT(headerLines, lines.size());
  ++headerLines;
  ASSERT_GT(lines.size(), headerLines + 10);

  // At the top of each round prefix holds the first n lines, and lastFrame the frame of the last
  // pointer line among them, or 0 before the first. Both move on only after the cuts have been
  // checked.
  std::string prefix;
  int64_t lastFrame = 0;
  // Runs up to and including lines.size(), so the last round parses the uncut recording.
  for (size_t n = 0; n <= lines.size(); ++n) {
    // Cut after n whole lines, and in the middle of the next one.
    std::vector<std::pair<std::string, bool>> cuts{{prefix, false}};
    // Half of a line never includes its line end: 31 characters are cut after 15. The whole
    // recording has no next line, so it gets only the first kind of cut.
    if (n < lines.size()) cuts.emplace_back(prefix + lines[n].substr(0, lines[n].size() / 2), true);
    for (const auto& [cut, midLine] : cuts) {
      SCOPED_TRACE("after " + std::to_string(n) + " lines" + (midLine ? " and half a line" : ""));
      auto read = app::ParseRecording(cut);
      if (n < headerLines) {
        ASSERT_TRUE(std::holds_alternative<app::Refusal>(read));
        EXPECT_EQ(std::get<app::Refusal>(read).exitCode, app::kExitCutShortHeader)
            << std::get<app::Refusal>(read).message;
        // Goes on to the next cut only. The code after the inner loop still adds line n to prefix.
        continue;
      }
      ASSERT_TRUE(std::holds_alternative<app::Recording>(read)) << std::get<app::Refusal>(read).message;
      const app::Recording& rec = std::get<app::Recording>(read);
      // Header lines count as well, and the half line does not: after 20 lines and a half the
      // count is 20.
      EXPECT_EQ(rec.wholeLines, static_cast<int>(n));
      EXPECT_EQ(rec.cutMidLine, midLine);
      EXPECT_EQ(rec.lastFrame, lastFrame);
      // Only the complete file counts as not cut short: losing just its last line, or half of it,
      // is enough to make it a cut one.
      EXPECT_EQ(rec.cutShort(), n < lines.size());
      // A cut recording replays to its last pointer line, and a whole one for as many frames as
      // the recorded run had.
      EXPECT_EQ(rec.framesToReplay(), n < lines.size() ? lastFrame : recorded.frames);
    }
    if (n == lines.size()) break;
    prefix += lines[n];
    // For a body such as "p 17 0.016667 ..." the text from position 2 starts with the frame
    // number, so 17 is read. Other kinds of line leave lastFrame alone.
    if (Body(lines[n]).starts_with("p ")) {
      std::istringstream fields(Body(lines[n]).substr(2));
      fields >> lastFrame;
    }
  }
}

TEST_F(Replay, AKilledRecordingReplaysUpToItsLastWholeLine) {
  const Outcome recorded = Record("run.rec", {"--video", "none", "--seed", "7", "--autoplay", "1"});
  ASSERT_EQ(recorded.exitCode, 0) << recorded.errors;
  const std::vector<std::string> lines = Lines(ReadFile(Path("run.rec")));
  // Cut in the middle of the visit, at a line end and in a line.
  const size_t keep = lines.size() * 2 / 3;
  std::string cut;
  for (size_t i = 0; i < keep; ++i) cut += lines[i];
  int64_t lastFrame = 0;
  // Reads the frame from the last line kept, which has to be a pointer line. Where no number
  // follows the first two characters the result is 0, and the next assertion stops the test.
  std::istringstream(Body(lines[keep - 1]).substr(2)) >> lastFrame;
  ASSERT_GT(lastFrame, 100);
  WriteFile(Path("at_line.rec"), cut);
  // Nine characters of the next line, without its line end. Both files therefore have the same
  // last whole line and must replay alike.
  WriteFile(Path("mid_line.rec"), cut + lines[keep].substr(0, 9));

  // What the whole recording gives when stopped at that frame.
  const Outcome whole = PlayBack("run.rec", {"--frames", std::to_string(lastFrame)});
  ASSERT_EQ(whole.exitCode, 0) << whole.errors;
  ASSERT_EQ(whole.frames, lastFrame);
  const std::string told = Story(recorded), part = Story(whole);
  ASSERT_LT(part.size(), told.size());
  // The stopped replay has to tell exactly the beginning of the recorded story, not merely a
  // shorter one.
  EXPECT_EQ(told.substr(0, part.size()), part);

  for (const char* file : {"at_line.rec", "mid_line.rec"}) {
    SCOPED_TRACE(file);
    const Outcome replayed = PlayBack(file);
    // All that could be read was played, but the code is not 0, so a caller can tell a cut
    // recording from a whole one.
    EXPECT_EQ(replayed.exitCode, app::kExitReplayedCutShort);
    EXPECT_NE(replayed.errors.find("cut short"), std::string::npos) << replayed.errors;
    EXPECT_EQ(replayed.frames, lastFrame);
    const std::string retold = Story(replayed);
    EXPECT_EQ(Hash(part), Hash(retold)) << FirstDifference(part, retold);
    EXPECT_EQ(Hash(whole.scene), Hash(replayed.scene)) << FirstDifference(whole.scene, replayed.scene);
  }
}

// Recordings that are refused, by the executable: each with its exit code and one line
// naming the file and why. Each starts from a real recording and changes it.
struct Refused {
  const char* name;
  int exitCode;
  // A part of the message expected on stderr. It tells apart cases that share an exit code, such
  // as the many that end in kExitDamaged.
  const char* says;
  // The recording's text made into the refused one.
  std::string (*change)(const std::vector<std::string>& lines);
};

std::string Join(const std::vector<std::string>& lines) {
  std::string s;
  for (const auto& l : lines) s += l;
  return s;
}

// Line i's body replaced (with a checksum that holds).
std::string Rewrite(std::vector<std::string> lines, size_t i, const std::string& body) {
  // RecordingLine makes a new checksum for the changed body, so the recording is refused for what
  // the line says and not for a checksum that no longer fits.
  lines[i] = app::RecordingLine(body);
  return Join(lines);
}

// The space in "p " keeps the header's "panel" line from matching. Without any pointer line the
// result is 0, the index of the format line.
size_t FirstPointerLine(const std::vector<std::string>& lines) {
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i].starts_with("p ")) return i;
  return 0;
}

const Refused kRefused[] = {
    {"AnotherBuild", app::kExitOtherBuild, "made by build 0123456789ab",
     [](const auto& lines) { return Rewrite(lines, 1, "build 0123456789ab"); }},
    {"AnotherFormat", app::kExitOtherBuild, "format is 2",
     [](const auto& lines) { return Rewrite(lines, 0, "salon-recording 2"); }},
    {"AChangedDigit", app::kExitDamaged, "is damaged (its checksum",
     [](const auto& lines) {
       // Raises the first digit after "p " by one, or turns 9 into 8, so it is certain to change
       // while the line keeps its length. The old checksum stays, which is the point of this case.
       std::vector<std::string> l = lines;
       std::string& p = l[FirstPointerLine(l) + 3];
       const size_t digit = p.find_first_of("0123456789", 2);
       p[digit] = p[digit] == '9' ? '8' : static_cast<char>(p[digit] + 1);
       return Join(l);
     }},
    {"ALostLineEnd", app::kExitDamaged, "is damaged",
     [](const auto& lines) {
       // Without its line end this line runs into the next one, and the two are read as a single
       // line.
       std::vector<std::string> l = lines;
       l[FirstPointerLine(l) + 2].pop_back();
       return Join(l);
     }},
    {"AFrameOutOfOrder", app::kExitDamaged, "is not after",
     [](const auto& lines) {
       // Puts frame 1 in place of the line's own number and keeps the rest: "p 2 0.016667 ..."
       // becomes "p 1 0.016667 ...". The pointer line before it is already at frame 1 or later.
       const size_t i = FirstPointerLine(lines) + 1;
       std::string body = Body(lines[i]);
       return Rewrite(lines, i, "p 1" + body.substr(body.find(' ', 2)));
     }},
    {"APositionThatIsNoNumber", app::kExitDamaged, "bad pointer",
     [](const auto& lines) { return Rewrite(lines, FirstPointerLine(lines), "p 1 0.016667 540 nan 0 0"); }},
    {"AnUnknownLine", app::kExitDamaged, "unknown line",
     [](const auto& lines) { return Rewrite(lines, FirstPointerLine(lines) + 1, "key 12 down"); }},
    {"AnAnswerOfNoKnownKind", app::kExitDamaged, "bad answer",
     [](const auto& lines) { return Rewrite(lines, FirstPointerLine(lines) + 1, "h 2 http://x/ lost 0 0 %"); }},
    {"ALineAfterTheEnd", app::kExitDamaged, "after \"end\"",
     [](const auto& lines) { return Join(lines) + app::RecordingLine("end 9999999"); }},
    {"CutInTheHeader", app::kExitCutShortHeader, "before its input starts",
     [](const auto& lines) { return lines[0] + lines[1] + lines[2].substr(0, 5); }},
    {"Empty", app::kExitCutShortHeader, "before its input starts", [](const auto&) { return std::string(); }},
    {"NotARecording", app::kExitRecordingFile, "not a salon recording",
     [](const auto&) { return std::string("GameLevel=3\n"); }},
};

class ReplayRefuses : public Replay, public ::testing::WithParamInterface<Refused> {};

TEST_P(ReplayRefuses, WithItsOwnExitCodeAndOneLine) {
  const Outcome recorded = Record("run.rec", {"--video", "none", "--seed", "7", "--autoplay", "1", "--frames", "200"});
  ASSERT_EQ(recorded.exitCode, 3) << recorded.errors;
  const fs::path bad = Path("bad.rec");
  WriteFile(bad, GetParam().change(Lines(ReadFile(Path("run.rec")))));

  // Goes through the real executable, unlike the in-process tests above. The arguments are one
  // string, so the quotes keep the path together as one argument.
  const e2e::GameRun run = e2e::PlaySalon("--replay '" + bad.string() + "'", Path("data"));
  EXPECT_EQ(run.exitCode, GetParam().exitCode) << run.errors;
  EXPECT_TRUE(run.lines.empty()) << run.lines.front();  // nothing was played
  EXPECT_NE(run.errors.find(GetParam().says), std::string::npos) << run.errors;
  EXPECT_NE(run.errors.find(bad.string()), std::string::npos) << run.errors;
  // One line end in all of stderr means one line: the reason, with no second message from a later
  // step.
  EXPECT_EQ(std::count(run.errors.begin(), run.errors.end(), '\n'), 1) << run.errors;
}

INSTANTIATE_TEST_SUITE_P(Recordings, ReplayRefuses, ::testing::ValuesIn(kRefused),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Replay, AnotherBuildsRecordingPlaysWhenAskedTo) {
  const Outcome recorded = Record("run.rec", {"--video", "none", "--seed", "7", "--autoplay", "1", "--frames", "300"});
  ASSERT_EQ(recorded.exitCode, 3) << recorded.errors;
  // The same change that the AnotherBuild case above makes, where it is refused. Here the option
  // lets it play.
  WriteFile(Path("other.rec"), Rewrite(Lines(ReadFile(Path("run.rec"))), 1, "build 0123456789ab"));
  const Outcome replayed = PlayBack("other.rec", {"--replay-any-build"});
  EXPECT_EQ(replayed.exitCode, 0) << replayed.errors;
  // The difference is still reported, though the exit code is 0 and the run is the same.
  EXPECT_NE(replayed.errors.find("made by build 0123456789ab"), std::string::npos) << replayed.errors;
  ExpectSameRun(recorded, replayed);
}

TEST_F(Replay, TheSharePanelIsInFrontWhenItWasInTheRecordedRun) {
  // Recorded headless, the share leaves the menu under the finger: Sound, then Play.
  // Said to be from a desktop window, where the panel would have shown over the menu,
  // the same taps land on the panel, and Play is never pressed.
  const Outcome recorded = Record("run.rec", {"--video", "none", "--seed", "7", "--autoplay", "1", "--frames", "200"});
  ASSERT_NE(recorded.trace.find("\nmenu Play"), std::string::npos) << recorded.trace;
  std::vector<std::string> lines = Lines(ReadFile(Path("run.rec")));
  size_t panel = 0;
  while (panel < lines.size() && !lines[panel].starts_with("panel ")) ++panel;
  // The one line to change. It must say 0 first, or the rewritten file would be no different from
  // the recorded one.
  ASSERT_EQ(Body(lines[panel]), "panel 0");
  WriteFile(Path("window.rec"), Rewrite(lines, panel, "panel 1"));

  const Outcome replayed = PlayBack("window.rec");
  EXPECT_EQ(replayed.exitCode, 0) << replayed.errors;
  // The share must still be in the trace. Otherwise the missing Play could simply mean that the
  // replay never got that far.
  EXPECT_NE(replayed.trace.find("\nshare "), std::string::npos) << replayed.trace;
  EXPECT_EQ(replayed.trace.find("\nmenu Play"), std::string::npos) << replayed.trace;
}

TEST(ReplayScreen, ARecordingOfAnotherReferenceScreenIsRefused) {
  app::Recording rec;
  // CheckScreen is tried on a recording made by hand, with only the reference size set. The widths
  // are equal, so the height alone must be enough for a refusal.
  rec.header.reference = {1080, 2340};
  const auto refusal = app::CheckScreen(rec, eng::Screen{1080, 1920});
  ASSERT_TRUE(refusal.has_value());
  EXPECT_EQ(refusal->exitCode, app::kExitOtherScreen);
  EXPECT_NE(refusal->message.find("1080 x 2340"), std::string::npos) << refusal->message;
  EXPECT_FALSE(app::CheckScreen(rec, eng::Screen{1080, 2340}).has_value());
}

TEST(ReplayFields, EscapedTextComesBackAsItWas) {
  for (const std::string text : {"", "Piercing", "a b", "100%", "~x", "--data-dir=/tmp/é", "line\nbreak", "%41"}) {
    const std::string escaped = app::EscapeField(text);
    // A space parts the fields of a recording line, "~" starts its checksum and a line break ends
    // it, so none of them may be left in an escaped field.
    EXPECT_EQ(escaped.find_first_of(" ~\n"), std::string::npos) << escaped;
    std::string back;
    ASSERT_TRUE(app::UnescapeField(escaped, back)) << escaped;
    // The text "%41" must come back as these three characters and not as the letter A, so the
    // percent sign itself has to be escaped.
    EXPECT_EQ(back, text);
  }
  std::string out;
  // Of these only the lone "%" is accepted. An empty field is refused, so the empty text in the
  // loop above must be escaped to something that is not empty.
  for (const char* bad : {"", "%4", "%G1", "a~b", "%"})
    EXPECT_EQ(app::UnescapeField(bad, out), std::string(bad) == "%") << bad;
}

// The last case is the other way round: --replay-any-build without a --replay to go with it.
TEST(ReplayArguments, WhatARecordingGivesCannotBeGivenToo) {
  for (const std::vector<const char*>& args : {std::vector<const char*>{"salon", "--replay", "r", "--seed", "3"},
                                               std::vector<const char*>{"salon", "--replay", "r", "--fps", "30"},
                                               std::vector<const char*>{"salon", "--replay", "r", "--autoplay", "1"},
                                               std::vector<const char*>{"salon", "--replay", "r", "--scene", "Level_1"},
                                               std::vector<const char*>{"salon", "--replay", "r", "--record", "s"},
                                               std::vector<const char*>{"salon", "--replay-any-build"}}) {
    testing::internal::CaptureStderr();
    auto parsed = app::ParseArguments(static_cast<int>(args.size()), args.data());
    const std::string errors = testing::internal::GetCapturedStderr();
    // Names the option at fault when the test fails: index 3 in the lists of five, and 3 % 2 = 1
    // in the list of two.
    ASSERT_TRUE(std::holds_alternative<int>(parsed)) << args[3 % args.size()];
    EXPECT_GE(std::get<int>(parsed), 100) << errors;
  }
}

}  // namespace
