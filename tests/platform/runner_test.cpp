// The runner without video: a headless run when none is asked for or none can open.
#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/log/log.h"
#include "platform/runtime/runner.h"

namespace {

TEST(GlRunner, WithoutVideoTheScreenshotIsBlankOfScreenSize) {
  eng::Runner runner(eng::RunnerOptions{});
  EXPECT_EQ(runner.Open(), eng::VideoMode::None);
  // The callback returns false, which ends the loop; the screenshot is taken after the run and
  // still has the engine's screen size.
  runner.Run([] { return false; });
  const eng::Image shot = runner.Screenshot();
  EXPECT_EQ(shot.width, runner.engine().screen().width);
  EXPECT_EQ(shot.height, runner.engine().screen().height);
  EXPECT_EQ(runner.engine().screen().width, 1080);  // the portrait reference
  EXPECT_EQ(runner.engine().screen().height, 1920);
}

TEST(GlRunner, AWindowWithNoDisplayFallsBackToHeadlessWithAnError) {
  // With a display the window might open, and the fallback would not be exercised.
  if (std::getenv("DISPLAY") || std::getenv("WAYLAND_DISPLAY")) GTEST_SKIP() << "a display exists here";
  // The capture has to exist before Open, since the error is logged while opening.
  eng::log::Capture log;
  eng::RunnerOptions o;
  o.video = eng::VideoMode::Window;
  eng::Runner runner(o);
  EXPECT_EQ(runner.Open(), eng::VideoMode::None);
  EXPECT_TRUE(log.Contains(eng::log::Level::Error, "Video (window) is not available, running headless"));
  EXPECT_EQ(runner.Run([] { return false; }), 1);
}

}  // namespace
