// The renderer's look as plain math: colour-space transfer, the tone curve, the key
// light's shadow box and the view-frustum test the GL backend culls with.
#include <gtest/gtest.h>

#include <cmath>
#include <string>

#include "platform/render/lighting.h"

namespace {

using eng::Vec3;
using eng::Vec4;

TEST(RenderStyle, SrgbTransferRoundTripsAndMatchesKnownValues) {
  // Each pair is checked in both directions, so the two functions must undo each other. 0.04045 is
  // where sRGB changes from its straight segment to its power curve: 0.04045 / 12.92 = 0.0031308.
  // Above it the curve gives ((0.5 + 0.055) / 1.055) ^ 2.4 = 0.21404.
  struct Case {
    float srgb, linear;
  } cases[] = {{0, 0}, {1, 1}, {0.5f, 0.21404f}, {0.04045f, 0.0031308f}, {0.8f, 0.60383f}};
  for (const Case& c : cases) {
    EXPECT_NEAR(eng::SrgbToLinear(c.srgb), c.linear, 1e-4f) << c.srgb;
    EXPECT_NEAR(eng::LinearToSrgb(c.linear), c.srgb, 1e-4f) << c.linear;
  }
}

TEST(RenderStyle, TheToneCurveKeepsMidtonesAndRollsHighlightsOffBelowWhite) {
  const Vec3 mid = eng::ToneMap({0.1f, 0.3f, 0.55f});
  EXPECT_FLOAT_EQ(mid.x, 0.1f);
  EXPECT_FLOAT_EQ(mid.y, 0.3f);
  EXPECT_FLOAT_EQ(mid.z, 0.55f);
  // Holds the previous output, so the curve must rise strictly from input to input. A curve that
  // reached 1 by an input of 100 would fail as well.
  float last = 0;
  for (float x : {0.6f, 0.7f, 1.0f, 2.0f, 8.0f, 100.0f}) {
    const float y = eng::ToneMap(Vec3(x)).x;
    EXPECT_GT(y, last) << x;
    EXPECT_LT(y, 1.0f) << x;
    last = y;
  }
  EXPECT_EQ(eng::ToneMap(Vec3(-1)).x, 0.0f);
}

TEST(RenderStyle, APlainSurfaceKeepsItsHueAndIsDarkerInShadowAndTurnedAway) {
  // Normal, light and eye share one direction here, the head-on case the other two surfaces are
  // measured against.
  eng::SurfacePoint lit;
  lit.albedo = {0.3f, 0, 0};
  lit.plain = true;
  lit.normal = eng::Style().toLight;
  lit.toEye = lit.normal;
  const Vec3 full = eng::Shade(lit);
  EXPECT_EQ(full.y, 0.0f) << "no highlight turns a pure red whitish";
  EXPECT_EQ(full.z, 0.0f);
  eng::SurfacePoint shadowed = lit;
  shadowed.lit = 0;
  // The eye turns with the normal, so the surface still faces the viewer and only its angle to the
  // key light changes.
  eng::SurfacePoint away = lit;
  away.normal = -lit.normal;
  away.toEye = away.normal;
  EXPECT_LT(eng::Shade(shadowed).x, full.x - 0.1f);
  EXPECT_LT(eng::Shade(away).x, eng::Shade(shadowed).x);
  EXPECT_GT(eng::Shade(away).x, 0.1f) << "the sky still lights what the key light misses";
}

TEST(RenderStyle, AMetalReflectsItsOwnColourAndADielectricAddsAWhiteHighlight) {
  eng::SurfacePoint p;
  p.albedo = {1.0f, 0.78f, 0.34f};  // gold
  p.metallic = 1;
  p.roughness = 0.25f;
  p.normal = {0, 0, -1};
  p.toEye = {0, 0, -1};
  const Vec3 gold = eng::Shade(p);
  EXPECT_GT(gold.x, gold.z + 0.2f) << "a metal's reflection takes its colour";
  // The geometry and roughness are copied from the gold. With no red or green in the albedo, those
  // channels can only come from the highlight.
  eng::SurfacePoint blue = p;
  blue.albedo = {0, 0, 1};
  blue.metallic = 0;
  const Vec3 glossy = eng::Shade(blue);
  EXPECT_GT(glossy.x, 0.05f) << "the highlight of a dielectric is white";
  EXPECT_GT(glossy.y, 0.05f);
}

TEST(RenderStyle, TheShadowBoxHoldsTheViewsFirstStretch) {
  const eng::Mat4 view = glm::lookAtLH(Vec3(-2, 3, -6), Vec3(-2, 2.5f, 0), eng::kUp);
  const float fov = glm::radians(40.0f), aspect = 1080.0f / 1920;
  const eng::ShadowBox box = eng::FitShadowBox(view, fov, aspect, 0.3f, 100, eng::Style().toLight, 2048);
  const eng::Mat4 toWorld = glm::inverse(view);
  const float tanY = std::tan(fov / 2);
  // Twelve points, the four corners of the view's cross-section at three depths. At depth z its
  // half height is tan(fov / 2) * z, so at 2 it is about 0.73, and the half width is that times
  // the aspect, about 0.41.
  for (float z : {0.3f, 2.0f, 0.3f + eng::Style().shadowDistance})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) {
        const Vec4 world = toWorld * Vec4(sx * tanY * aspect * z, sy * tanY * z, z, 1);
        const Vec4 clip = box.viewProj * world;
        for (int i = 0; i < 3; ++i) EXPECT_LE(std::abs(clip[i] / clip.w), 1.0f + 1e-4f) << "depth " << z;
      }
  EXPECT_GT(box.texelWorld, 0);
  EXPECT_LT(box.texelWorld, 0.01f) << "a texel of a few millimetres";
}

