// The executable's command line and process life: bad arguments stop it before the run
// with a short message, one data directory serves one running game, a signal stops an
// autoplay with a report that says so, and the autoplay judges visits in game time.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <sqlite3.h>

#include "platform/storage/preferences.h"
#include "tests/platform/http_test_support.h"
#include "tests/platform/storage_test_support.h"

namespace {

namespace fs = std::filesystem;
using storage_test::TempDir;

struct Outcome {
  int exitCode = -1;
  std::string out;
  std::string err;
};

std::string ReadAll(const fs::path& file) {
  std::ifstream in(file);
  std::stringstream ss;
  ss << in.rdbuf();
  return ss.str();
}

// A salon process with its stdout on a pipe and its stderr in a file.
class Game {
 public:
  Game(const std::vector<std::string>& args, const fs::path& errFile) : errFile_(errFile) {
    int fds[2];
    // Close-on-exec: no child keeps a read end of its own or another game's stdout, so a
    // closed reader is seen as one.
    if (::pipe2(fds, O_CLOEXEC) != 0) return;
    pid_ = ::fork();
    if (pid_ == 0) {
      ::dup2(fds[1], 1);
      const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
      ::dup2(err, 2);
      const int null = ::open("/dev/null", O_RDONLY);
      ::dup2(null, 0);
      std::vector<const char*> argv{SALON_EXE};
      for (const auto& a : args) argv.push_back(a.c_str());
      argv.push_back(nullptr);
      ::execv(SALON_EXE, const_cast<char* const*>(argv.data()));
      ::_exit(127);
    }
    ::close(fds[1]);
    out_ = ::fdopen(fds[0], "r");
  }
  ~Game() {
    if (pid_ > 0 && !waited_) {
      ::kill(pid_, SIGKILL);
      Wait();
    }
  }
  // The next line of stdout; false at its end.
  bool ReadLine(std::string& line) {
    char buf[4096];
    if (!out_ || !std::fgets(buf, sizeof buf, out_)) return false;
    line = buf;
    if (!line.empty() && line.back() == '\n') line.pop_back();
    out += line + "\n";
    return true;
  }
  void Signal(int sig) const { ::kill(pid_, sig); }
  // The reader of stdout goes away (the end of a pipe closes).
  void CloseOutput() {
    if (out_) std::fclose(out_);
    out_ = nullptr;
  }
  Outcome Wait() {
    std::string line;
    while (ReadLine(line)) {
    }
    if (out_) std::fclose(out_);
    out_ = nullptr;
    int status = 0;
    ::waitpid(pid_, &status, 0);
    waited_ = true;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, out, ReadAll(errFile_)};
  }
  std::string out;

 private:
  fs::path errFile_;
  pid_t pid_ = -1;
  FILE* out_ = nullptr;
  bool waited_ = false;
};

Outcome RunGame(const std::vector<std::string>& args, const TempDir& tmp) { return Game(args, tmp / "stderr").Wait(); }

// Waits until the game has loaded its first scene (it holds its data directory then).
bool WaitForFirstScene(Game& game) {
  std::string line;
  while (game.ReadLine(line))
    if (line.rfind("scene ", 0) == 0) return true;
  return false;
}

unsigned Mode(const fs::path& p) {
  struct stat st {};
  return ::stat(p.c_str(), &st) == 0 ? st.st_mode & 07777 : 0;
}

struct BadArgument {
  std::vector<std::string> args;
  std::string message;
};

