// The autoplay in the app shell, through the real executable, headless: once per run it
// shares from the menu, turns the sound off and on, and unlocks a locked piece with the
// rewarded ad (the probe answered by a local server); Remove ads only when asked.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "tests/e2e/game_run.h"
#include "tests/platform/http_test_support.h"

namespace {

namespace fs = std::filesystem;
using ::testing::Contains;
using ::testing::Not;

using e2e::GameRun;
using e2e::Stored;

fs::path FreshDir(const std::string& name) { return e2e::FreshDir("shell_" + name); }
GameRun Play(const std::string& args, const fs::path& dataDir) { return e2e::PlaySalon(args, dataDir); }

std::vector<std::string> Starting(const GameRun& run, const std::string& prefix) {
  std::vector<std::string> out;
  for (const std::string& l : run.lines)
    if (l.rfind(prefix, 0) == 0) out.push_back(l);
  return out;
}
long At(const GameRun& run, const std::string& prefix) {
  for (size_t i = 0; i < run.lines.size(); ++i)
    if (run.lines[i].rfind(prefix, 0) == 0) return static_cast<long>(i);
  return -1;
}

TEST(AutoplayShell, SharesTogglesTheSoundAndUnlocksAPieceOncePerRun) {
  http_test::LocalHttpServer server;
  const fs::path dir = FreshDir("online");
  const GameRun run = Play("--autoplay 2 --trace --seed 7 --probe-url " + server.Url("/status/200"), dir);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_THAT(Starting(run, "log error"), ::testing::IsEmpty());
  // Menu: the share, the sound off and on, then Play, on the first load; Play alone on
  // the next. Never Remove ads.
  std::vector<std::string> menu = Starting(run, "menu ");
  ASSERT_GE(menu.size(), 5u);
  EXPECT_EQ(std::vector<std::string>(menu.begin(), menu.begin() + 5),
            (std::vector<std::string>{"menu ShareUs", "menu Sound", "menu Sound", "menu Play", "menu Play"}));
  EXPECT_THAT(menu, Not(Contains("menu RemoveAds")));
  const auto shares = Starting(
      run, "share file=screenshot.png subject=Salon text=Your body is an empty canvas so, decorate!\\nhttps://");
  EXPECT_EQ(shares.size(), 1u);
  EXPECT_TRUE(fs::exists(dir / "screenshot.png"));
  EXPECT_EQ(Stored(dir, "IsMusicOn", -1), 1);
  EXPECT_EQ(Stored(dir, "removeAds", -1), -1);
  // The unlock comes in the first visit's jewellery step, before the visit completes.
  const auto unlocks = Starting(run, "unlock Lock");
  ASSERT_EQ(unlocks.size(), 1u) << ::testing::PrintToString(Starting(run, "alert"));
  EXPECT_GT(At(run, "unlock Lock"), At(run, "visit "));
  EXPECT_LT(At(run, "unlock Lock"), At(run, "complete"));
  EXPECT_THAT(Starting(run, "alert "), ::testing::IsEmpty());
  fs::remove_all(dir);
}

TEST(AutoplayShell, OfflineTheUnlockShowsTheAlertAndTheVisitStillEnds) {
  const fs::path dir = FreshDir("offline");
  const GameRun run = Play("--autoplay 1 --trace --seed 7 --probe-url " + http_test::ClosedPortUrl(), dir);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_THAT(Starting(run, "alert "), ::testing::ElementsAre("alert Internet is not Available."));
  EXPECT_THAT(Starting(run, "unlock "), ::testing::IsEmpty());
  EXPECT_EQ(Starting(run, "complete").size(), 1u);
  fs::remove_all(dir);
}

TEST(AutoplayShell, RemovesAdsOnlyWhenAsked) {
  const fs::path dir = FreshDir("removeads");
  const GameRun run =
      Play("--autoplay 1 --trace --seed 7 --autoplay-remove-ads --probe-url " + http_test::ClosedPortUrl(), dir);
  ASSERT_EQ(run.exitCode, 0);
  EXPECT_EQ(Starting(run, "menu ").front(), "menu RemoveAds");
  EXPECT_EQ(Stored(dir, "removeAds", 0), 1);
  fs::remove_all(dir);
}

}  // namespace
