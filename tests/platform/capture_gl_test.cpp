// The screen capture on a real offscreen GL context: the pixels are taken by the
// capture's worker through the video module's shared context, and captures asked in
// frames one after another each keep their own frame while the game draws on.
#include <gtest/gtest.h>

#include <memory>

#include "platform/core/behaviour.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/runtime/runner.h"
#include "platform/services/services.h"
#include "platform/ui/ui.h"
#include "tests/platform/gl_test_support.h"
#include "tests/platform/storage_test_support.h"

namespace {

TEST(CaptureGl, ConsecutiveFramesAreEachCapturedAsTheyWereDrawnByTheWorker) {
  const std::unique_ptr<eng::Runner> runner = gl_test::OpenOffscreen();
  if (!runner) GTEST_SKIP() << gl_test::kNoOffscreenContext;
  eng::log::Capture log;
  storage_test::TempDir dir;
  eng::Engine& engine = runner->engine();
  eng::Services& s = engine.services();
  s.pictures = eng::PictureStore(dir.path());
  EXPECT_TRUE(engine.renderer().ReadScreenLater()->TakesOffMainThread())
      << "no shared context: read on the main thread";

  // A full-screen panel whose colour changes every frame.
  eng::Node& canvas = engine.world().CreateNode("Canvas");
  canvas.AddComponent<eng::Canvas>();
  eng::Node& panel = engine.world().CreateNode("Panel", &canvas);
  panel.SetPosition({360, 640, 0});
  panel.AddComponent<eng::RectTransform>().size = {720, 1280};
  auto& image = panel.AddComponent<eng::UiImage>();
  const eng::Color colours[] = {{1, 0, 0, 1}, {0, 1, 0, 1}, {0, 0, 1, 1}, {1, 1, 0, 1}};
  const char* names[] = {"0.png", "1.png", "2.png", "3.png"};
  for (int i = 0; i < 4; ++i) {
    image.color = colours[i];
    ASSERT_TRUE(s.CaptureScreenshot(names[i]));
    runner->Run([] { return false; });
  }
  image.color = {1, 1, 1, 1};
  for (int i = 0; i < 3; ++i) runner->Run([] { return false; });
  const eng::Image later = runner->Screenshot();
  EXPECT_GT(later.pixel(360, 640)[2], 200) << "frames after the captures are drawn and shown";
  s.capture->Flush();
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(names[i]);
    const auto shot = s.pictures.Read(names[i]);
    ASSERT_TRUE(shot.has_value());
    const uint8_t* p = shot->pixel(360, 640);
    EXPECT_NEAR(p[0], colours[i].r * 255, 2);
    EXPECT_NEAR(p[1], colours[i].g * 255, 2);
    EXPECT_NEAR(p[2], colours[i].b * 255, 2);
  }
  EXPECT_EQ(s.capture->inFlight(), 0u);
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

// Asks for a capture at the end of the frame, as the game's share does.
class AtEnd : public eng::Behaviour {
  ENG_BEHAVIOUR(AtEnd)
 public:
  eng::Sequence Capture() {
    co_await eng::EndOfFrame{};
    ctx().services().CaptureScreenshot("end.png");
  }
};

// What a render hook draws over the game (an ad) is on the screen and not in the capture,
// whether the capture is asked before the frame is drawn or at its end.
TEST(CaptureGl, TheCaptureIsTheGameWithoutTheOverlays) {
  const std::unique_ptr<eng::Runner> runner = gl_test::OpenOffscreen();
  if (!runner) GTEST_SKIP() << gl_test::kNoOffscreenContext;
  storage_test::TempDir dir;
  eng::Engine& engine = runner->engine();
  eng::Services& s = engine.services();
  s.pictures = eng::PictureStore(dir.path());
  eng::Node& canvas = engine.world().CreateNode("Canvas");
  canvas.AddComponent<eng::Canvas>();
  eng::Node& panel = engine.world().CreateNode("Panel", &canvas);
  panel.SetPosition({360, 640, 0});
  panel.AddComponent<eng::RectTransform>().size = {720, 1280};
  panel.AddComponent<eng::UiImage>().color = {0, 1, 0, 1};
  engine.AddRenderHook([&engine] { engine.renderer().DrawRect({300, 600}, {420, 680}, {1, 0, 1, 1}); });

  ASSERT_TRUE(s.CaptureScreenshot("asked.png"));
  runner->Run([] { return false; });
  const eng::Image screen = runner->Screenshot();
  EXPECT_EQ(screen.pixel(360, 640)[2], 255) << "the overlay is on the screen";
  auto& atEnd = engine.world().CreateNode("AtEnd").AddComponent<AtEnd>();
  atEnd.StartCoroutine(atEnd.Capture(), "Capture");
  runner->Run([] { return false; });
  s.capture->Flush();
  for (const char* name : {"asked.png", "end.png"}) {
    SCOPED_TRACE(name);
    const auto shot = s.pictures.Read(name);
    ASSERT_TRUE(shot.has_value());
    const uint8_t* p = shot->pixel(360, 640);
    EXPECT_EQ(p[0], 0);
    EXPECT_EQ(p[1], 255);
    EXPECT_EQ(p[2], 0);
  }
}

}  // namespace
