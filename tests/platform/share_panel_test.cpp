// The desktop share panel: its layout on screens of several sizes, the text wrapping,
// the three buttons through the pointer (and the game seeing no finger meanwhile), and
// on a real offscreen GL context the picture drawn in its box.
#include "platform/services/share_panel.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include <memory>
#include <string>
#include <vector>

#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/runtime/engine.h"
#include "platform/runtime/runner.h"
#include "platform/services/ads.h"
#include "platform/services/services.h"
#include "platform/storage/png.h"
#include "tests/platform/gl_test_support.h"
#include "tests/platform/storage_test_support.h"

namespace {

using eng::ScreenRect;
using eng::SharePanel;
using eng::SharePanelLayout;
using eng::Vec2;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Checks the panel from plain geometry up to drawn pixels. The layout and fit tests need only a
// screen size: they take rectangles from SharePanelLayout::For, with y growing upwards, and
// compare them. The button tests go through PanelRig: a request opened on the recording share
// sheet brings the panel up, scripted presses at places taken from the same layout drive it while
// frames run, and the recording services tell what came of it. The last test samples a screenshot
// from a real GL context where the layout puts the picture.
constexpr float kDt = 1.0f / 60;
// The link stands on its own line and ends in a line break, so a copied link shows whether the
// break was left off.
const std::string kShareText =
    "Your body is an empty canvas so, decorate!\nhttps://example.org/store/apps/details?id=com.x\n";

// The 0.01 slack absorbs float rounding, so a part flush with the edge of its container still
// counts as inside.
bool Inside(const ScreenRect& inner, const ScreenRect& outer) {
  return inner.x >= outer.x - 0.01f && inner.y >= outer.y - 0.01f &&
         inner.x + inner.width <= outer.x + outer.width + 0.01f &&
         inner.y + inner.height <= outer.y + outer.height + 0.01f;
}
// The comparisons are strict: two rectangles that only share an edge do not overlap, so parts may
// touch.
bool Overlap(const ScreenRect& a, const ScreenRect& b) {
  return a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height && b.y < a.y + a.height;
}

class SharePanelLayoutTest : public ::testing::TestWithParam<eng::Screen> {};

TEST_P(SharePanelLayoutTest, EverythingSitsOnTheCardWithoutOverlapping) {
  const SharePanelLayout l = SharePanelLayout::For(GetParam());
  EXPECT_TRUE(Inside(l.card, l.shade));
  // Below a standard banner at the top.
  EXPECT_LE(l.card.y + l.card.height,
            eng::AdNetwork::BannerRect(GetParam(), eng::AdSize::Banner, eng::AdPosition::Top).y);
  // Order matters only for the failure messages, which name parts by their index here: 0 is the
  // subject, 5 the close button.
  const ScreenRect parts[] = {l.subject, l.picture, l.text, l.copyLink, l.openPicture, l.close};
  for (size_t i = 0; i < std::size(parts); ++i) {
    // A part of no size would pass the Inside check below, so its size is checked on its own.
    EXPECT_GT(parts[i].width, 0) << i;
    EXPECT_GT(parts[i].height, 0) << i;
    EXPECT_TRUE(Inside(parts[i], l.card)) << i;
    // Starting at i + 1 compares each pair once and never a part with itself: 15 pairs for the six
    // parts.
    for (size_t j = i + 1; j < std::size(parts); ++j) EXPECT_FALSE(Overlap(parts[i], parts[j])) << i << " and " << j;
  }
  // Top to bottom: subject, picture, text, buttons.
  EXPECT_GT(l.subject.y, l.picture.y);
  EXPECT_GT(l.picture.y, l.text.y);
  EXPECT_GT(l.text.y, l.copyLink.y);
  // A finger-sized button on any screen: 48 CSS pixels of a 360-wide phone, 144 of the
  // 1080-wide reference.
  const float finger = std::min(GetParam().width, GetParam().height) * 48.0f / 360.0f;
  // The shorter side sets the size, so turning the screen changes nothing: 720x1280 and 1280x720
  // both ask for 96, 480x800 for 64.
  for (const ScreenRect& b : {l.copyLink, l.openPicture, l.close}) {
    EXPECT_GE(b.height, finger);
    EXPECT_GE(b.width, finger);
  }
  if (GetParam().width == 1080) {
    EXPECT_GE(l.copyLink.height, 144);
  }
}

INSTANTIATE_TEST_SUITE_P(Screens, SharePanelLayoutTest,
                         ::testing::Values(eng::Screen{720, 1280}, eng::Screen{1080, 1920}, eng::Screen{480, 800},
                                           eng::Screen{1280, 720}));

TEST(SharePanelFit, ThePictureKeepsItsShapeInsideItsBox) {
  const SharePanelLayout l = SharePanelLayout::For({720, 1280});
  struct Case {
    int w, h;
  };
  // Tall, wide, smaller than the box, and a sliver one pixel wide: the small one must be scaled
  // up, the sliver must not break the proportions.
  for (Case c : {Case{1080, 1920}, Case{1920, 1080}, Case{10, 10}, Case{1, 4000}}) {
    const ScreenRect f = l.Fit(c.w, c.h);
    EXPECT_TRUE(Inside(f, l.picture)) << c.w << "x" << c.h;
    // The tolerance has two parts. Two percent of the ratio serves ordinary pictures; for 1x4000
    // the ratio is 0.00025 and two percent of it is next to nothing, so 1 / height allows the
    // width to be off by one pixel.
    EXPECT_NEAR(f.width / f.height, static_cast<float>(c.w) / static_cast<float>(c.h),
                0.02f * static_cast<float>(c.w) / static_cast<float>(c.h) + 1 / f.height)
        << c.w << "x" << c.h;
    // It fills the box one way.
    EXPECT_TRUE(f.width >= l.picture.width - 1 || f.height >= l.picture.height - 1) << c.w << "x" << c.h;
  }
  // A picture without width has no shape to keep; the answer is an empty rectangle.
  EXPECT_EQ(l.Fit(0, 10).width, 0);
}

TEST(SharePanelWrap, LinesFitAndAWordWiderThanALineIsCut) {
  eng::Engine engine;  // the null renderer measures 0.6 * size per character
  eng::Renderer& r = engine.renderer();
  const int size = 10;  // 6 px a character
  struct Case {
    std::string text;
    float width;
    std::vector<std::string> lines;
  };
  // A width of 63 holds 10 characters (60 px) and 69 holds 11 (66 px). "one two three" would need
  // 78 px, so it breaks at the space, which is dropped. A word too wide for a line starts on a
  // fresh one, which is why "a" stands alone, and is then cut at the limit. Each line break starts
  // a line, even an empty one, and empty text still gives one line.
  const Case cases[] = {
      {"one two three", 63, {"one two", "three"}},
      {"one\n\ntwo", 600, {"one", "", "two"}},
      {"ends with a break\n", 600, {"ends with a break", ""}},
      {"https://example.org/abc", 63, {"https://ex", "ample.org/", "abc"}},
      {"a https://example.org", 69, {"a", "https://exa", "mple.org"}},
      {"", 63, {""}},
  };
  for (const Case& c : cases) {
    const auto lines = eng::WrapText(r, c.text, size, c.width);
    EXPECT_EQ(lines, c.lines) << c.text;
    for (const auto& line : lines) EXPECT_LE(r.MeasureText(line, size).x, c.width) << line;
  }
}

// An engine with recording services whose share sheet keeps requests for the panel.
struct PanelRig {
  // The body runs once all members exist, so the engine can be given the address of finger
  // although finger is declared after it. The share sheet is assigned after UseRecording so that
  // this one, which keeps its request, is the one in place.
  PanelRig() {
    engine.services().UseRecording(dir.path());
    engine.services().share = std::make_unique<eng::RecordingShareSheet>(true);
    engine.input().SetSource(&finger);
    SharePanel::Install(engine);
    picture = dir.path() / "shot.png";
    eng::Image red(90, 160);
    for (size_t i = 0; i < red.rgba.size(); i += 4) red.rgba[i] = 255, red.rgba[i + 3] = 255;
    // EXPECT, because gtest's ASSERT macros return from the function and cannot be used in a
    // constructor.
    EXPECT_TRUE(eng::WritePng(picture, red));
  }
  void Share(std::string text = kShareText) {
    engine.services().share->Open(eng::ShareRequest{}.AddFile(picture).SetSubject("Salon").SetText(std::move(text)));
  }
  // Separate points for press and release let a test slide the finger off a button. Both are
  // scripted before the two frames run.
  void Tap(Vec2 down, Vec2 up) {
    finger.Press(down);
    finger.Release(up);
    engine.RunFrames(2, kDt);
  }
  [[nodiscard]] SharePanelLayout layout() const { return SharePanelLayout::For(engine.screen()); }
  // The cast is unchecked: it holds only while the recording services from the constructor are
  // installed. The same goes for urls().
  eng::RecordingClipboard& clipboard() { return static_cast<eng::RecordingClipboard&>(*engine.services().clipboard); }
  eng::RecordingUrlOpener& urls() { return static_cast<eng::RecordingUrlOpener&>(*engine.services().urls); }
  // The panel has no flag of its own here; it counts as showing as long as the share sheet still
  // holds a request.
  [[nodiscard]] bool showing() const { return engine.services().share->panelRequest() != nullptr; }

