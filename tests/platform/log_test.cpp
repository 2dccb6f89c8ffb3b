// The platform log: info and error lines, stderr by default, listeners and the capture
// sink used by tests.
#include <gtest/gtest.h>

#include <source_location>
#include <string>
#include <vector>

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

// A fault met every frame is one line, not one a frame: the same text from the same
// place is counted, with a line at each power of ten; another place or text is new.
TEST(Log, TheSameErrorFromTheSamePlaceIsWrittenOnceThenCounted) {
  eng::log::Capture cap;
  const std::string text = "storage: cannot read 'removeAds': not a 32-bit integer";
  const std::source_location here = std::source_location::current();
  for (int frame = 0; frame < 1000; ++frame) eng::log::Error(text, here);
  eng::log::Error(text);                 // another place
  eng::log::Error(text + " (2)", here);  // another text
  eng::log::Warning("a warning", here);
  eng::log::Warning("a warning", here);
  for (int i = 0; i < 3; ++i) eng::log::Info("info lines are all written");
  std::vector<std::string> written;
  for (const auto& l : cap.lines()) written.push_back(l.text);
  EXPECT_EQ(written, (std::vector<std::string>{text, text + " (10 times so far)", text + " (100 times so far)",
                                               text + " (1000 times so far)", text, text + " (2)", "a warning",
                                               "info lines are all written", "info lines are all written",
                                               "info lines are all written"}));
  EXPECT_EQ(eng::log::TimesLogged(text, here), 1000u);
  EXPECT_EQ(eng::log::TimesLogged("never logged", here), 0u);
}

TEST(Log, ACaptureMayAskForEveryRepeat) {
  const std::source_location here = std::source_location::current();
  {
    eng::log::Capture every(true, true);
    for (int i = 0; i < 4; ++i) eng::log::Error("again and again", here);
    EXPECT_EQ(every.Count(Level::Error), 4u);
  }
  eng::log::Capture counted;
  for (int i = 0; i < 4; ++i) eng::log::Error("again and again", here);
  EXPECT_EQ(counted.Count(Level::Error), 1u);
}

}  // namespace
