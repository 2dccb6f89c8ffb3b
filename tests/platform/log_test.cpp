// The platform log: info and error lines, stderr by default, listeners and the capture
// sink used by tests.
#include <gtest/gtest.h>

#include "platform/log/log.h"

namespace {

using eng::log::Level;

TEST(Log, CaptureRecordsLevelsAndText) {
  eng::log::Capture cap;
  eng::log::Info("scene Piercing loaded");
  eng::log::Error("Manager on /Main Camera (Start): reference is not set");
  eng::log::Write(Level::Info, "third");
  ASSERT_EQ(cap.lines().size(), 3u);
  EXPECT_EQ(cap.lines()[0].level, Level::Info);
  EXPECT_EQ(cap.lines()[1].level, Level::Error);
  EXPECT_EQ(cap.lines()[1].text, "Manager on /Main Camera (Start): reference is not set");
  EXPECT_EQ(cap.Count(Level::Info), 2u);
  EXPECT_EQ(cap.Count(Level::Error), 1u);
  EXPECT_TRUE(cap.Contains("Piercing"));
  EXPECT_TRUE(cap.Contains(Level::Error, "not set"));
  EXPECT_FALSE(cap.Contains(Level::Info, "not set"));
  cap.Clear();
  EXPECT_TRUE(cap.lines().empty());
  EXPECT_EQ(eng::log::LevelName(Level::Info), "info");
  EXPECT_EQ(eng::log::LevelName(Level::Error), "error");
}

TEST(Log, GoesToStderrUnlessACaptureSilencesIt) {
  ::testing::internal::CaptureStderr();
  {
    eng::log::Capture quiet;
    eng::log::Error("hushed line");
    eng::log::Capture loud(false);  // a second capture that keeps stderr as it is
    eng::log::Info("still hushed");
    EXPECT_TRUE(loud.Contains("still hushed"));
  }
  eng::log::Error("loud line");
  eng::log::Info("loud info");
  const std::string err = ::testing::internal::GetCapturedStderr();
  EXPECT_EQ(err.find("hushed"), std::string::npos) << err;
  EXPECT_NE(err.find("[error] loud line"), std::string::npos) << err;
  EXPECT_NE(err.find("[info] loud info"), std::string::npos) << err;
}

TEST(Log, ListenersSeeEveryLineUntilRemoved) {
  eng::log::Capture silence;
  std::vector<std::string> seen;
  int token = 0;
  token = eng::log::AddListener([&](Level l, std::string_view t) {
    seen.push_back(std::string(eng::log::LevelName(l)) + " " + std::string(t));
    if (t == "last") eng::log::RemoveListener(token);  // removing itself inside a call is safe
  });
  eng::log::Info("one");
  eng::log::Error("last");
  eng::log::Info("after");
  EXPECT_EQ(seen, (std::vector<std::string>{"info one", "error last"}));
  EXPECT_EQ(silence.lines().size(), 3u);
}

}  // namespace
