/*
 * Computes the colour of one surface point on the CPU, plus the matrices and planes behind shadows
 * and culling. Shade stays in linear light while it sums key light, ambient, rim, highlight and
 * emission; exposure, ToneMap and sRGB encoding then follow in that order. FitShadowBox and the
 * Frustum functions work from their arguments, apart from the shadow distance taken from Style().
 * The constant style is the only state kept between calls, so no call depends on an earlier one.
 */
#include "platform/render/lighting.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace eng {
namespace {

constexpr float kKnee = 0.6f;

// Value and slope both match at the knee, so the curve joins without a visible kink. An input of 1
// gives t = 1 and 0.6 + 0.4 * 0.5 = 0.8; negative light becomes 0.
float Shoulder(float x) {
  if (x <= kKnee) return std::max(x, 0.0f);
  const float t = (x - kKnee) / (1 - kKnee);
  return kKnee + (1 - kKnee) * t / (1 + t);
}

// Maps dir.y from -1..1 to a 0..1 blend, so a horizontal direction gets an even mix of ground and
// sky. Shade calls it with the normal for ambient light and with the mirrored view for
// reflections.
Vec3 Hemisphere(const LightingStyle& s, Vec3 dir) {
  return glm::mix(s.ground, s.sky, std::clamp(dir.y * 0.5f + 0.5f, 0.0f, 1.0f));
}

}  // namespace

const LightingStyle& Style() {
  static const LightingStyle style;
  return style;
}

float SrgbToLinear(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.04045f ? c / 12.92f : std::pow((c + 0.055f) / 1.055f, 2.4f);
}

float LinearToSrgb(float c) {
  c = std::clamp(c, 0.0f, 1.0f);
  return c <= 0.0031308f ? c * 12.92f : 1.055f * std::pow(c, 1 / 2.4f) - 0.055f;
}

Vec3 SrgbToLinear(Color c) { return {SrgbToLinear(c.r), SrgbToLinear(c.g), SrgbToLinear(c.b)}; }

Vec3 ToneMap(Vec3 c) { return {Shoulder(c.x), Shoulder(c.y), Shoulder(c.z)}; }

Vec3 Shade(const SurfacePoint& p) {
  const LightingStyle& s = Style();
  const Vec3 n = p.normal, v = p.toEye, l = s.toLight;
  const float nDotL = std::max(glm::dot(n, l), 0.0f);
  const float nDotV = std::max(glm::dot(n, v), 1e-4f);
  // With wrap 0.3, a surface edge-on to the light still gets 0.3 / 1.3 = 0.23, and light ends at a
  // dot product of -0.3. The division keeps a facing surface at 1.
  const float wrapped = std::max(glm::dot(n, l) + s.wrap, 0.0f) / (1 + s.wrap);
  const float keyShadow = glm::mix(1 - s.shadowStrength, 1.0f, p.lit);
  const Vec3 key = s.keyColor * s.keyIntensity * keyShadow;
  const Vec3 diffuseAlbedo = p.albedo * (1 - p.metallic);

  Vec3 light = diffuseAlbedo * (key * wrapped + Hemisphere(s, n) * p.occlusion);
  light += p.albedo * (s.rim * std::pow(1 - nDotV, 3.0f) * p.occlusion) * s.sky;
  if (!p.plain) {
    // The floor keeps a2 above zero; with a2 = 0 and nDotH = 1, the ggx term would be 0 / 0.
    const float rough = std::clamp(p.roughness, 0.045f, 1.0f);
    const float a = rough * rough, a2 = a * a;
    const Vec3 f0 = glm::mix(Vec3(0.04f), p.albedo, p.metallic);
    const Vec3 h = glm::normalize(l + v);
    const float nDotH = std::max(glm::dot(n, h), 0.0f), vDotH = std::max(glm::dot(v, h), 0.0f);
    const float d = nDotH * nDotH * (a2 - 1) + 1;
    const float ggx = a2 / (std::numbers::pi_v<float> * d * d);
    const float vis = 0.5f / std::max(nDotL * std::sqrt(nDotV * nDotV * (1 - a2) + a2) +
                                          nDotV * std::sqrt(nDotL * nDotL * (1 - a2) + a2),
                                      1e-5f);
    const Vec3 fresnel = f0 + (Vec3(1) - f0) * std::pow(1 - vDotH, 5.0f);
    // The diffuse term leaves out the usual division by pi, so the highlight is multiplied by pi
    // to stay on the same scale.
    light += fresnel * (ggx * vis * std::numbers::pi_v<float> * nDotL) * key;
    const Vec3 envFresnel = f0 + (glm::max(Vec3(1 - rough), f0) - f0) * std::pow(1 - nDotV, 5.0f);
    const Vec3 r = glm::reflect(-v, n);
    light += Hemisphere(s, r) * envFresnel * p.occlusion;
  }
  light += p.emissive;
  const Vec3 display = ToneMap(light * s.exposure);
  return {LinearToSrgb(display.x), LinearToSrgb(display.y), LinearToSrgb(display.z)};
}

