// The look every scene is drawn in: one warm key light with soft shadows, a sky and
// ground ambient, a faint rim, in linear light, then tone mapped and sRGB encoded. And
// the math the GL backend shares with tests: colour-space conversion, the tone curve,
// the key light's shadow box fitted to a camera's view, and view-frustum tests.
// Does NOT: touch GL, or let a scene choose another look (one style for the game).
#pragma once

#include <array>

#include "platform/assets/image.h"
#include "platform/core/math.h"

namespace eng {

struct LightingStyle {
  // Towards the key light: from above, to the camera's left and in front of the subject,
  // so faces turned to the viewer are modelled and their shadows fall behind them.
  Vec3 toLight = glm::normalize(Vec3(-0.45f, 0.8f, -0.5f));
  Vec3 keyColor{1.0f, 0.95f, 0.88f};  // linear, times the intensity
  float keyIntensity = 2.0f;
  float wrap = 0.3f;                 // diffuse wrap: light reaches a little past the terminator (soft skin)
  Vec3 sky{0.62f, 0.66f, 0.74f};     // linear ambient from above
  Vec3 ground{0.36f, 0.30f, 0.27f};  // and from below (a warm floor bounce)
  float rim = 0.18f;                 // a faint edge light that lifts shapes off the background
  float exposure = 0.88f;
  float shadowDistance = 7.0f;  // world units of the view that receive shadows
  float shadowStrength = 0.8f;  // 1: the key light is gone in shadow
};

// The one style.
[[nodiscard]] const LightingStyle& Style();

// sRGB transfer (IEC 61966-2-1), per channel in [0, 1].
[[nodiscard]] float SrgbToLinear(float c);
[[nodiscard]] float LinearToSrgb(float c);
[[nodiscard]] Vec3 SrgbToLinear(Color c);

// The tone curve, per channel: linear scene light (times the exposure) to linear
// display light in [0, 1]. Below the knee (0.6) light passes unchanged, so colours keep
// their albedo; above it a soft shoulder approaches 1 instead of clipping. The shaders
// use the same curve.
[[nodiscard]] Vec3 ToneMap(Vec3 linear);

// One surface point as the scene shader lights it (all vectors unit length, world
// space), and the sRGB display colour it gets. The shader does the same sums; tests
// compare its pixels with this.
// A surface without a material is plain: matte, no highlight or reflection, so a flat
// colour stays that colour (a pure red stays pure red).
struct SurfacePoint {
  Vec3 albedo{1};  // linear
  bool plain = false;
  float metallic = 0;
  float roughness = 0.8f;
  Vec3 emissive{0};     // linear
  float occlusion = 1;  // baked ambient occlusion
  float lit = 1;        // 0 in the key light's shadow, 1 in its light
  Vec3 normal{0, 0, -1};
  Vec3 toEye{0, 0, -1};
};
[[nodiscard]] Vec3 Shade(const SurfacePoint& p);

// The key light's view and projection for a camera: an orthographic box around the
// first `Style().shadowDistance` units of the view, reaching back towards the light
// far enough to hold what casts into it, its centre snapped to whole shadow-map texels
// so shadows do not crawl while the camera moves.
struct ShadowBox {
  Mat4 viewProj{1};
  float texelWorld = 0;  // world units per shadow-map texel
};
[[nodiscard]] ShadowBox FitShadowBox(const Mat4& cameraView, float fovYRadians, float aspect, float nearClip,
                                     float farClip, Vec3 toLight, int mapSize);

// The six planes of a view-projection (GL clip space, -1..1 depth), for culling.
struct Frustum {
  std::array<Vec4, 6> planes;  // inside: dot(plane.xyz, p) + plane.w >= 0
  [[nodiscard]] static Frustum FromViewProj(const Mat4& viewProj);
  // False only when the box, placed by model, is wholly outside one plane.
  [[nodiscard]] bool MayHold(const Mat4& model, Vec3 boundsMin, Vec3 boundsMax) const;
};

}  // namespace eng