  storage_test::TempDir dir;
  eng::log::Capture log;
  eng::Engine engine;
  eng::ScriptedInput finger;
  std::filesystem::path picture;
};

class SharePanelTest : public ::testing::Test, public PanelRig {};

TEST(SharePanelButtons, EachButtonDoesItsOneThing) {
  struct Case {
    const char* name;
    // A pointer to member, since the rectangle's values depend on the screen and are known only
    // once the rig's engine exists.
    ScreenRect SharePanelLayout::*button;
    std::string text;
    std::vector<std::string> copied;
    bool opened;
    bool closes;
  };
  const Case cases[] = {
      {"copy link",
       &SharePanelLayout::copyLink,
       kShareText,
       {"https://example.org/store/apps/details?id=com.x"},
       false,
       false},
      {"copy without a link", &SharePanelLayout::copyLink, "Hello world!", {"Hello world!"}, false, false},
      {"open picture", &SharePanelLayout::openPicture, kShareText, {}, true, false},
      {"close", &SharePanelLayout::close, kShareText, {}, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A new rig for each case, so copies, opened addresses and a closed panel do not carry over to
    // the next.
    PanelRig fresh;
    fresh.Share(c.text);
    const Vec2 at = (fresh.layout().*c.button).center();
    fresh.Tap(at, at);
    EXPECT_EQ(fresh.clipboard().texts(), c.copied);
    if (c.opened) {
      EXPECT_THAT(fresh.urls().urls(), ElementsAre(eng::FileUrl(fresh.picture)));
    } else {
      EXPECT_THAT(fresh.urls().urls(), IsEmpty());
    }
    // Copying and opening leave the panel up; only the close button ends the request.
    EXPECT_EQ(fresh.showing(), !c.closes);
  }
}

TEST_F(SharePanelTest, APressThatLeavesItsButtonDoesNothingAndTheGameSeesNoFinger) {
  Share();
  const SharePanelLayout l = layout();
  // Neither the button pressed nor the one released on may act: a button needs both ends of the
  // tap.
  Tap(l.copyLink.center(), l.openPicture.center());
  Tap(l.picture.center(), l.close.center());
  EXPECT_THAT(clipboard().texts(), IsEmpty());
  EXPECT_THAT(urls().urls(), IsEmpty());
  EXPECT_TRUE(showing());
  // The finger is still down for this frame, so the panel's hold on it can be seen: captured is
  // true while the game's pressed() stays false.
  finger.Press(l.picture.center());
  engine.Frame(kDt);
  EXPECT_TRUE(engine.input().captured());
  EXPECT_FALSE(engine.input().pressed());
  // Lifted before the closing tap, so that tap begins with a fresh press.
  finger.Release(l.picture.center());
  engine.Frame(kDt);
  // Closed, the finger is the game's again.
  Tap(l.close.center(), l.close.center());
  EXPECT_FALSE(showing());
  finger.Press(l.picture.center());
  engine.Frame(kDt);
  EXPECT_FALSE(engine.input().captured());
  EXPECT_TRUE(engine.input().pressed());
}

TEST_F(SharePanelTest, WithoutARequestThePanelTakesNothing) {
  // The same spot would close an open panel; with no request the press must pass through to the
  // game.
  finger.Press(layout().close.center());
  engine.Frame(kDt);
  EXPECT_FALSE(engine.input().captured());
  EXPECT_TRUE(engine.input().pressed());
}

// The picture drawn into its box on a real GL context, after "Loading picture...".
TEST(SharePanelGl, ThePictureShowsInItsBoxOverTheGame) {
  const std::unique_ptr<eng::Runner> runner = gl_test::OpenOffscreen();
  // A machine that cannot give an offscreen context skips the test instead of failing it.
  if (!runner) GTEST_SKIP() << gl_test::kNoOffscreenContext;
  storage_test::TempDir dir;
  eng::Engine& engine = runner->engine();
  engine.services().UseRecording(dir.path());
  engine.services().share = std::make_unique<eng::RecordingShareSheet>(true);
  SharePanel::Install(engine);
  // Green on the left half, blue on the right: the sides must land the right way round.
  eng::Image picture(200, 300);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) {
      uint8_t* p = picture.pixel(x, y);
      // Byte 1 is green and byte 2 blue; the halves meet at x = 100.
      p[x < 100 ? 1 : 2] = 255;
      p[3] = 255;
    }
  ASSERT_TRUE(eng::WritePng(dir.path() / "shot.png", picture));
  engine.services().share->Open(eng::ShareRequest{}.AddFile(dir.path() / "shot.png").SetSubject("Salon").SetText("Hi"));
  const ScreenRect fit = SharePanelLayout::For(engine.screen()).Fit(200, 300);
  // Declared outside the loop because the checks below read the last screenshot, also when the
  // loop runs out without finding the picture.
  eng::Image screen;
  for (int i = 0; i < 600; ++i) {  // the worker's read: a few frames at most
    runner->Run([] { return false; });
    screen = runner->Screenshot();
    // A quarter of the width is picture column 50, the middle of the green half and far from the
    // seam, where scaling could blend the colours. Three quarters, sampled below, is column 150 in
    // the blue half.
    const uint8_t* p = screen.pixel(static_cast<int>(fit.x + fit.width * 0.25f), static_cast<int>(fit.center().y));
    if (p[1] > 200 && p[2] < 40) break;  // the picture, not the grey box it waits in
  }
  auto at = [&](float fx) {
    return screen.pixel(static_cast<int>(fit.x + fit.width * fx), static_cast<int>(fit.center().y));
  };
  EXPECT_GT(at(0.25f)[1], 200);
  EXPECT_LT(at(0.25f)[2], 40);
  EXPECT_GT(at(0.75f)[2], 200);
  EXPECT_LT(at(0.75f)[1], 40);
}

}  // namespace
