// Pictures and sharing: the share route (a given picture, or a capture of the screen
// that lands later), the snapshot route, the polls, the share texts, Clear_SavedScreenShots,
// and a capture that fails. PNGs are checked by decoding them with libpng.
#include <gmock/gmock.h>

#include <filesystem>
#include <regex>

#include "tests/game/shell_test_support.h"
#include "tests/support/png_decode.h"

namespace {

namespace fs = std::filesystem;
using shelltest::ShellTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

using testsupport::Decoded;
using testsupport::DecodeWithLibpng;

std::shared_ptr<eng::Image> Picture(int w, int h, uint8_t seed) {
  auto img = std::make_shared<eng::Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img->pixel(x, y);
      p[0] = static_cast<uint8_t>(seed + x * 13);
      p[1] = static_cast<uint8_t>(y * 29);
      p[2] = seed;
      p[3] = static_cast<uint8_t>(x == 0 ? 0 : 255 - 7 * y);
    }
  return img;
}

class ShareTest : public ShellTest {
 protected:
  ShareTest() { LoadSalon(); }
  std::string ShareText() const {
    return std::string("Your body is an empty canvas so, decorate!\n") + UI_Events::StorePageUrl(*engine_) + "\n";
  }
  fs::path File(const std::string& name) const { return dir.path() / name; }
};

TEST_F(ShareTest, AGivenPictureIsWrittenAtOnceAndSharedWithoutAWaitWithTheTextAndAnHttpsLink) {
  auto picture = Picture(6, 4, 40);
  share->ShareScreenshotWithText(picture);
  // The poll's first test finds the file: shared before any frame.
  ASSERT_EQ(sheet().requests().size(), 1u);
  const eng::ShareRequest& r = sheet().requests()[0];
  EXPECT_THAT(r.files, ElementsAre(File("screenshot.png")));
  EXPECT_EQ(r.subject, engine().services().app.productName);
  EXPECT_EQ(r.text, ShareText());
  EXPECT_EQ(r.text.back(), '\n');
  EXPECT_EQ(share->storeLink().rfind("https://", 0), 0u);
  EXPECT_EQ(eng::FindLink(r.text), share->storeLink());

  const Decoded d = DecodeWithLibpng(File("screenshot.png"));
  ASSERT_EQ(d.width, 6);
  ASSERT_EQ(d.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 6; ++x) {
      const uint8_t* want = picture->pixel(x, 3 - y);  // the image's row 0 is the bottom
      const uint8_t* got = &d.rgba[(static_cast<size_t>(y) * 6 + x) * 4];
      EXPECT_EQ(std::vector<uint8_t>(got, got + 4), std::vector<uint8_t>(want, want + 4)) << x << "," << y;
    }
  EXPECT_EQ(fs::status(File("screenshot.png")).permissions() & fs::perms::all,
            fs::perms::owner_read | fs::perms::owner_write);
}

TEST_F(ShareTest, WithoutAPictureTheScreenIsCapturedAndTheShareWaitsForTheFile) {
  share->ShareScreenshotWithText(nullptr);
  EXPECT_THAT(sheet().requests(), IsEmpty());
  EXPECT_FALSE(fs::exists(File("screenshot.png")));
  Frames(1);  // the capture's frame
  engine().services().capture->Flush();
  ASSERT_TRUE(fs::exists(File("screenshot.png")));
  EXPECT_THAT(sheet().requests(), IsEmpty());  // the next poll is due 0.05 s after the first
  Frames(3);
  ASSERT_EQ(sheet().requests().size(), 1u);
  EXPECT_EQ(sheet().requests()[0].text, ShareText());
  const Decoded d = DecodeWithLibpng(File("screenshot.png"));
  EXPECT_EQ(d.width, engine().screen().width);
  EXPECT_EQ(d.height, engine().screen().height);
}

// The second share deletes the first picture before asking for its own, so its poll
// cannot find the earlier file.
TEST_F(ShareTest, ASecondShareDeletesTheEarlierPictureFirst) {
  share->ShareScreenshotWithText(Picture(2, 2, 1));
  ASSERT_TRUE(fs::exists(File("screenshot.png")));
  share->ShareScreenshotWithText(nullptr);
  EXPECT_FALSE(fs::exists(File("screenshot.png")));
  EXPECT_EQ(sheet().requests().size(), 1u);
  Frames(1);
  engine().services().capture->Flush();
  Frames(3);
  ASSERT_EQ(sheet().requests().size(), 2u);
  EXPECT_EQ(DecodeWithLibpng(File("screenshot.png")).width, engine().screen().width);
}

