// The screen's shape: 1080 reference units wide and as tall as the drawable's shape;
// the one fit that maps units to pixels and the pointer back; cameras that keep their
// horizontal framing on any phone held upright.
#include <gtest/gtest.h>

#include <cmath>

#include "platform/core/screen_fit.h"
#include "platform/core/world.h"
#include "platform/input/sdl_input.h"
#include "platform/render/camera.h"
#include "platform/runtime/engine.h"

namespace {

using eng::Screen;
using eng::ScreenFit;
using eng::Vec2;
using eng::Vec3;

struct ShapeCase {
  int width, height;  // the drawable's pixels
  int screenHeight;   // the screen's, in units
};

TEST(ScreenShape, TheScreenIs1080WideAndAsTallAsTheDrawable) {
  const ShapeCase cases[] = {
      {1080, 1920, 1920}, {540, 960, 1920},   {720, 1280, 1920},   // 9:16
      {1080, 2340, 2340}, {720, 1560, 2340},  {1170, 2532, 2337},  // 9:19.5 and a phone of about it
      {1080, 2520, 2520}, {360, 840, 2520},                        // 9:21
      {1920, 1080, 1920}, {1000, 1000, 1920},                      // wider than 9:16: the reference
      {0, 0, 1920},       {1, 5000, 5400000},
  };
  for (const ShapeCase& c : cases) {
    const Screen s = eng::ScreenForDrawable(c.width, c.height);
    EXPECT_EQ(s.width, 1080) << c.width << "x" << c.height;
    EXPECT_EQ(s.height, c.screenHeight) << c.width << "x" << c.height;
  }
}

// Units to pixels and back over drawables of every shape: the screen fills a portrait
// drawable edge to edge, sits centred between bars in a wide one, and a point goes
// there and back unchanged.
TEST(ScreenShape, UnitsMapToTheDrawablesPixelsAndBack) {
  struct Case {
    Vec2 drawable;
    Vec2 offset;  // where the screen's bottom-left corner lands
    float scale;
  } cases[] = {
      {{1080, 1920}, {0, 0}, 1.0f},         {{540, 960}, {0, 0}, 0.5f},
      {{1080, 2340}, {0, 0}, 1.0f},         {{1440, 3360}, {0, 0}, 1440.0f / 1080},
      {{720, 1680}, {0, 0}, 720.0f / 1080}, {{1920, 1080}, {(1920 - 607.5f) / 2, 0}, 1080.0f / 1920},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawable.x << "x" << c.drawable.y);
    const Screen screen = eng::ScreenForDrawable(static_cast<int>(c.drawable.x), static_cast<int>(c.drawable.y));
    const ScreenFit fit = ScreenFit::Of(screen, c.drawable);
    EXPECT_NEAR(fit.scale, c.scale, 1e-4);
    EXPECT_NEAR(fit.offset.x, c.offset.x, 0.5);
    EXPECT_NEAR(fit.offset.y, c.offset.y, 0.5);
    const Vec2 top = fit.ToPixels(Vec2(screen.width, screen.height));
    EXPECT_NEAR(top.x, c.drawable.x - c.offset.x, 0.5);
    EXPECT_NEAR(top.y, c.drawable.y - c.offset.y, 0.5);
    for (Vec2 p : {Vec2(0, 0), Vec2(540, 960), Vec2(915, 400), Vec2(1080, screen.height)}) {
      const Vec2 back = fit.ToReference(fit.ToPixels(p));
      EXPECT_NEAR(back.x, p.x, 1e-3);
      EXPECT_NEAR(back.y, p.y, 1e-3);
    }
  }
}

// A finger on the window where a button is drawn lands on the button: the window's
// points (top-left origin, maybe fewer than its pixels) map through the same fit.
TEST(ScreenShape, APointerLandsWhereTheButtonIsDrawn) {
  struct Case {
    Vec2 drawable;  // pixels
    float pixelsPerPoint;
  } cases[] = {{{540, 960}, 1}, {{1080, 2340}, 2}, {{1080, 2520}, 3}, {{1600, 900}, 1}, {{828, 1792}, 2}};
  const Vec2 buttons[] = {{540, 165}, {960, 520}, {195, 555}, {540, 1672}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.drawable.x << "x" << c.drawable.y << " at " << c.pixelsPerPoint);
    const Screen screen = eng::ScreenForDrawable(static_cast<int>(c.drawable.x), static_cast<int>(c.drawable.y));
    const ScreenFit fit = ScreenFit::Of(screen, c.drawable);
    const Vec2 window = c.drawable / c.pixelsPerPoint;
    for (Vec2 b : buttons) {
      // The top edge holds the hint panel: on a taller screen it is higher up.
      const Vec2 at = b.y > 1000 ? b + Vec2(0, static_cast<float>(screen.height - 1920)) : b;
      const Vec2 pixel = fit.ToPixels(at);
      const Vec2 point(pixel.x / c.pixelsPerPoint, window.y - pixel.y / c.pixelsPerPoint);
      const Vec2 landed = eng::SdlInput::WindowToScreen(point, window, Vec2(screen.width, screen.height));
      EXPECT_NEAR(landed.x, at.x, 0.01) << at.x << "," << at.y;
      EXPECT_NEAR(landed.y, at.y, 0.01) << at.x << "," << at.y;
    }
  }
}

// The same point at the right edge of the reference framing stays at the screen's right
// edge on every taller screen (the 3D view is wider in nothing and taller in view); a
// wider picture (the photo's square) keeps the vertical field.
TEST(ScreenShape, CamerasKeepTheirHorizontalFramingOnTallerScreens) {
  eng::Engine engine;
  eng::Node& node = engine.world().CreateNode("Cam");
  node.SetPosition({0, 0, 0});
  auto& cam = node.AddComponent<eng::Camera>();
  cam.fieldOfView = 50;
  const float halfWidth = std::tan(glm::radians(25.0f)) * 9.0f / 16;  // at depth 1, on 9:16
  const Vec3 rightEdge(halfWidth * 4, 0.3f, 4);
  float lastVertical = 0;
  for (int height : {1920, 2340, 2520}) {
    SCOPED_TRACE(height);
    engine.screen() = Screen{1080, height};
    const Vec3 s = cam.WorldToScreenPoint(rightEdge);
    EXPECT_NEAR(s.x, 1080, 0.05);
    const Vec3 centre = cam.WorldToScreenPoint({0, 0, 4});
    EXPECT_NEAR(centre.y, height / 2.0f, 0.05);
    // The point goes back to the same ray.
    const eng::Ray ray = cam.ScreenPointToRay(Vec2(s.x, s.y));
    EXPECT_NEAR(glm::length(glm::cross(ray.direction, glm::normalize(rightEdge))), 0, 1e-4);
    const float vertical = cam.VerticalFieldOfView(cam.aspect());
    EXPECT_GE(vertical, 50 - 1e-3f);
    EXPECT_GT(vertical, lastVertical);
    lastVertical = vertical;
  }
  EXPECT_FLOAT_EQ(cam.VerticalFieldOfView(1.0f), 50);
  EXPECT_FLOAT_EQ(cam.VerticalFieldOfView(16.0f / 9), 50);
}

}  // namespace
