// The profile picture cut from the post's photo.
#include <gtest/gtest.h>

#include "game/salon/profile_picture.h"

namespace {

eng::Image Photo(int w, int h) {
  eng::Image img(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = img.pixel(x, y);
      // Integer eighths: at 512 pixels the red square covers 192 to 319 both ways, a quarter of
      // each side.
      const bool middle = x >= w * 3 / 8 && x < w * 5 / 8 && y >= h * 3 / 8 && y < h * 5 / 8;
      p[0] = middle ? 250 : 10;  // a red face in the middle of a dark room
      p[2] = middle ? 10 : 200;
      p[3] = 255;
    }
  return img;
}

TEST(ProfileFromPhoto, IsTheMiddleOfThePhotoSmall) {
  const auto sprite = ProfileFromPhoto(Photo(512, 512), 160);
  ASSERT_NE(sprite, nullptr);
  ASSERT_EQ(sprite->image->width, 160);
  ASSERT_EQ(sprite->image->height, 160);
  const uint8_t* centre = sprite->image->pixel(80, 80);
  EXPECT_GT(centre[0], 240) << "the face fills the middle";
  EXPECT_LT(centre[2], 20);
  // The cut must be wider than the 128 pixel face, or this corner would be red as well.
  const uint8_t* corner = sprite->image->pixel(2, 2);
  EXPECT_LT(corner[0], 20) << "the room shows round it";
  EXPECT_EQ(corner[3], 255);
}

// All three cases end in a null sprite: pixels never drawn, an image without size, and a good
// photo with a requested size of 0.
TEST(ProfileFromPhoto, GivesNothingForABlankOrEmptyPhoto) {
  EXPECT_EQ(ProfileFromPhoto(eng::Image(512, 512)), nullptr) << "no renderer: blank pixels";
  EXPECT_EQ(ProfileFromPhoto(eng::Image()), nullptr);
  EXPECT_EQ(ProfileFromPhoto(Photo(64, 64), 0), nullptr);
}

}  // namespace
