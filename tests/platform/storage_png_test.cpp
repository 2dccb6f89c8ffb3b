// PNG: pictures come back pixel for pixel, the file holds the top row first as PNG
// requires, and a failed write never leaves a broken or partial file behind.
#include <gtest/gtest.h>
#include <png.h>

#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <random>
#include <string>

#include "platform/log/log.h"
#include "platform/storage/files.h"
#include "platform/storage/png.h"
#include "tests/platform/storage_test_support.h"

namespace {

using eng::Image;
using eng::log::Level;
using storage_test::Pattern;
using storage_test::TempDir;

TEST(StoragePng, RoundTripKeepsEveryPixel) {
  TempDir dir;
  // A single pixel, a wide, a tall and an odd-sized picture: mixing up width and height or padding
  // the rows would break at least one of them.
  for (auto [w, h] : {std::pair{1, 1}, {3, 2}, {2, 5}, {17, 9}}) {
    SCOPED_TRACE(std::to_string(w) + "x" + std::to_string(h));
    // The name is the same each time, so every write after the first also replaces a picture of
    // another size.
    const auto file = dir / "shot.png";
    const Image img = Pattern(w, h);
    ASSERT_TRUE(eng::WritePng(file, img));
    auto back = eng::ReadPng(file);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, w);
    EXPECT_EQ(back->height, h);
    EXPECT_EQ(back->rgba, img.rgba);
  }
}

// A picture of one colour (a blank screen) is stored as a tiny palette picture, yet it
// reads back pixel for pixel, whatever its colour and alpha and its width's byte fit;
// one pixel of another colour anywhere, the last one too, keeps the whole picture.
TEST(StoragePng, OneColourPicturesComeBackWholeAndSmall) {
  struct Case {
    int w, h;
    std::array<uint8_t, 4> colour;
  };
  const Case cases[] = {{1080, 1920, {0, 0, 0, 0}},   {1, 1, {10, 20, 30, 255}}, {9, 3, {200, 100, 50, 128}},
                        {8, 2, {255, 255, 255, 255}}, {17, 5, {0, 0, 0, 255}},   {640, 7, {1, 2, 3, 4}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + " alpha " + std::to_string(c.colour[3]));
    Image img(c.w, c.h);
    for (size_t i = 0; i < img.rgba.size(); i += 4) std::copy(c.colour.begin(), c.colour.end(), img.rgba.begin() + i);
    auto bytes = eng::EncodePng(img);
    ASSERT_TRUE(bytes.has_value());
    EXPECT_LT(bytes->size(), 1000u);
    auto back = eng::DecodePng(*bytes);
    ASSERT_TRUE(back.has_value());
    EXPECT_EQ(back->width, c.w);
    EXPECT_EQ(back->height, c.h);
    EXPECT_TRUE(back->rgba == img.rgba);
    std::string why;
    auto described = eng::EncodeOneColourPng(c.w, c.h, c.colour, why);
    ASSERT_TRUE(described.has_value()) << why;
    EXPECT_TRUE(*described == *bytes) << "the colour alone encodes as its picture does";

    for (size_t at : {size_t{0}, size_t{5}, img.rgba.size() / 2, img.rgba.size() - 1}) {
      if (at >= img.rgba.size()) continue;
      Image odd = img;
      odd.rgba[at] ^= 0x40;
      auto oddBytes = eng::EncodePng(odd);
      ASSERT_TRUE(oddBytes.has_value());
      EXPECT_TRUE(eng::DecodePng(*oddBytes)->rgba == odd.rgba) << "changed byte " << at;
    }
  }
}

TEST(StoragePng, AOneColourPictureOfNoSizeOrTooLargeIsRefused) {
  for (auto [w, h] : {std::pair{0, 4}, {4, 0}, {-1, 3}, {eng::kMaxPngSide + 1, 1}}) {
    std::string why;
    EXPECT_FALSE(eng::EncodeOneColourPng(w, h, {1, 2, 3, 4}, why).has_value()) << w << "x" << h;
    EXPECT_NE(why.find("not supported"), std::string::npos) << why;
  }
}

// A picture the size of the share picture: a smooth render-like gradient with seeded
// noise and every alpha value, so every row filter and long runs are both exercised.
Image ShareSized() {
  Image img(1080, 1920);
  std::mt19937 rng(11);
  std::uniform_int_distribution<int> noise(0, 3);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint8_t* p = img.pixel(x, y);
      p[0] = static_cast<uint8_t>(x / 5 + noise(rng));
      p[1] = static_cast<uint8_t>(y / 8);
      p[2] = static_cast<uint8_t>((x + y) / 12 + (x > 700 && y < 300 ? 90 : 0));
      p[3] = static_cast<uint8_t>((x + 3 * y) % 256);
    }
  return img;
}