TEST(RenderStyle, ShadowBoxesOfNearbyCamerasLieOnTheSameTexelGrid) {
  // Moving the camera a fraction of a texel moves the box by whole texels or not at all,
  // so shadow edges stay put.
  const float fov = glm::radians(40.0f);
  auto fit = [&](float x) {
    return eng::FitShadowBox(glm::lookAtLH(Vec3(x, 3, -6), Vec3(x, 2.5f, 0), eng::kUp), fov, 0.5625f, 0.3f, 100,
                             eng::Style().toLight, 2048);
  };
  const eng::ShadowBox a = fit(0), b = fit(0.0013f);
  const Vec4 p(0.5f, 2.0f, 1.0f, 1);
  const Vec4 pa = a.viewProj * p, pb = b.viewProj * p;
  // Clip space spans 2 units over 2048 texels, so a difference of 1/1024 is one texel.
  const float texelsX = (pa.x - pb.x) / 2 * 2048, texelsY = (pa.y - pb.y) / 2 * 2048;
  EXPECT_NEAR(texelsX, std::round(texelsX), 1e-2f);
  EXPECT_NEAR(texelsY, std::round(texelsY), 1e-2f);
}

TEST(RenderStyle, TheFrustumKeepsWhatMayShowAndDropsWhatCannot) {
  const eng::Mat4 viewProj =
      glm::perspectiveLH_NO(glm::radians(60.0f), 1.0f, 0.1f, 50.0f) * glm::lookAtLH(Vec3(0, 0, -5), Vec3(0), eng::kUp);
  const eng::Frustum f = eng::Frustum::FromViewProj(viewProj);
  struct Case {
    const char* name;
    Vec3 at;
    float scale;
    bool kept;
  } cases[] = {
      {"InFront", {0, 0, 0}, 1, true},       {"Behind", {0, 0, -8}, 1, false},
      {"FarLeft", {-20, 0, 0}, 1, false},    {"StraddlingTheLeftEdge", {-3.3f, 0, 0}, 1, true},
      {"PastFarClip", {0, 0, 60}, 1, false}, {"HugeAroundTheEye", {0, 0, -5}, 40, true},
  };
  // The eye is at z -5, so at z 0 the view reaches 5 * tan(30) = 2.89 to the side; the cube at
  // -3.3 spans -3.8 to -2.8 and straddles it. The far plane lies at z 45. The huge cube has all
  // its corners outside the frustum, so testing corners alone would drop it.
  for (const Case& c : cases) {
    const eng::Mat4 model = glm::translate(eng::Mat4(1), c.at) * glm::scale(eng::Mat4(1), Vec3(c.scale));
    EXPECT_EQ(f.MayHold(model, Vec3(-0.5f), Vec3(0.5f)), c.kept) << c.name;
  }
}

}  // namespace
