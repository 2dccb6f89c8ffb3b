// The box filter that shrinks pictures: each output pixel the mean of the pixels it
// covers, colour weighted by alpha, of the whole picture or a region of it.
#include <gtest/gtest.h>

#include "platform/assets/image.h"

namespace {

eng::Image Filled(int w, int h) {
  eng::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.pixel(x, y);
      p[0] = static_cast<uint8_t>(10 * x);
      p[1] = static_cast<uint8_t>(10 * y);
      p[2] = 7;
      p[3] = 255;
    }
  return img;
}

TEST(BoxFiltered, EachPixelIsTheMeanOfTheBlockItCovers) {
  const eng::Image out = eng::BoxFiltered(Filled(4, 4), 2, 2);
  ASSERT_EQ(out.width, 2);
  ASSERT_EQ(out.height, 2);
  EXPECT_EQ(out.pixel(0, 0)[0], 5);   // red 0 and 10
  EXPECT_EQ(out.pixel(1, 0)[0], 25);  // red 20 and 30
  EXPECT_EQ(out.pixel(1, 1)[1], 25);  // green 20 and 30
  EXPECT_EQ(out.pixel(1, 1)[2], 7);
  EXPECT_EQ(out.pixel(1, 1)[3], 255);
}

TEST(BoxFiltered, TransparentPixelsDoNotDarkenTheColour) {
  eng::Image img(2, 1);
  img.pixel(0, 0)[0] = 200;
  img.pixel(0, 0)[3] = 255;  // opaque red beside a clear black pixel
  const eng::Image out = eng::BoxFiltered(img, 1, 1);
  EXPECT_EQ(out.pixel(0, 0)[0], 200);
  EXPECT_EQ(out.pixel(0, 0)[3], 128);
}

TEST(BoxFiltered, ARegionIsFilteredAloneAndASmallerOneRepeatsItsPixels) {
  const eng::Image out = eng::BoxFiltered(Filled(8, 8), {4, 2, 2, 2}, 4, 4);
  ASSERT_EQ(out.width, 4);
  EXPECT_EQ(out.pixel(0, 0)[0], 40);
  EXPECT_EQ(out.pixel(1, 0)[0], 40);
  EXPECT_EQ(out.pixel(2, 0)[0], 50);
  EXPECT_EQ(out.pixel(3, 3)[1], 30);
}

TEST(BoxFiltered, NothingComesOfAnEmptySizeOrARegionOutside) {
  EXPECT_TRUE(eng::BoxFiltered(Filled(4, 4), 0, 2).empty());
  EXPECT_TRUE(eng::BoxFiltered(eng::Image(), 2, 2).empty());
  EXPECT_TRUE(eng::BoxFiltered(Filled(4, 4), {3, 0, 2, 2}, 1, 1).empty());
  EXPECT_TRUE(eng::BoxFiltered(Filled(4, 4), {-1, 0, 2, 2}, 1, 1).empty());
}

}  // namespace