// Every bad argument stops the game before it touches its data directory.
TEST(CommandLine, ABadArgumentStopsBeforeTheRunWithAShortMessage) {
  TempDir tmp;
  storage_test::PutFile(tmp / "file", "x");
  const std::string file = (tmp / "file").string();
  const BadArgument cases[] = {
      {{"--seed", "-1"}, "--seed: -1 is out of range (0 to 18446744073709551615)"},
      {{"--seed", "99999999999999999999"}, "--seed: 99999999999999999999 is out of range"},
      {{"--seed", "0x10"}, "--seed: '0x10' is not a whole number"},
      {{"--seed", "1e3"}, "--seed: '1e3' is not a whole number"},
      {{"--frames", "9223372036854775808"}, "--frames: 9223372036854775808 is out of range (0 to 9223372036854775807)"},
      {{"--frames", "abc"}, "--frames: 'abc' is not a whole number"},
      {{"--frames", "-5"}, "--frames: -5 is out of range"},
      {{"--frames", ""}, "--frames: '' is not a whole number"},
      {{"--fps", "0"}, "--fps: 0 is out of range (1 to 1000)"},
      {{"--fps", "60.5"}, "--fps: '60.5' is not a whole number"},
      {{"--autoplay", "-2"}, "--autoplay: -2 is out of range (0 to 2147483647)"},
      {{"--autoplay", "99999999999"}, "--autoplay: 99999999999 is out of range"},
      {{"--video", "sideways"}, "--video: sideways not in {auto,window,offscreen,none}"},
      {{"--video", "offscreen", "--screenshots", ""}, "--screenshots: an empty path names no directory"},
      {{"--video", "offscreen", "--screenshots", "/proc/self/shots"}, "--screenshots: cannot create the directory"},
      {{"--video", "offscreen", "--screenshots", file + "/shots"}, "--screenshots: cannot create the directory"},
      {{"--video", "offscreen", "--screenshots", file}, "--screenshots: cannot create the directory '" + file + "'"},
      {{"--video", "none", "--screenshots", (tmp / "shots").string()}, "--screenshots: needs video"},
  };
  for (const BadArgument& c : cases) {
    std::string shown;
    for (const auto& a : c.args) shown += "'" + a + "' ";
    SCOPED_TRACE(shown);
    std::vector<std::string> args{"--data-dir", (tmp / "data").string(), "--frames", "1"};
    if (c.args[0] == "--frames") args.resize(2);
    args.insert(args.end(), c.args.begin(), c.args.end());
    Outcome o = RunGame(args, tmp);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.err.find(c.message), std::string::npos) << o.err;
    // Short: the message and a pointer to --help, nothing more.
    EXPECT_LE(o.err.size(), c.message.size() + 120) << o.err;
    EXPECT_FALSE(fs::exists(tmp / "data"));
    EXPECT_FALSE(fs::exists(tmp / "shots"));
  }
}

TEST(CommandLine, TheEndsOfEachRangeAreTaken) {
  TempDir tmp;
  const std::vector<std::string> cases[] = {
      {"--seed", "0"}, {"--seed", "18446744073709551615"}, {"--fps", "1"}, {"--fps", "1000"}, {"--autoplay", "0"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c[0] + " " + c[1]);
    std::vector<std::string> args{"--video", "none", "--data-dir", (tmp / "data").string(), "--frames", "3"};
    args.insert(args.end(), c.begin(), c.end());
    Outcome o = RunGame(args, tmp);
    EXPECT_EQ(o.exitCode, 0) << o.err;
  }
}

TEST(CommandLine, AnExistingDataDirectoryKeepsItsModeAndIsNamedInAWarning) {
  TempDir tmp;
  const fs::path shared = tmp / "shared";
  fs::create_directory(shared);
  ASSERT_EQ(::chmod(shared.c_str(), 01777), 0);
  Outcome o = RunGame({"--video", "none", "--data-dir", shared.string(), "--frames", "3"}, tmp);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_EQ(Mode(shared), 01777u);
  EXPECT_NE(o.err.find("[warning] storage: others can read or write the data directory '" + shared.string() + "'"),
            std::string::npos)
      << o.err;
  EXPECT_EQ(Mode(shared / "prefs.sqlite"), 0600u);
}

TEST(CommandLine, ASecondGameOnTheSameDataDirectorySaysSoAndStops) {
  TempDir tmp;
  const std::string dir = (tmp / "data").string();
  Game first({"--video", "none", "--data-dir", dir, "--autoplay", "1000000", "--probe-url", http_test::ClosedPortUrl(),
              "--trace"},
             tmp / "first.err");
  ASSERT_TRUE(WaitForFirstScene(first));
  Outcome second = RunGame({"--video", "none", "--data-dir", dir, "--frames", "3"}, tmp);
  EXPECT_EQ(second.exitCode, 1);
  EXPECT_NE(second.err.find("the data directory '" + dir + "' is in use by another running game (process "),
            std::string::npos)
      << second.err;
  first.Signal(SIGTERM);
  first.Wait();
  // The lock goes with the process, even one killed outright.
  Game killed({"--video", "none", "--data-dir", dir, "--autoplay", "1000000", "--probe-url", http_test::ClosedPortUrl(),
               "--trace"},
              tmp / "killed.err");
  ASSERT_TRUE(WaitForFirstScene(killed));
  killed.Signal(SIGKILL);
  killed.Wait();
  Outcome after = RunGame({"--video", "none", "--data-dir", dir, "--frames", "3"}, tmp);
  EXPECT_EQ(after.exitCode, 0) << after.err;
}

