// The picture store: names that would leave the data directory are refused before
// anything is touched, pictures are private to the user, and what is written decodes
// with libpng alone to the same size, pixels and alpha.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/storage/pictures.h"
#include "tests/platform/storage_test_support.h"
#include "tests/support/png_decode.h"

namespace {

namespace fs = std::filesystem;
using eng::Image;
using eng::PictureStore;
using storage_test::Pattern;
using storage_test::TempDir;

using testsupport::Decoded;
using testsupport::DecodeWithLibpng;

TEST(PictureStore, WritesAPrivatePngThatLibpngDecodesToTheSamePixels) {
  TempDir dir;
  PictureStore store(dir.path());
  // Width and height differ, so swapping them anywhere on the way shows up in the size checks.
  const Image img = Pattern(7, 4);
  ASSERT_TRUE(store.Write("screenshot.png", img));
  const fs::path file = dir / "screenshot.png";
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600);

  const Decoded d = DecodeWithLibpng(file);
  // These have to stop the test on a mismatch, because the loop below indexes a buffer of 7 * 4 *
  // 4 = 112 bytes.
  ASSERT_EQ(d.width, 7);
  ASSERT_EQ(d.height, 4);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 7; ++x) {
      const uint8_t* want = img.pixel(x, 3 - y);  // the file's first row is the image's top
      // Rows are packed without padding, four bytes a pixel: x = 2, y = 1 starts at byte (7 + 2) *
      // 4 = 36.
      const uint8_t* got = &d.rgba[(static_cast<size_t>(y) * 7 + x) * 4];
      for (int c = 0; c < 4; ++c) ASSERT_EQ(got[c], want[c]) << x << "," << y << " channel " << c;
    }
}

TEST(PictureStore, DateStampedNamesAndListingsByPattern) {
  TempDir dir;
  PictureStore store(dir.path());
  ASSERT_TRUE(store.Write("18-12-2024_09:57:03_screenshot.png", Pattern(2, 2)));
  ASSERT_TRUE(store.Write("screenshot.png", Pattern(2, 2)));
  // A neighbour that is no picture: the pattern must pass over it, and the deletes below must
  // leave it alone.
  storage_test::PutFile(dir / "prefs.sqlite", "x");
  // The stamped name comes first because digits sort before letters.
  EXPECT_EQ(store.List("*.png"), (std::vector<std::string>{"18-12-2024_09:57:03_screenshot.png", "screenshot.png"}));
  EXPECT_TRUE(store.Exists("screenshot.png"));
  // The list is fetched once, before the first delete, so removing files does not disturb the
  // loop. It also shows that listed names are accepted back as they are.
  for (const std::string& name : store.List("*.png")) EXPECT_TRUE(store.Delete(name));
  EXPECT_TRUE(store.List("*.png").empty());
  EXPECT_FALSE(store.Exists("screenshot.png"));
  EXPECT_TRUE(fs::exists(dir / "prefs.sqlite"));
}

TEST(PictureStore, RefusesEveryNameThatWouldLeaveTheDirectory) {
  TempDir root;
  // The two directories are siblings under one temporary root, so a name that climbs out of data
  // still lands where the test can look for it.
  const fs::path data = root / "data", outside = root / "outside";
  fs::create_directories(data / "sub");
  fs::create_directories(outside);
  storage_test::PutFile(outside / "secret.png", "secret");
  // Two links lead out, one to a file and one to a directory, and one stays inside. Their names
  // look harmless, so only resolving the links tells them apart.
  fs::create_symlink(outside / "secret.png", data / "linked.png");
  fs::create_symlink(outside, data / "away");
  fs::create_symlink(data / "sub", data / "inner");
  PictureStore store(data);

  struct Case {
    std::string name;
    const char* why;  // empty: accepted
  };
  // "./shot.png" and "sub//shot.png" would stay inside, yet are refused for their form. The name
  // with a NUL is given its length, 9, since otherwise the string would end at "shot" and be
  // accepted.
  const std::vector<Case> cases = {
      {"screenshot.png", ""},
      {"18-12-2024_09:57:03_screenshot.png", ""},
      {"sub/shot.png", ""},
      {"inner/shot.png", ""},  // a link that stays inside
      {"", "empty"},
      {(outside / "shot.png").string(), "absolute"},
      {"../shot.png", "'..'"},
      {"sub/../../shot.png", "'..'"},
      {"..", "'..'"},
      {"./shot.png", "'.'"},
      {"sub//shot.png", "empty part"},
      {"shot.png/", "empty part"},
      {std::string("shot\0.png", 9), "NUL"},
      {"linked.png", "outside"},
      {"away/shot.png", "outside"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // A fresh capture for each case keeps an earlier refusal from satisfying the log check.
    eng::log::Capture log;
    const bool accepted = std::string(c.why).empty();
    EXPECT_EQ(store.WhyRefused(c.name).empty(), accepted) << store.WhyRefused(c.name);
    EXPECT_EQ(store.Write(c.name, Pattern(2, 2)), accepted);
    if (!accepted) {
      EXPECT_NE(store.WhyRefused(c.name).find(c.why), std::string::npos) << store.WhyRefused(c.name);
      EXPECT_TRUE(log.Contains(eng::log::Level::Error, "refused the picture name"));
      EXPECT_FALSE(store.PathFor(c.name).has_value());
    }
  }
  // Nothing reached the outside: the secret is untouched and nothing new is there.
  EXPECT_EQ(storage_test::DirNames(outside), (std::vector<std::string>{"secret.png"}));
  // Writing through linked.png would change the bytes but not the list of names, so the content is
  // compared too.
  EXPECT_EQ(storage_test::FileBytes(outside / "secret.png"), (std::vector<char>{'s', 'e', 'c', 'r', 'e', 't'}));
  // Both "../shot.png" and "sub/../../shot.png" would end up here.
  EXPECT_FALSE(fs::exists(root / "shot.png"));
}

TEST(PictureStore, WithoutADirectoryEveryNameIsRefused) {
  eng::log::Capture log;
  // Even a name that is fine elsewhere is refused here, and the queries answer false or empty
  // instead of looking in the working directory.
  PictureStore store;
  EXPECT_FALSE(store.Write("screenshot.png", Pattern(1, 1)));
  EXPECT_FALSE(store.Exists("screenshot.png"));
  EXPECT_TRUE(store.List("*.png").empty());
  EXPECT_TRUE(log.Contains(eng::log::Level::Error, "no data directory"));
}

}  // namespace