TEST(StoragePng, AShareSizedPictureComesBackWhole) {
  TempDir dir;
  const auto file = dir / "share.png";
  const Image img = ShareSized();
  ASSERT_TRUE(eng::WritePng(file, img));
  auto back = eng::ReadPng(file);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(back->width, 1080);
  EXPECT_EQ(back->height, 1920);
  EXPECT_TRUE(back->rgba == img.rgba);  // not EXPECT_EQ: 8 MB would be printed
  struct stat st {};
  ASSERT_EQ(::stat(file.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);  // a player's pictures are private
}

// A smooth picture is what the game saves; it must shrink to a small share of its bytes.
TEST(StoragePng, ASmoothPictureCompressesWell) {
  Image img(512, 512);
  for (int y = 0; y < img.height; ++y)
    for (int x = 0; x < img.width; ++x) {
      uint8_t* p = img.pixel(x, y);
      p[0] = static_cast<uint8_t>(x / 2), p[1] = static_cast<uint8_t>(y / 2);
      p[2] = static_cast<uint8_t>((x + y) / 4), p[3] = 255;
    }
  auto bytes = eng::EncodePng(img);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_LT(bytes->size(), img.rgba.size() / 5);
  EXPECT_EQ(eng::DecodePng(*bytes)->rgba, img.rgba);
}

TEST(StoragePng, EncodingForAWorkerReportsWhyInsteadOfLogging) {
  eng::log::Capture cap;
  std::string why;
  EXPECT_FALSE(eng::EncodePng(Image(), why).has_value());
  EXPECT_NE(why.find("empty"), std::string::npos) << why;
  why.clear();
  auto bytes = eng::EncodePng(Pattern(5, 3), why);
  ASSERT_TRUE(bytes.has_value());
  EXPECT_TRUE(why.empty());
  EXPECT_EQ(eng::DecodePng(*bytes)->rgba, Pattern(5, 3).rgba);
  EXPECT_EQ(cap.Count(Level::Error), 0u);
}

// Read the file with libpng alone, top row first: it must be the image's last row.
TEST(StoragePng, TheFileStartsWithTheTopRow) {
  TempDir dir;
  const auto file = dir / "rows.png";
  // Row 0 is the bottom and row 2 the top. Only the channels that matter are set below; the
  // expected colours rely on the others starting at zero.
  Image img(2, 3);
  for (int x = 0; x < 2; ++x) {
    uint8_t* bottom = img.pixel(x, 0);
    bottom[0] = 255, bottom[3] = 255;  // red at the bottom
    uint8_t* top = img.pixel(x, 2);
    top[2] = 255, top[3] = 255;  // blue at the top
  }
  ASSERT_TRUE(eng::WritePng(file, img));

  png_image header{};
  // libpng's simplified API needs the version set before the read begins. The format is chosen
  // after that call, which fills the header from the file, and before the size is computed: 2 * 3
  // pixels * 4 bytes = 24.
  header.version = PNG_IMAGE_VERSION;
  ASSERT_TRUE(png_image_begin_read_from_file(&header, file.c_str()));
  header.format = PNG_FORMAT_RGBA;
  std::vector<uint8_t> topFirst(PNG_IMAGE_SIZE(header));
  ASSERT_TRUE(png_image_finish_read(&header, nullptr, topFirst.data(), 0, nullptr));
  const std::vector<uint8_t> blue = {0, 0, 255, 255}, red = {255, 0, 0, 255};
  // The first four bytes are the top left pixel, the last four the bottom right one.
  EXPECT_EQ(std::vector<uint8_t>(topFirst.begin(), topFirst.begin() + 4), blue);
  EXPECT_EQ(std::vector<uint8_t>(topFirst.end() - 4, topFirst.end()), red);
}

TEST(StoragePng, ABadImageWritesNothingAndKeepsTheOldFile) {
  TempDir dir;
  const auto file = dir / "screenshot.png";
  const Image old = Pattern(4, 4);
  ASSERT_TRUE(eng::WritePng(file, old));

  // A 3x3 picture needs 36 bytes, so 5 contradict its stated size.
  Image mismatched(3, 3);
  mismatched.rgba.resize(5);
  for (const Image& bad : {Image(), Image(0, 4), mismatched}) {
    eng::log::Capture cap;
    EXPECT_FALSE(eng::WritePng(file, bad));
    EXPECT_TRUE(cap.Contains(Level::Error, file.string()));
    // The same bad image under an unused name: the directory listing at the end shows that neither
    // this file nor a temp file was made.
    EXPECT_FALSE(eng::WritePng(dir / "new.png", bad));
  }
  EXPECT_EQ(eng::ReadPng(file)->rgba, old.rgba);
  EXPECT_EQ(storage_test::DirNames(dir.path()), std::vector<std::string>{"screenshot.png"});
}

TEST(StoragePng, AnUnwritableDirectoryFailsCleanly) {
  TempDir dir;
  storage_test::PutFile(dir / "blocker", "x");
  eng::log::Capture cap;
  // The path runs through a regular file, so it fails for root too, whom permission bits would not
  // stop.
  const auto file = dir.path() / "blocker" / "shot.png";
  EXPECT_FALSE(eng::WritePng(file, Pattern(2, 2)));
  EXPECT_TRUE(cap.Contains(Level::Error, file.string()));
}

TEST(StoragePng, WhatIsNoPngReadsAsNothing) {
  TempDir dir;
  storage_test::PutFile(dir / "text.png", "hello, not a picture");
  auto bytes = eng::EncodePng(Pattern(8, 8));
  ASSERT_TRUE(bytes.has_value());
  // The first half of a real PNG still has a valid signature, so checking that alone would not
  // reject it; text.png already fails there.
  storage_test::PutFile(dir / "cut.png", std::string(bytes->begin(), bytes->begin() + bytes->size() / 2));
  for (const char* name : {"text.png", "cut.png", "missing.png"}) {
    SCOPED_TRACE(name);
    eng::log::Capture cap;
    EXPECT_FALSE(eng::ReadPng(dir / name).has_value());
    EXPECT_TRUE(cap.Contains(Level::Error, (dir / name).string()));
  }
}

}  // namespace