TEST(CommandLine, SigtermDuringAnAutoplayReportsThatItWasStopped) {
  TempDir tmp;
  Game game({"--video", "none", "--data-dir", (tmp / "data").string(), "--autoplay", "1000000", "--probe-url",
             http_test::ClosedPortUrl(), "--trace"},
            tmp / "game.err");
  ASSERT_TRUE(WaitForFirstScene(game));
  game.Signal(SIGTERM);
  Outcome o = game.Wait();
  EXPECT_EQ(o.exitCode, 128 + SIGTERM);
  EXPECT_NE(o.err.find("autoplay: stopped by SIGTERM after "), std::string::npos) << o.err;
  EXPECT_EQ(o.err.find("budget"), std::string::npos) << o.err;
}

// Offscreen pictures are real frames, private to the user; only the frames saved are
// drawn; and the run exits cleanly, under the leak checker too (Mesa keeps a few
// allocations past its context).
TEST(CommandLine, OffscreenScreenshotsArePrivateFramesAndTheRunExitsCleanly) {
  TempDir tmp;
  const fs::path shots = tmp / "shots";
  Outcome o = RunGame({"--video", "offscreen", "--data-dir", (tmp / "data").string(), "--frames", "61", "--screenshots",
                       shots.string(), "--profile"},
                      tmp);
  if (o.err.find("running headless") != std::string::npos) GTEST_SKIP() << "no offscreen GL context here";
  EXPECT_EQ(o.exitCode, 0) << o.err;
  const std::vector<std::string> names = storage_test::DirNames(shots);
  EXPECT_EQ(names, (std::vector<std::string>{"frame_000001.png", "frame_000060.png"}));
  EXPECT_NE(o.err.find("frame profile over 61 frames, 2 drawn"), std::string::npos) << o.err;
  for (const auto& name : names) {
    EXPECT_EQ(Mode(shots / name), 0600u) << name;
    // A blank (fully transparent) 720 x 1280 picture packs into a few kilobytes.
    EXPECT_GT(fs::file_size(shots / name), 10000u) << name;
  }
  EXPECT_EQ(Mode(tmp / "data" / "prefs.sqlite"), 0600u);
}

// The stuck-visit budget is game time: at 500 frames a second a visit takes five
// times the frames it takes at 100.
TEST(CommandLine, AVisitAtAHighFrameRateIsNotTakenForStuck) {
  TempDir tmp;
  for (const char* fps : {"30", "500"}) {
    SCOPED_TRACE(fps);
    Outcome o = RunGame({"--video", "none", "--data-dir", (tmp / fps).string(), "--autoplay", "2", "--probe-url",
                         http_test::ClosedPortUrl(), "--seed", "3", "--fps", fps},
                        tmp);
    EXPECT_EQ(o.exitCode, 0) << o.err;
  }
}

// The settings file as another program sees it.
class StoreFile {
 public:
  explicit StoreFile(const fs::path& dir) {
    fs::create_directories(dir);
    eng::Preferences::OpenInDataDir(dir)->SetInt("seed", 0);  // made with the game's schema
    sqlite3_open((dir / "prefs.sqlite").c_str(), &db_);
  }
  ~StoreFile() { sqlite3_close(db_); }
  bool Exec(const std::string& sql) { return sqlite3_exec(db_, sql.c_str(), nullptr, nullptr, nullptr) == SQLITE_OK; }
  int Get(const char* key) {
    sqlite3_stmt* q = nullptr;
    sqlite3_prepare_v2(db_, "SELECT value FROM prefs WHERE key = ?1", -1, &q, nullptr);
    sqlite3_bind_text(q, 1, key, -1, SQLITE_STATIC);
    const int v = sqlite3_step(q) == SQLITE_ROW ? sqlite3_column_int(q, 0) : -1;
    sqlite3_finalize(q);
    return v;
  }

 private:
  sqlite3* db_ = nullptr;
};

// A store locked by another program when the game starts: the game plays on, reaches
// the file once it is free, and the visits played meanwhile are in it.
TEST(CommandLine, AStoreLockedAtStartUpGetsTheVisitsPlayedMeanwhile) {
  TempDir tmp;
  const fs::path dir = tmp / "data";
  StoreFile store(dir);
  ASSERT_TRUE(store.Exec("INSERT INTO prefs VALUES('GameLevel', 4)"));
  ASSERT_TRUE(store.Exec("BEGIN EXCLUSIVE"));
  Game game({"--video", "none", "--data-dir", dir.string(), "--autoplay", "2", "--probe-url",
             http_test::ClosedPortUrl(), "--trace", "--seed", "3"},
            tmp / "game.err");
  ASSERT_TRUE(WaitForFirstScene(game));  // the store has been opened by now
  ASSERT_TRUE(store.Exec("COMMIT"));
  Outcome o = game.Wait();
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_NE(o.out.find("trying again"), std::string::npos) << o.out;
  // The visits were counted on from the file's 4, not from a default of 0.
  EXPECT_EQ(store.Get("GameLevel"), 6) << o.out;
}

