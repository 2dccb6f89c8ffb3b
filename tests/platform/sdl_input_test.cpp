// The SDL input backend: window points mapped to screen pixels, and SDL's mouse and
// finger events turned into the pointer a frame reads.
#include <SDL2/SDL.h>
#include <gtest/gtest.h>

#include "platform/core/math.h"
#include "platform/input/sdl_input.h"

namespace {

using eng::Vec2;

TEST(SdlInputMapping, WindowPointsBecomeScreenPixelsFromTheBottomLeft) {
  struct Case {
    Vec2 window, point, screen;
  } cases[] = {
      {{360, 640}, {0, 0}, {0, 1280}},      {{360, 640}, {360, 640}, {720, 0}},
      {{360, 640}, {180, 320}, {360, 640}}, {{720, 640}, {180, 0}, {0, 1280}},  // letterboxed
      {{720, 640}, {10, 320}, {0, 640}},                                        // in the bar: clamped
  };
  for (const Case& c : cases) {
    const Vec2 s = eng::SdlInput::WindowToScreen(c.point, c.window, {720, 1280});
    EXPECT_NEAR(s.x, c.screen.x, 1e-3) << c.point.x << "," << c.point.y;
    EXPECT_NEAR(s.y, c.screen.y, 1e-3) << c.point.x << "," << c.point.y;
  }
}

SDL_Event MouseButton(Uint32 type, int x, int y) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.which = 0;
  e.button.x = x;
  e.button.y = y;
  return e;
}

SDL_Event Finger(Uint32 type, SDL_FingerID id, float x, float y) {
  SDL_Event e{};
  e.type = type;
  e.tfinger.fingerId = id;
  e.tfinger.x = x;
  e.tfinger.y = y;
  return e;
}

TEST(SdlInputEvents, AQuickClickBetweenFramesIsStillSeen) {
  eng::SdlInput in;
  in.SetGeometry({360, 640}, {720, 1280});
  in.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 90, 160));
  in.Handle(MouseButton(SDL_MOUSEBUTTONUP, 90, 160));
  eng::PointerState a = in.Poll();
  EXPECT_TRUE(a.down);
  EXPECT_EQ(a.touches, 1);
  EXPECT_EQ(a.position, Vec2(180, 960));
  eng::PointerState b = in.Poll();
  EXPECT_FALSE(b.down);
  EXPECT_EQ(b.touches, 0);
}

// A slow frame can take two taps: each still gets a frame held and one released, each
// where it was.
TEST(SdlInputEvents, TwoClicksBetweenFramesAreTwoTapsInOrder) {
  eng::SdlInput in;
  in.SetGeometry({360, 640}, {720, 1280});
  in.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 90, 160));
  in.Handle(MouseButton(SDL_MOUSEBUTTONUP, 90, 160));
  in.Handle(MouseButton(SDL_MOUSEBUTTONDOWN, 180, 320));
  in.Handle(MouseButton(SDL_MOUSEBUTTONUP, 180, 320));
  struct Seen {
    bool down;
    Vec2 at;
  } expected[] = {
      {true, {180, 960}}, {false, {180, 960}}, {true, {360, 640}}, {false, {360, 640}}, {false, {360, 640}}};
  for (const Seen& e : expected) {
    const eng::PointerState s = in.Poll();
    EXPECT_EQ(s.down, e.down);
    EXPECT_EQ(s.touches, e.down ? 1 : 0);
    EXPECT_EQ(s.position, e.at);
  }
}

// A release and a new press between two frames of a held finger: the frames see the
// lift, then the new touch.
TEST(SdlInputEvents, LiftingAndTouchingAgainBetweenFramesIsSeenAsBoth) {
  eng::SdlInput in;
  in.SetGeometry({360, 640}, {720, 1280});
  in.Handle(Finger(SDL_FINGERDOWN, 1, 0.5f, 0.5f));
  EXPECT_TRUE(in.Poll().down);
  EXPECT_TRUE(in.Poll().down);
  in.Handle(Finger(SDL_FINGERUP, 1, 0.5f, 0.5f));
  in.Handle(Finger(SDL_FINGERDOWN, 2, 0.25f, 0.25f));
  EXPECT_FALSE(in.Poll().down);
  const eng::PointerState s = in.Poll();
  EXPECT_TRUE(s.down);
  EXPECT_EQ(s.position, Vec2(180, 960));
  EXPECT_TRUE(in.Poll().down);
}

TEST(SdlInputEvents, FingersCountAndTheFirstOneLeads) {
  eng::SdlInput in;
  in.SetGeometry({360, 640}, {720, 1280});
  in.Handle(Finger(SDL_FINGERDOWN, 7, 0.5f, 0.5f));
  in.Handle(Finger(SDL_FINGERDOWN, 9, 0.1f, 0.1f));
  eng::PointerState s = in.Poll();
  EXPECT_TRUE(s.down);
  EXPECT_EQ(s.touches, 2);
  EXPECT_EQ(s.position, Vec2(360, 640));
  in.Handle(Finger(SDL_FINGERMOTION, 7, 0.25f, 0.75f));
  in.Handle(Finger(SDL_FINGERUP, 9, 0.1f, 0.1f));
  s = in.Poll();
  EXPECT_TRUE(s.down);
  EXPECT_EQ(s.touches, 1);
  EXPECT_EQ(s.position, Vec2(180, 320));
  in.Handle(Finger(SDL_FINGERUP, 7, 0.25f, 0.75f));
  s = in.Poll();
  EXPECT_FALSE(s.down);
  EXPECT_EQ(s.touches, 0);
}

}  // namespace
