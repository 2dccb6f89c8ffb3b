// Runs played by hand in a window (scripts/record-by-hand: xdotool drags in small steps,
// as a finger moves), kept with the trace the recorded run printed. Each replays headless
// to the end of its visit or level and must tell the same story: the drags that landed
// the tools then must land them now.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <ostream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/support/state_hash.h"

namespace {

namespace fs = std::filesystem;

struct HandRun {
  const char* name;    // tests/recordings/NAME.rec and NAME.trace
  const char* finish;  // trace lines, one after another, that say the visit or level was finished
};

void PrintTo(const HandRun& run, std::ostream* os) { *os << run.name; }

std::vector<std::string> ReadLines(const fs::path& file) {
  std::ifstream in(file);
  std::vector<std::string> lines;
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// The story a run tells: a window's trace says why its sound is off and the host names
// its own data directory; neither is the game's doing, and a headless replay differs there.
std::string Story(const std::vector<std::string>& lines) {
  std::string story;
  for (const std::string& line : lines) {
    if (line.starts_with("log info Sound is off") || line.starts_with("log info host:")) continue;
    story += line + "\n";
  }
  return story;
}

class HandRecording : public ::testing::TestWithParam<HandRun> {};

TEST_P(HandRecording, ReplaysHeadlessToItsEndTellingTheRecordedStory) {
  const HandRun run = GetParam();
  const fs::path dir = SALON_RECORDINGS_DIR;
  const fs::path rec = dir / (std::string(run.name) + ".rec");
  const std::vector<std::string> recorded = ReadLines(dir / (std::string(run.name) + ".trace"));
  ASSERT_TRUE(fs::exists(rec)) << rec;
  ASSERT_FALSE(recorded.empty()) << run.name << ".trace";

  const fs::path data = e2e::FreshDir(std::string("hand_") + run.name);
  const e2e::GameRun replay = e2e::PlaySalon("--replay '" + rec.string() + "' --replay-any-build", data);
  fs::remove_all(data);
  EXPECT_EQ(replay.exitCode, 0) << replay.errors;

  const std::string told = Story(recorded), retold = Story(replay.lines);
  EXPECT_NE(told.find(std::string(run.finish) + "\n"), std::string::npos)
      << run.name << " was recorded without reaching its end:\n"
      << told;
  EXPECT_EQ(told, retold) << test_support::FirstDifference(told, retold);
}

INSTANTIATE_TEST_SUITE_P(ByHand, HandRecording,
                         ::testing::Values(HandRun{"piercing_needle", "job=piercing\ncomplete"},
                                           HandRun{"piercing_front", "job=piercing\ncomplete"},
                                           HandRun{"piercing_then_strip", "job=strip\ncomplete"},
                                           HandRun{"level_1", "level 1 done"}, HandRun{"level_2", "level 2 done"},
                                           HandRun{"level_3", "level 3 done"}, HandRun{"level_4", "level 4 done"},
                                           HandRun{"level_5", "level 5 done"}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