// Settings the file still refuses when the run ends (a lock that stays) are not saved:
// the game says so and its exit code is not 0.
TEST(CommandLine, SettingsThatCannotBeSavedByTheEndMakeTheExitNonZero) {
  TempDir tmp;
  const fs::path dir = tmp / "data";
  StoreFile store(dir);
  ASSERT_TRUE(store.Exec("BEGIN EXCLUSIVE"));
  Outcome o = RunGame({"--video", "none", "--data-dir", dir.string(), "--autoplay", "1", "--probe-url",
                       http_test::ClosedPortUrl(), "--seed", "3"},
                      tmp);
  EXPECT_EQ(o.exitCode, 4) << o.err;
  EXPECT_NE(o.err.find("the settings could not be saved to \"" + (dir / "prefs.sqlite").string() + "\""),
            std::string::npos)
      << o.err;
  ASSERT_TRUE(store.Exec("COMMIT"));
  EXPECT_EQ(store.Get("GameLevel"), -1);  // indeed not there
}

// A data directory reached through a link (or under a linked home) keeps the progress.
TEST(CommandLine, ALinkedDataDirectoryKeepsTheProgress) {
  TempDir tmp;
  fs::create_directories(tmp / "real" / "data");
  fs::create_directory_symlink(tmp / "real", tmp / "home");
  fs::create_directory_symlink(tmp / "home" / "data", tmp / "data");
  for (const fs::path& given : {tmp / "data", tmp / "home" / "data"}) {
    SCOPED_TRACE(given.string());
    Outcome o = RunGame({"--video", "none", "--data-dir", given.string(), "--autoplay", "1", "--probe-url",
                         http_test::ClosedPortUrl(), "--seed", "3"},
                        tmp);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    EXPECT_EQ(o.err.find("error"), std::string::npos) << o.err;
  }
  EXPECT_EQ(eng::Preferences::Open(tmp / "real" / "data" / "prefs.sqlite")->GetInt("GameLevel", 0), 2);
}

// A link or a fifo planted as the lock would let a second game run beside the first:
// no lock, no game.
TEST(CommandLine, APlantedLockStopsTheGameBeforeItStarts) {
  TempDir tmp;
  const fs::path dir = tmp / "data";
  fs::create_directories(dir);
  fs::create_symlink(tmp / "nowhere", dir / "salon.lock");
  Outcome o = RunGame({"--video", "none", "--data-dir", dir.string(), "--frames", "3"}, tmp);
  EXPECT_EQ(o.exitCode, 1) << o.err;
  EXPECT_NE(o.err.find("salon: cannot lock the data directory '" + dir.string() + "'"), std::string::npos) << o.err;
  EXPECT_NE(o.err.find("symbolic link"), std::string::npos) << o.err;
  EXPECT_FALSE(fs::exists(dir / "prefs.sqlite"));
  EXPECT_FALSE(fs::exists(tmp / "nowhere"));
}

// A kill during a picture write leaves a hidden temp file; the next start clears it.
TEST(CommandLine, ATempFileAKilledWriteLeftIsClearedAtStart) {
  TempDir tmp;
  const fs::path dir = tmp / "data";
  fs::create_directories(dir);
  storage_test::PutFile(dir / ".screenshot.png.tmp-Ab12Cd", "half a picture");
  storage_test::PutFile(dir / "screenshot.png", "a picture");
  Outcome o = RunGame({"--video", "none", "--data-dir", dir.string(), "--frames", "3"}, tmp);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  EXPECT_FALSE(fs::exists(dir / ".screenshot.png.tmp-Ab12Cd"));
  EXPECT_TRUE(fs::exists(dir / "screenshot.png"));
}

// The trace's reader going away (a closed pipe) ends the run at the end of a frame,
// with a line that says so: no death by SIGPIPE.
TEST(CommandLine, AClosedTracePipeEndsTheRunWithoutASignal) {
  TempDir tmp;
  Game game({"--video", "none", "--data-dir", (tmp / "data").string(), "--autoplay", "1000000", "--probe-url",
             http_test::ClosedPortUrl(), "--trace"},
            tmp / "game.err");
  ASSERT_TRUE(WaitForFirstScene(game));
  game.CloseOutput();
  Outcome o = game.Wait();
  EXPECT_EQ(o.exitCode, 128 + SIGPIPE) << o.err;  // an exit, not a death by the signal (-1)
  EXPECT_NE(o.err.find("the trace's reader went away"), std::string::npos) << o.err;
}