// A directory that refuses the delete (read-only) keeps the earlier picture: neither
// route may share it as this share's.
TEST_F(ShareTest, AnEarlierPictureThatCannotBeRemovedIsNeverShared) {
  share->ShareScreenshotWithText(Picture(2, 2, 1));
  ASSERT_EQ(sheet().requests().size(), 1u);
  const bool noStaleShare = storage_test::InChildThatCannotWrite(dir.path(), [&] {
    share->ShareScreenshotWithText(Picture(3, 3, 2));  // a given picture: shared at once if found
    share->ShareScreenshotWithText(nullptr);           // a capture, which cannot land either
    return fs::exists(File("screenshot.png")) && sheet().requests().size() == 1u;
  });
  EXPECT_TRUE(noStaleShare);
}

TEST_F(ShareTest, ACaptureThatFailsIsLoggedOnceAndThePollGoesOnUntilItsNodeGoes) {
  share->ScreenshotName = "../outside.png";
  share->ShareScreenshotWithText(nullptr);
  Frames(30);
  EXPECT_THAT(sheet().requests(), IsEmpty());
  EXPECT_EQ(share->runningCoroutines(), 1u);
  size_t refusals = 0;
  for (const auto& l : cap.lines())
    if (l.level == eng::log::Level::Error && l.text.find("outside.png") != std::string::npos) ++refusals;
  EXPECT_EQ(refusals, 1u);
  const size_t before = cap.Count(eng::log::Level::Error);
  Frames(30);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), before);  // not once per poll
  EXPECT_FALSE(fs::exists(dir.path().parent_path() / "outside.png"));
  LoadSalon(2);  // the node goes with its scene, and its poll with it
  EXPECT_THAT(sheet().requests(), IsEmpty());
}

TEST_F(ShareTest, TheSnapshotRouteStoresTheFinishedFrameUnderADateStampAndShares) {
  share->Screenshot();
  Frames(1);  // written at the end of this frame, found by the first poll
  ASSERT_EQ(sheet().requests().size(), 1u);
  const eng::ShareRequest& r = sheet().requests()[0];
  EXPECT_EQ(r.subject, "Subject goes here");
  EXPECT_EQ(r.text, "Hello world!");
  ASSERT_EQ(r.files.size(), 1u);
  const std::string name = r.files[0].filename().string();
  EXPECT_TRUE(std::regex_match(name, std::regex(R"(\d\d-\d\d-\d{4}_\d\d:\d\d:\d\d_screenshot\.png)"))) << name;
  const Decoded d = DecodeWithLibpng(r.files[0]);
  EXPECT_EQ(d.width, engine().screen().width);
  EXPECT_EQ(d.height, engine().screen().height);
  EXPECT_TRUE(share->storeLink().empty());  // the snapshot route leaves the link alone
}

TEST_F(ShareTest, ClearDeletesEveryPngOfTheDirectoryOnly) {
  share->ShareScreenshotWithText(Picture(2, 2, 3));
  share->Screenshot();
  Frames(10);
  fs::create_directory(File("sub"));
  { std::ofstream(File("sub") / "keep.png") << "x"; }
  { std::ofstream(File("notes.txt")) << "x"; }
  ASSERT_GE(engine().services().pictures.List("*.png").size(), 2u);
  share->Clear_SavedScreenShots();
  EXPECT_THAT(engine().services().pictures.List("*.png"), IsEmpty());
  EXPECT_TRUE(fs::exists(File("notes.txt")));
  EXPECT_TRUE(fs::exists(File("sub") / "keep.png"));
}

TEST_F(ShareTest, TheMenusShareHandsItsTextureToTheShareRoute) {
  menu->texture = Picture(3, 3, 9);
  menu->UI_Button(UI_Events::kShareUs);
  ASSERT_EQ(sheet().requests().size(), 1u);
  EXPECT_EQ(DecodeWithLibpng(File("screenshot.png")).width, 3);
}

}  // namespace
