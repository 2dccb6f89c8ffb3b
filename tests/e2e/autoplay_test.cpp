// Plays whole salon visits through the real executable, headless, and checks what the
// trace and the stored settings say about them.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "content/salon_layout.h"
#include "tests/e2e/game_run.h"
#include "tests/platform/http_test_support.h"

namespace {

namespace fs = std::filesystem;

using e2e::FreshDir;
using e2e::GameRun;
using e2e::Stored;

// The autoplay's unlock asks the probe: a closed local port keeps it off the network.
GameRun Play(const std::string& args, const fs::path& dataDir) {
  return e2e::PlaySalon(args + " --probe-url " + http_test::ClosedPortUrl(), dataDir);
}

struct Visit {
  int customer;
  std::string job;
};

struct Post {
  std::string name;
  int likes;
};

struct Summary {
  std::vector<std::string> scenes;
  std::vector<Visit> visits;
  int completions = 0;
  std::vector<Post> posts;
  std::vector<int> levelsDone;
  std::vector<std::string> errors;
  std::vector<std::string> shell;  // menu, open, share, unlock, alert and emoji lines
};

Summary Read(const GameRun& run) {
  static const std::regex kVisit(R"(visit customer=(\d) job=(piercing|clipper|remover|bottle|strip))");
  static const std::regex kPost(R"(post name=(.+) likes=(\d+))");
  static const std::regex kLevel(R"(level (\d) done)");
  static const std::regex kShell(
      R"(menu (Play|RateUs|LikeUs|RemoveAds|Sound|ShareUs)|open \S+|share file=.+ subject=.* text=.*|unlock .+|alert .+|emoji .*)");
  Summary s;
  std::smatch m;
  for (const std::string& l : run.lines) {
    if (l.rfind("scene ", 0) == 0) {
      s.scenes.push_back(l.substr(6));
    } else if (std::regex_match(l, m, kVisit)) {
      s.visits.push_back({std::stoi(m[1]), m[2]});
    } else if (l == "complete") {
      ++s.completions;
    } else if (std::regex_match(l, m, kPost)) {
      s.posts.push_back({m[1], std::stoi(m[2])});
    } else if (std::regex_match(l, m, kLevel)) {
      s.levelsDone.push_back(std::stoi(m[1]));
    } else if (l.rfind("log error ", 0) == 0) {
      s.errors.push_back(l);
    } else if (std::regex_match(l, kShell)) {
      s.shell.push_back(l);
    } else {
      EXPECT_EQ(l.rfind("log info ", 0), 0u) << "unexpected trace line: " << l;
    }
  }
  return s;
}

class AutoplayVisits : public ::testing::TestWithParam<int> {};

TEST_P(AutoplayVisits, TwoVisitsPlayFromLoadToRestart) {
  const fs::path dir = FreshDir("two_" + std::to_string(GetParam()));
  GameRun run = Play("--autoplay 2 --trace --seed " + std::to_string(GetParam()), dir);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Summary s = Read(run);

  ASSERT_EQ(s.visits.size(), 2u);
  EXPECT_EQ(s.completions, 2);
  ASSERT_EQ(s.posts.size(), 2u);
  EXPECT_TRUE(s.errors.empty()) << s.errors.front();
  // The first load, then one reload per restart.
  EXPECT_EQ(s.scenes, (std::vector<std::string>{"Piercing", "Piercing", "Piercing"}));
  // Every visit began with Play on the menu of its load.
  std::vector<std::string> sinceScene;
  for (const std::string& l : run.lines) {
    if (l.rfind("scene ", 0) == 0) sinceScene.clear();
    if (l.rfind("menu ", 0) == 0) sinceScene.push_back(l);
    if (l.rfind("visit ", 0) == 0) {
      EXPECT_THAT(sinceScene, ::testing::Contains("menu Play")) << l;
    }
  }
  // The first visit of a process is a piercing, never with customer 0; customers never repeat.
  EXPECT_EQ(s.visits[0].job, "piercing");
  EXPECT_NE(s.visits[0].customer, 0);
  EXPECT_NE(s.visits[0].customer, s.visits[1].customer);
  for (size_t i = 0; i < s.posts.size(); ++i) {
    EXPECT_EQ(s.posts[i].name, content::layout::kCustomerLooks[s.visits[i].customer].name);
    // The counter stops one short of a number drawn in [100000, 200000): its last value
    // is in [99999, 199998].
    EXPECT_GE(s.posts[i].likes, 100000 - 1);
    EXPECT_LE(s.posts[i].likes, 200000 - 2);
  }
  EXPECT_EQ(Stored(dir, "GameLevel", -1), 2);
  EXPECT_EQ(Stored(dir, "LevelNum", 1), 1);
  // The first restart showed a full-screen ad, which the autoplay closed with its button
  // before the second visit began.
  auto at = [&](const std::string& text) {
    return std::find(run.lines.begin(), run.lines.end(), text) - run.lines.begin();
  };
  const auto opened = at("log info HandleInterstitialOpened event received");
  const auto closed = at("log info HandleInterstitialClosed event received");
  const auto secondVisit =
      std::find_if(run.lines.begin(), run.lines.end(),
                   [&, n = 0](const std::string& l) mutable { return l.rfind("visit ", 0) == 0 && ++n == 2; }) -
      run.lines.begin();
  EXPECT_LT(opened, closed);
  EXPECT_LT(closed, secondVisit);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Seeds, AutoplayVisits, ::testing::Values(1, 7, 42, 1234));

// Over many visits every job the director can draw comes up, each one is completed
// and posted, and the bonus levels that come between them are played to their end.
TEST(AutoplayVisitsLong, EveryJobCompletesAndTheBonusLevelsBetweenThemArePlayed) {
  std::set<std::string> jobs;
  for (int seed : {3, 11, 20, 1}) {
    const fs::path dir = FreshDir("long_" + std::to_string(seed));
    GameRun run = Play("--autoplay 7 --trace --seed " + std::to_string(seed), dir);
    ASSERT_EQ(run.exitCode, 0) << "seed " << seed << ": " << run.errors;
    Summary s = Read(run);
    ASSERT_EQ(s.visits.size(), 7u) << "seed " << seed;
    EXPECT_EQ(s.completions, 7);
    EXPECT_EQ(s.posts.size(), 7u);
    for (size_t i = 1; i < s.visits.size(); ++i) EXPECT_NE(s.visits[i].customer, s.visits[i - 1].customer);
    for (const Visit& v : s.visits) {
      jobs.insert(v.job);
      if (v.job == "clipper") {
        EXPECT_EQ(v.customer, 3);
      }
    }
    EXPECT_TRUE(s.errors.empty()) << "seed " << seed << ": " << s.errors.front();
    // Restarts 3 and 6 take the player to the first two levels, whose Next returns to
    // the salon; the seventh restart ends the run.
    EXPECT_EQ(s.scenes, (std::vector<std::string>{"Piercing", "Piercing", "Piercing", "Level_1", "Piercing", "Piercing",
                                                  "Piercing", "Level_2", "Piercing", "Piercing"}))
        << "seed " << seed;
    EXPECT_EQ(s.levelsDone, (std::vector<int>{1, 2}));
    EXPECT_EQ(Stored(dir, "GameLevel", -1), 7);
    EXPECT_EQ(Stored(dir, "LevelNum", -1), 3);
    fs::remove_all(dir);
  }
  EXPECT_EQ(jobs, (std::set<std::string>{"piercing", "clipper", "remover", "bottle", "strip"}));
}

// From a fresh install: salon, salon, salon, a bonus level, and so on through all five
// levels and round to the first again.
TEST(AutoplayRotation, FromAFreshInstallThroughAllFiveLevelsAndBackToTheFirst) {
  const fs::path dir = FreshDir("rotation");
  GameRun run = Play("--autoplay 18 --trace --seed 9", dir);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Summary s = Read(run);
  EXPECT_TRUE(s.errors.empty()) << s.errors.front();
  std::vector<std::string> expected{"Piercing"};
  for (int round = 0; round < 6; ++round) {
    expected.insert(expected.end(), {"Piercing", "Piercing"});
    expected.push_back("Level_" + std::to_string(round % 5 + 1));
    if (round < 5) expected.push_back("Piercing");
  }
  EXPECT_EQ(s.scenes, expected);
  EXPECT_EQ(s.levelsDone, (std::vector<int>{1, 2, 3, 4, 5}));
  EXPECT_EQ(s.visits.size(), 18u);
  EXPECT_EQ(s.posts.size(), 18u);
  EXPECT_EQ(Stored(dir, "GameLevel", -1), 18);
  EXPECT_EQ(Stored(dir, "LevelNum", -1), 2);  // was 6, went back to 1 for this load, then on
  fs::remove_all(dir);
}

// Stored counters, sound or damaged, lead the next restart to a valid scene: a bonus
// level on a multiple of 3 (the first one when the stored level is not 1..5), the salon
// otherwise.
struct StoredCounters {
  int gameLevel, levelNum;
  const char* firstRestart;  // the scene the first restart loads
  int levelNumAfter;
};

class AutoplayFromStoredCounters : public ::testing::TestWithParam<StoredCounters> {};

TEST_P(AutoplayFromStoredCounters, TheFirstRestartLoadsAValidSceneAndTheGameGoesOn) {
  const StoredCounters c = GetParam();
  const fs::path dir = FreshDir("stored_" + std::to_string(c.gameLevel) + "_" + std::to_string(c.levelNum));
  fs::create_directories(dir);
  fs::permissions(dir, fs::perms::owner_all, fs::perm_options::replace);  // private, as the game makes it
  {
    auto prefs = eng::Preferences::OpenInDataDir(dir);
    prefs->SetInt("GameLevel", c.gameLevel);
    prefs->SetInt("LevelNum", c.levelNum);
    prefs->Save();
  }
  GameRun run = Play("--autoplay 2 --trace --seed 4", dir);
  ASSERT_EQ(run.exitCode, 0) << run.errors;
  Summary s = Read(run);
  EXPECT_TRUE(s.errors.empty()) << s.errors.front();
  ASSERT_GE(s.scenes.size(), 3u);
  EXPECT_EQ(s.scenes[1], c.firstRestart);
  const std::string first = c.firstRestart;
  if (first != "Piercing") {
    EXPECT_EQ(s.levelsDone, (std::vector<int>{first.back() - '0'}));
    EXPECT_EQ(s.scenes[2], "Piercing") << "the level's Next goes back to the salon";
  }
  EXPECT_EQ(s.visits.size(), 2u);
  EXPECT_EQ(Stored(dir, "LevelNum", -100), c.levelNumAfter);
  fs::remove_all(dir);
}

INSTANTIATE_TEST_SUITE_P(Counters, AutoplayFromStoredCounters,
                         ::testing::Values(StoredCounters{14, 6, "Level_1", 2}, StoredCounters{2, 3, "Level_3", 4},
                                           StoredCounters{5, 9, "Level_1", 2}, StoredCounters{-4, 0, "Level_1", 2},
                                           StoredCounters{8, -2, "Level_1", 2}, StoredCounters{0, 4, "Piercing", 4}),
                         [](const auto& test) {
                           auto name = [](int v) { return v < 0 ? "minus" + std::to_string(-v) : std::to_string(v); };
                           return "GameLevel" + name(test.param.gameLevel) + "LevelNum" + name(test.param.levelNum);
                         });

TEST(AutoplayBudget, AVisitThatCannotFinishFailsWithAMessage) {
  const fs::path dir = FreshDir("budget");
  GameRun run = Play("--autoplay 1 --frames 120 --seed 1", dir);
  EXPECT_NE(run.exitCode, 0);
  EXPECT_NE(run.errors.find("autoplay:"), std::string::npos) << run.errors;
  fs::remove_all(dir);
}

TEST(AutoplayTrace, WithoutTraceNothingIsPrinted) {
  const fs::path dir = FreshDir("quiet");
  GameRun run = Play("--autoplay 1 --seed 5", dir);
  EXPECT_EQ(run.exitCode, 0) << run.errors;
  EXPECT_TRUE(run.lines.empty());
  EXPECT_EQ(Stored(dir, "GameLevel", -1), 1);
  fs::remove_all(dir);
}

}  // namespace