// A bad argument is quoted in its message with its control characters escaped, so it
// cannot drive the terminal.
TEST(CommandLine, ABadArgumentIsQuotedWithItsControlCharactersEscaped) {
  TempDir tmp;
  struct Case {
    std::vector<std::string> args;
    std::string shown;
  };
  const Case cases[] = {
      {{"--fps", "\x1b[2J7"}, "\\x1b[2J7"},
      {{"--video", "none\nfake line"}, "none\\nfake line"},
      {{"--seed", "1\r\x07"}, "1\\x0d\\x07"},
      {{"--frames",
        "\xc2\x9b"
        "31m"},
       "\\x9b31m"},
      {{"--no-such\x1b]0;title\x07"}, "--no-such\\x1b]0;title\\x07"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    Outcome o = RunGame(c.args, tmp);
    EXPECT_NE(o.exitCode, 0);
    EXPECT_NE(o.err.find(c.shown), std::string::npos) << o.err;
    for (char ch : o.err) EXPECT_TRUE(ch == '\n' || static_cast<unsigned char>(ch) >= 0x20) << o.err;
    EXPECT_EQ(o.err.find("\xc2\x9b"), std::string::npos) << o.err;
  }
}

// A bad value read every frame is one error line, then a count, not a line a frame.
TEST(CommandLine, ABadStoredValueIsLoggedOnceThenCounted) {
  TempDir tmp;
  const fs::path dir = tmp / "data";
  {
    StoreFile store(dir);
    ASSERT_TRUE(store.Exec("INSERT INTO prefs VALUES('removeAds', 'yes')"));
  }
  Outcome o = RunGame({"--video", "none", "--data-dir", dir.string(), "--frames", "600", "--trace"}, tmp);
  EXPECT_EQ(o.exitCode, 0) << o.err;
  size_t lines = 0;
  for (size_t at = o.out.find("'removeAds'"); at != std::string::npos; at = o.out.find("'removeAds'", at + 1)) ++lines;
  EXPECT_GE(lines, 1u);
  EXPECT_LE(lines, 3u) << o.out.substr(0, 2000);  // the first, at 10, at 100
}

struct StoredCase {
  const char* sql;         // what another program (or an old build) left in the store
  const char* gameLevel;   // GameLevel after one visit, as text ("" for any)
  const char* bonusAsked;  // the bonus scene the restart asks for ("" for none)
};

// Stored counters at the ends of their range or past them play on soundly: no signed
// overflow (the sanitizer build would stop), no bonus level below the first.
TEST(CommandLine, StoredCountersOutsideTheirRangePlayOn) {
  const StoredCase cases[] = {
      {"INSERT INTO prefs VALUES('GameLevel', 2147483647)", "1", ""},
      {"INSERT INTO prefs VALUES('GameLevel', 2147483646)", "2147483647", ""},
      {"INSERT INTO prefs VALUES('GameLevel', 2), ('LevelNum', -7)", "3", "Level_1"},
      {"INSERT INTO prefs VALUES('GameLevel', 2), ('LevelNum', 0)", "3", "Level_1"},
      {"INSERT INTO prefs VALUES('GameLevel', 2), ('LevelNum', 2147483647)", "3", "Level_1"},
      {"INSERT INTO prefs VALUES('GameLevel', -5)", "-4", ""},
  };
  for (const StoredCase& c : cases) {
    SCOPED_TRACE(c.sql);
    TempDir tmp;
    const fs::path dir = tmp / "data";
    {
      StoreFile store(dir);
      ASSERT_TRUE(store.Exec(c.sql));
    }
    Outcome o = RunGame({"--video", "none", "--data-dir", dir.string(), "--autoplay", "1", "--probe-url",
                         http_test::ClosedPortUrl(), "--trace", "--seed", "3"},
                        tmp);
    EXPECT_EQ(o.exitCode, 0) << o.err;
    StoreFile after(dir);
    EXPECT_EQ(std::to_string(after.Get("GameLevel")), c.gameLevel);
    if (*c.bonusAsked) {
      EXPECT_NE(o.out.find(c.bonusAsked), std::string::npos) << o.out;
    }
    EXPECT_EQ(o.out.find("Level_0"), std::string::npos);
    EXPECT_EQ(o.out.find("Level_-"), std::string::npos);
  }
}

}  // namespace
