// The asynchronous screen capture: the screen is read once the frame is drawn (after
// the end-of-frame sequences), the file appears whole and private, several captures of
// a frame share one read, and a capture that fails is logged once.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <memory>
#include <string>

#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/renderer.h"
#include "platform/runtime/engine.h"
#include "platform/services/services.h"
#include "platform/storage/pictures.h"
#include "tests/platform/storage_test_support.h"

namespace {

namespace fs = std::filesystem;
using storage_test::TempDir;

// A screen whose pixels say which frame drew them (red = frame number).
class CountingRenderer final : public eng::Renderer {
 public:
  int frames = 0;
  int reads = 0;
  void RenderFrame(eng::World&) override { ++frames; }
  void RenderCamera(eng::Camera&) override {}
  eng::Image ReadPixels(int, int, int w, int h) override { return eng::Image(w, h); }
  eng::Image ReadScreen() override {
    ++reads;
    eng::Image img(4, 3);
    for (int y = 0; y < 3; ++y)
      for (int x = 0; x < 4; ++x) {
        uint8_t* p = img.pixel(x, y);
        p[0] = static_cast<uint8_t>(frames);
        p[1] = static_cast<uint8_t>(x * 50);
        p[2] = static_cast<uint8_t>(y * 80);
        p[3] = static_cast<uint8_t>(x == 3 ? 0 : 128 + y);
      }
    return img;
  }
};

struct Fixture {
  TempDir dir;
  CountingRenderer* screen = nullptr;
  std::unique_ptr<eng::Engine> engine;
  Fixture() {
    eng::Engine::Options o;
    auto r = std::make_unique<CountingRenderer>();
    screen = r.get();
    o.renderer = std::move(r);
    engine = std::make_unique<eng::Engine>(std::move(o));
    engine->services().UseRecording(dir.path());
  }
  eng::Services& services() { return engine->services(); }
};

TEST(ScreenCapture, TheFileIsTheFrameDrawnWhenItWasAskedFor) {
  Fixture f;
  f.engine->RunFrames(2);
  ASSERT_TRUE(f.services().CaptureScreenshot("screenshot.png"));
  EXPECT_FALSE(f.services().pictures.Exists("screenshot.png"));  // not before the frame is drawn
  f.engine->Frame(1.0f / 60);                                    // frame 3 draws and is read at its end
  f.services().capture->Flush();
  EXPECT_EQ(f.services().capture->inFlight(), 0u);

  auto back = f.services().pictures.Read("screenshot.png");
  ASSERT_TRUE(back.has_value());
  ASSERT_EQ(back->width, 4);
  ASSERT_EQ(back->height, 3);
  EXPECT_EQ(back->pixel(0, 0)[0], 3);
  EXPECT_EQ(back->pixel(1, 2)[1], 50);
  EXPECT_EQ(back->pixel(1, 2)[2], 160);
  EXPECT_EQ(back->pixel(0, 2)[3], 130);
  EXPECT_EQ(back->pixel(3, 1)[3], 0);  // transparency kept
  struct stat st {};
  ASSERT_EQ(::stat((f.dir / "screenshot.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);
  EXPECT_EQ(f.screen->reads, 1);
}

TEST(ScreenCapture, CapturesOfOneFrameShareOneReadAndFramesWithoutNoneRead) {
  Fixture f;
  ASSERT_TRUE(f.services().CaptureScreenshot("a.png"));
  ASSERT_TRUE(f.services().CaptureScreenshot("b.png"));
  f.engine->RunFrames(3);
  f.services().capture->Flush();
  EXPECT_EQ(f.screen->reads, 1);
  EXPECT_TRUE(f.services().pictures.Exists("a.png"));
  EXPECT_TRUE(f.services().pictures.Exists("b.png"));
}

TEST(ScreenCapture, TheLastCaptureOfANameWins) {
  Fixture f;
  ASSERT_TRUE(f.services().CaptureScreenshot("shot.png"));
  f.engine->Frame(1.0f / 60);
  ASSERT_TRUE(f.services().CaptureScreenshot("shot.png"));
  f.engine->Frame(1.0f / 60);
  f.services().capture->Flush();
  EXPECT_EQ(f.services().pictures.Read("shot.png")->pixel(0, 0)[0], 2);
}

TEST(ScreenCapture, ARefusedNameCapturesNothing) {
  Fixture f;
  eng::log::Capture log;
  EXPECT_FALSE(f.services().CaptureScreenshot("../shot.png"));
  f.engine->Frame(1.0f / 60);
  EXPECT_EQ(f.screen->reads, 0);
  EXPECT_EQ(log.Count(eng::log::Level::Error), 1u);
}

TEST(ScreenCapture, AFailedWriteIsLoggedOnceByTheMainThread) {
  Fixture f;
  fs::create_directories(f.dir / "sub");
  ASSERT_TRUE(f.services().CaptureScreenshot("sub/shot.png"));
  fs::remove_all(f.dir / "sub");  // the write will find no directory
  eng::log::Capture log;
  f.engine->Frame(1.0f / 60);
  f.services().capture->Flush();
  f.engine->RunFrames(3);
  EXPECT_EQ(log.Count(eng::log::Level::Error), 1u);
  EXPECT_TRUE(log.Contains(eng::log::Level::Error, "'shot.png' was not written"));
}

TEST(ScreenCapture, DestroyingTheEngineWritesWhatWasAskedFor) {
  TempDir keep;
  {
    eng::Engine engine;
    engine.services().UseRecording(keep.path());
    ASSERT_TRUE(engine.services().CaptureScreenshot("last.png"));
    engine.Frame(1.0f / 60);
  }
  const auto back = eng::PictureStore(keep.path()).Read("last.png");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, eng::Screen{}.width);  // the null renderer's blank screen
  EXPECT_EQ(back->height, eng::Screen{}.height);
}

// Headless, the shared picture is the blank screen whole: its size, every pixel clear,
// private like every picture.
TEST(ScreenCapture, AHeadlessCaptureIsTheBlankScreen) {
  TempDir keep;
  eng::Engine engine;
  engine.services().UseRecording(keep.path());
  engine.screen() = {1080, 2340};
  ASSERT_TRUE(engine.services().CaptureScreenshot("shot.png"));
  engine.Frame(1.0f / 60);
  engine.services().capture->Flush();
  const auto back = eng::PictureStore(keep.path()).Read("shot.png");
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 1080);
  EXPECT_EQ(back->height, 2340);
  EXPECT_TRUE(std::all_of(back->rgba.begin(), back->rgba.end(), [](uint8_t b) { return b == 0; }));
  struct stat st {};
  ASSERT_EQ(::stat((keep.path() / "shot.png").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
}

// Reads the screen at the end of the frame it starts in, as the share button's
// screenshot does.
class EndOfFrameReader final : public eng::Behaviour {
  ENG_BEHAVIOUR(EndOfFrameReader)

 public:
  CountingRenderer* screen = nullptr;
  int seen = -1;  // the frames drawn when it read
  void Read() { StartCoroutine(ReadAtEnd(), "ReadAtEnd"); }

 private:
  eng::Sequence ReadAtEnd() {
    ctx().DrawThisFrame();
    co_await eng::EndOfFrame{};
    seen = screen->frames;
  }
};

// Waits for the end of every frame and reads nothing, as a walk or a blink does.
class EndOfFrameWaiter final : public eng::Behaviour {
  ENG_BEHAVIOUR(EndOfFrameWaiter)

 public:
  int resumed = 0;
  void Start() override { StartCoroutine(Wait(), "Wait"); }

 private:
  eng::Sequence Wait() {
    for (;;) {
      co_await eng::EndOfFrame{};
      ++resumed;
    }
  }
};

// A frame that nobody sees (the browser's catch-up frames) runs without the renderer or
// the render hooks, unless its picture is read: a capture asked for in it, or a sequence
// that reads the screen at its end; that frame is drawn, and the picture is its own.
TEST(UndrawnFrames, RunWithoutTheRendererUnlessTheirPictureIsRead) {
  Fixture f;
  int hooks = 0;
  f.engine->AddRenderHook([&] { ++hooks; });
  f.engine->Frame(1.0f / 60, false);
  EXPECT_EQ(f.screen->frames, 0);
  EXPECT_EQ(hooks, 0);
  f.engine->Frame(1.0f / 60);
  EXPECT_EQ(f.screen->frames, 1);
  EXPECT_EQ(hooks, 1);

  ASSERT_TRUE(f.services().CaptureScreenshot("shot.png"));
  f.engine->Frame(1.0f / 60, false);
  EXPECT_EQ(f.screen->frames, 2);
  EXPECT_EQ(hooks, 2);
  f.services().capture->Flush();
  ASSERT_TRUE(f.services().pictures.Exists("shot.png"));
  EXPECT_EQ(f.services().pictures.Read("shot.png")->pixel(0, 0)[0], 2);

  auto& reader = f.engine->world().CreateNode("Reader").AddComponent<EndOfFrameReader>();
  reader.screen = f.screen;
  f.engine->Frame(1.0f / 60, false);  // the reader's creation steps
  const int before = f.screen->frames;
  reader.Read();
  f.engine->Frame(1.0f / 60, false);
  EXPECT_EQ(f.screen->frames, before + 1);
  EXPECT_EQ(reader.seen, before + 1);
  f.engine->Frame(1.0f / 60, false);
  EXPECT_EQ(f.screen->frames, before + 1);  // nothing reads this one
}

// A late host frame catches up several steps and shows only the last: it renders once,
// however many sequences wait for the end of each step; each waiter still runs every step.
TEST(UndrawnFrames, ALateFrameOfManyStepsRendersOnceWhateverWaits) {
  Fixture f;
  int hooks = 0;
  f.engine->AddRenderHook([&] { ++hooks; });
  auto& walk = f.engine->world().CreateNode("Walk").AddComponent<EndOfFrameWaiter>();
  auto& blink = f.engine->world().CreateNode("Blink").AddComponent<EndOfFrameWaiter>();
  f.engine->Frame(1.0f / 60);  // starts both
  ASSERT_EQ(f.screen->frames, 1);
  for (const int steps : {2, 5, 20}) {
    const int before = f.screen->frames;
    const int resumed = walk.resumed;
    for (int i = 1; i <= steps; ++i) f.engine->Frame(1.0f / 60, i == steps);
    EXPECT_EQ(f.screen->frames - before, 1) << steps << " steps";
    EXPECT_EQ(walk.resumed - resumed, steps) << "every step resumes its waiter";
    EXPECT_EQ(blink.resumed, walk.resumed);
  }
  EXPECT_EQ(hooks, f.screen->frames);
}

}  // namespace