ShadowBox FitShadowBox(const Mat4& cameraView, float fovY, float aspect, float nearClip, float farClip, Vec3 toLight,
                       int mapSize) {
  const float far = std::min(farClip, nearClip + Style().shadowDistance);
  const float tanY = std::tan(fovY * 0.5f), tanX = tanY * aspect;
  const Mat4 camToWorld = glm::inverse(cameraView);
  // The bounding sphere of the view's first stretch: its size does not change as the
  // camera turns, so neither does the texel size.
  Vec3 centre(0);
  Vec3 corners[8];
  int k = 0;
  // View space looks along +z here, so the corner depths are positive.
  for (float z : {nearClip, far})
    for (float sx : {-1.0f, 1.0f})
      for (float sy : {-1.0f, 1.0f}) corners[k++] = Vec3(camToWorld * Vec4(sx * tanX * z, sy * tanY * z, z, 1));
  for (const Vec3& c : corners) centre += c / 8.0f;
  float radius = 0;
  for (const Vec3& c : corners) radius = std::max(radius, glm::length(c - centre));
  radius = std::max(radius, 1e-3f);

  // An up vector parallel to the light's direction would make lookAtLH's cross product vanish,
  // hence another axis for a nearly vertical light.
  const Vec3 up = std::abs(toLight.y) > 0.99f ? kForward : kUp;
  // The light looks along -toLight; its view is left-handed like the cameras'. The box's
  // centre is snapped to whole texels of a grid fixed in the light's frame.
  const Mat4 turn = glm::lookAtLH(Vec3(0), -toLight, up);
  const float texel = 2 * radius / static_cast<float>(std::max(1, mapSize));
  // Only x and y are snapped, because they decide which texel a point lands in; z shifts depth
  // alone.
  Vec3 c = Vec3(turn * Vec4(centre, 1));
  c.x = std::floor(c.x / texel) * texel;
  c.y = std::floor(c.y / texel) * texel;
  const Mat4 lightView = glm::translate(Mat4(1), -c) * turn;
  // Casters up to a few view-sizes towards the light still throw their shadow in.
  const float reach = 4 * radius + 2;
  // The box is centred on the origin by now, so the negative near plane lies towards the light. A
  // radius of 5 covers 22 units towards it and 6 away.
  const Mat4 proj = glm::orthoLH_NO(-radius, radius, -radius, radius, -reach, radius + 1);
  return {proj * lightView, texel};
}

Frustum Frustum::FromViewProj(const Mat4& m) {
  // GLM stores columns, so transposing makes t[i] row i of the matrix. The planes are not
  // normalised, which is enough for MayHold's sign test but not for measuring distances.
  const Mat4 t = glm::transpose(m);
  Frustum f;
  f.planes = {t[3] + t[0], t[3] - t[0], t[3] + t[1], t[3] - t[1], t[3] + t[2], t[3] - t[2]};
  return f;
}

bool Frustum::MayHold(const Mat4& model, Vec3 lo, Vec3 hi) const {
  const Vec3 centre = Vec3(model * Vec4((lo + hi) * 0.5f, 1));
  const Vec3 half = (hi - lo) * 0.5f;
  // The box's extent along each axis of the world, placed by the model's matrix.
  const glm::mat3 m(model);
  const Vec3 extent = glm::abs(m[0]) * half.x + glm::abs(m[1]) * half.y + glm::abs(m[2]) * half.z;
  for (const Vec4& p : planes) {
    const Vec3 n(p);
    // Adds the box's furthest reach along the plane normal to its centre's value; a negative sum
    // means even the innermost corner is outside.
    if (glm::dot(n, centre) + p.w + glm::dot(glm::abs(n), extent) < 0) return false;
  }
  return true;
}

}  // namespace eng
