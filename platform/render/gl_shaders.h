// The GL ES 3 backend's shaders. The scene shader's sums are the ones of Shade() in
// lighting.cpp (tests compare the two); keep them together.
// Attribute locations: 0 position, 1 normal, 2 texture coordinates, 3 vertex colour.
#pragma once

namespace eng::gl_shaders {

// The scene's vertex stage; the skinned variant may replace how aPos and aNormal are
// placed, the rest stays.
inline const char* kSceneVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
layout(location = 2) in vec2 aUv;
layout(location = 3) in vec4 aColor;
uniform mat4 uModel;
uniform mat4 uViewProj;
uniform mat3 uNormal;
uniform mat4 uShadowMatrix;
uniform float uShadowOffset;  // world units along the normal, against shadow acne
out vec3 vWorld;
out vec3 vNormal;
out vec2 vUv;
out vec4 vColor;
out vec4 vShadow;
void main() {
  vec4 world = uModel * vec4(aPos, 1.0);
  vWorld = world.xyz;
  vNormal = uNormal * aNormal;
  vUv = aUv;
  vColor = aColor;
  vec3 n = length(vNormal) > 1e-5 ? normalize(vNormal) : vec3(0.0);
  vShadow = uShadowMatrix * vec4(world.xyz + n * uShadowOffset, 1.0);
  gl_Position = uViewProj * world;
})";

// Both textures are read for every fragment, so a surface without a picture needs a white one
// bound. A zero normal turns to NaN under normalize; the negated test on dot(n, n) catches that
// too and takes the face normal. The diffuse term is not divided by pi, hence the PI on the
// highlight. Roughness is floored at 0.045 so that d, which falls to a2 at the highlight's centre,
// stays above zero. Shoulder leaves values under 0.6 alone and bends the rest towards 1: 1.0 gives
// t = 1 and 0.6 + 0.4 * 0.5 = 0.8.
inline const char* kSceneFs = R"(#version 300 es
precision highp float;
precision highp sampler2DShadow;
in vec3 vWorld;
in vec3 vNormal;
in vec2 vUv;
in vec4 vColor;
in vec4 vShadow;
uniform vec4 uBaseColor;      // linear, alpha in a
uniform float uMetallic;
uniform float uRoughness;
uniform vec3 uEmissive;
uniform float uAlphaCutoff;   // with ALPHA_MASK: below it a fragment is dropped
uniform float uPlain;         // 1: matte, no highlight or reflection
uniform sampler2D uBaseTex;   // sRGB, decoded by the sampler
uniform sampler2D uOcclusionTex;
uniform sampler2DShadow uShadowMap;
uniform float uShadowTexel;   // in shadow-map uv
uniform vec3 uEye;
uniform vec3 uToLight;
uniform vec3 uKey;            // colour times intensity
uniform float uWrap;
uniform vec3 uSky;
uniform vec3 uGround;
uniform float uRim;
uniform float uExposure;
uniform float uShadowStrength;
out vec4 fragColor;

const float PI = 3.14159265;
const float KNEE = 0.6;

vec3 Shoulder(vec3 x) {
  vec3 t = max(x - KNEE, 0.0) / (1.0 - KNEE);
  return mix(max(x, 0.0), KNEE + (1.0 - KNEE) * t / (1.0 + t), step(KNEE, x));
}
vec3 ToSrgb(vec3 c) {
  c = clamp(c, 0.0, 1.0);
  return mix(c * 12.92, 1.055 * pow(c, vec3(1.0 / 2.4)) - 0.055, step(0.0031308, c));
}
vec3 Hemisphere(vec3 d) { return mix(uGround, uSky, clamp(d.y * 0.5 + 0.5, 0.0, 1.0)); }

// Four taps of the hardware's filtered 2x2 compare, a texel and a half apart: a soft
// edge about four texels wide for the price of four reads.
float KeyLit() {
  vec3 p = vShadow.xyz / vShadow.w;
  if (p.x <= 0.0 || p.x >= 1.0 || p.y <= 0.0 || p.y >= 1.0 || p.z >= 1.0) return 1.0;
  vec2 o = vec2(0.75 * uShadowTexel);
  float lit = texture(uShadowMap, vec3(p.xy + vec2(-o.x, -o.y), p.z));
  lit += texture(uShadowMap, vec3(p.xy + vec2(o.x, -o.y), p.z));
  lit += texture(uShadowMap, vec3(p.xy + vec2(-o.x, o.y), p.z));
  lit += texture(uShadowMap, vec3(p.xy + vec2(o.x, o.y), p.z));
  return lit * 0.25;
}

void main() {
  vec4 base = uBaseColor * texture(uBaseTex, vUv) * vColor;
#ifdef ALPHA_MASK
  if (base.a < uAlphaCutoff) discard;
#endif
  vec3 v = normalize(uEye - vWorld);
  vec3 n = normalize(vNormal);
  // Towards the viewer whatever the winding: procedural and imported meshes agree.
  vec3 face = normalize(cross(dFdx(vWorld), dFdy(vWorld)));
  if (dot(face, v) < 0.0) face = -face;
  if (!(dot(n, n) > 0.5)) n = face;
  if (dot(n, face) < 0.0) n = -n;
  float occlusion = texture(uOcclusionTex, vUv).r;
  vec3 l = uToLight;
  float nDotL = max(dot(n, l), 0.0);
  float nDotV = max(dot(n, v), 1e-4);
  float wrapped = max(dot(n, l) + uWrap, 0.0) / (1.0 + uWrap);
  // Read the shadow map only where the key light reaches (wrapped is 0 elsewhere, and
  // so is every term the shadow scales).
  float lit = wrapped > 0.0 ? KeyLit() : 1.0;
  vec3 key = uKey * mix(1.0 - uShadowStrength, 1.0, lit);
  vec3 albedo = base.rgb;
  vec3 diffuseAlbedo = albedo * (1.0 - uMetallic);
  vec3 light = diffuseAlbedo * (key * wrapped + Hemisphere(n) * occlusion);
  light += albedo * (uRim * pow(1.0 - nDotV, 3.0) * occlusion) * uSky;
  if (uPlain < 0.5) {
    float rough = clamp(uRoughness, 0.045, 1.0);
    float a = rough * rough, a2 = a * a;
    vec3 f0 = mix(vec3(0.04), albedo, uMetallic);
    vec3 h = normalize(l + v);
    float nDotH = max(dot(n, h), 0.0), vDotH = max(dot(v, h), 0.0);
    float d = nDotH * nDotH * (a2 - 1.0) + 1.0;
    float ggx = a2 / (PI * d * d);
    float vis = 0.5 / max(nDotL * sqrt(nDotV * nDotV * (1.0 - a2) + a2) + nDotV * sqrt(nDotL * nDotL * (1.0 - a2) + a2), 1e-5);
    vec3 fresnel = f0 + (1.0 - f0) * pow(1.0 - vDotH, 5.0);
    light += fresnel * (ggx * vis * PI * nDotL) * key;
    vec3 envFresnel = f0 + (max(vec3(1.0 - rough), f0) - f0) * pow(1.0 - nDotV, 5.0);
    light += Hemisphere(reflect(-v, n)) * envFresnel * occlusion;
  }
  light += uEmissive;
  fragColor = vec4(ToSrgb(Shoulder(light * uExposure)), base.a);
})";

// Depth only, for the key light's shadow map and the see-through shapes' depth pass.
inline const char* kDepthVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 2) in vec2 aUv;
uniform mat4 uModel;
uniform mat4 uViewProj;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = uViewProj * (uModel * vec4(aPos, 1.0));
})";

// The colour is a constant because only the depth written beside it counts. A discarded fragment
// writes no depth either, which is how a cut-out leaves a hole in its shadow: uAlpha 0.8 with a
// texel alpha of 0.5 gives 0.4, dropped at a cutoff of 0.5 and kept at 0.3. ALPHA_MASK has to be
// defined after the #version line, which must stay first. Without it the shader holds no discard,
// so the driver can test depth before running it, and the uniforms go unused: their locations may
// come back as -1, which glUniform calls ignore.
inline const char* kDepthFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uBaseTex;
uniform float uAlpha;
uniform float uAlphaCutoff;
out vec4 fragColor;
void main() {
#ifdef ALPHA_MASK
  if (uAlpha * texture(uBaseTex, vUv).a < uAlphaCutoff) discard;
#endif
  fragColor = vec4(1.0);
})";

// One triangle over the whole target, from the vertex index alone.
inline const char* kEdgeVs = R"(#version 300 es
out vec2 vUv;
void main() {
  vec2 p = vec2(float((gl_VertexID & 1) << 2), float((gl_VertexID & 2) << 1)) - 1.0;
  vUv = p * 0.5 + 0.5;
  gl_Position = vec4(p, 0.0, 1.0);
})";

// Edge smoothing on the finished picture (sRGB, as shown), from the pixel and its four
// neighbours alone: where the luma around a pixel changes, it is blended towards the
// neighbour across the edge by how far it stands out of its neighbours' mean (a step of
// a jagged edge a lot, a straight edge a little); flat areas pass unchanged. A CPU
// rasterizer runs every line of a shader for every pixel, branches or not, and a
// filtered read costs it four plain ones: so five plain reads and no branch.
inline const char* kEdgeFs = R"(#version 300 es
precision highp float;
uniform sampler2D uTex;
out vec4 fragColor;
float Luma(vec3 c) { return dot(c, vec3(0.299, 0.587, 0.114)); }
void main() {
  ivec2 p = ivec2(gl_FragCoord.xy);
  ivec2 last = textureSize(uTex, 0) - 1;
  vec4 centre = texelFetch(uTex, p, 0);
  vec3 n = texelFetch(uTex, ivec2(p.x, min(p.y + 1, last.y)), 0).rgb;
  vec3 s = texelFetch(uTex, ivec2(p.x, max(p.y - 1, 0)), 0).rgb;
  vec3 e = texelFetch(uTex, ivec2(min(p.x + 1, last.x), p.y), 0).rgb;
  vec3 w = texelFetch(uTex, ivec2(max(p.x - 1, 0), p.y), 0).rgb;
  float lm = Luma(centre.rgb), ln = Luma(n), ls = Luma(s), le = Luma(e), lw = Luma(w);
  float lo = min(lm, min(min(ln, ls), min(le, lw)));
  float hi = max(lm, max(max(ln, ls), max(le, lw)));
  float contrast = hi - lo;
  float edge = step(max(0.03, hi * 0.1), contrast);
  float standsOut = clamp(abs(0.25 * (ln + ls + le + lw) - lm) / max(contrast, 1e-4), 0.0, 1.0);
  standsOut = standsOut * standsOut * (3.0 - 2.0 * standsOut);
  // Luma changing up and down: a level edge, blended with the pixel above or below.
  bool level = abs(ln + ls - 2.0 * lm) >= abs(le + lw - 2.0 * lm);
  vec3 across = level ? (abs(ln - lm) >= abs(ls - lm) ? n : s) : (abs(le - lm) >= abs(lw - lm) ? e : w);
  fragColor = vec4(mix(centre.rgb, across, 0.5 * edge * standsOut), centre.a);
})";

inline const char* kPointVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec4 aColor;
uniform mat4 uViewProj;
uniform float uPointScale;
uniform float uMaxPointSize;
out vec4 vColor;
void main() {
  gl_Position = uViewProj * vec4(aPos, 1.0);
  gl_PointSize = clamp(uPointScale / max(gl_Position.w, 1e-3), 2.0, uMaxPointSize);
  vColor = aColor;
})";

// Soft round points, or the sprite's shape tinted by each point's colour.
inline const char* kPointFs = R"(#version 300 es
precision mediump float;
uniform sampler2D uSprite;
uniform bool uUseSprite;
in vec4 vColor;
out vec4 fragColor;
void main() {
  if (uUseSprite) {
    float a = texture(uSprite, vec2(gl_PointCoord.x, 1.0 - gl_PointCoord.y)).a;
    if (a <= 0.0) discard;
    fragColor = vec4(vColor.rgb, vColor.a * a);
    return;
  }
  vec2 d = gl_PointCoord - vec2(0.5);
  float r = length(d) * 2.0;
  if (r > 1.0) discard;
  fragColor = vec4(vColor.rgb, vColor.a * (1.0 - smoothstep(0.6, 1.0, r)));
})";

// Texture coordinates sit at location 1 here, where the scene's shaders have the normal, so the
// two vertex layouts cannot be mixed. vPixel passes the position on before projection, in the
// units of uRect, so that the fragment stage measures corners in pixels. For a rectangle from 0,0
// to 100,40 with radius 10, the corner pixel at 99.5,0.5 gets q = 9.5,9.5 and d = 3.4, so alpha 0,
// while 99.5,20 gets d = -0.5 and stays full. Softness fades half inside and half outside uRect,
// so a soft quad must reach past it by half the softness.
inline const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform mat4 uProj;
out vec2 vUv;
out vec2 vPixel;
void main() {
  vUv = aUv;
  vPixel = aPos;
  gl_Position = uProj * vec4(aPos, 0.0, 1.0);
})";

// A textured, tinted rectangle whose corners may be rounded (uRadius pixels) and whose
// edge may be softened (uSoftness pixels, for drop shadows); square corners with no
// softness cover exactly the rectangle's pixels.
inline const char* kUiFs = R"(#version 300 es
precision highp float;
in vec2 vUv;
in vec2 vPixel;
uniform sampler2D uTex;
uniform vec4 uColor;
uniform vec4 uRect;       // min x, min y, max x, max y in pixels
uniform float uRadius;
uniform float uSoftness;
out vec4 fragColor;
void main() {
  vec4 c = texture(uTex, vUv) * uColor;
  if (uRadius > 0.0 || uSoftness > 0.0) {
    vec2 centre = (uRect.xy + uRect.zw) * 0.5;
    vec2 halfSize = (uRect.zw - uRect.xy) * 0.5;
    float r = min(uRadius, min(halfSize.x, halfSize.y));
    vec2 q = abs(vPixel - centre) - (halfSize - r);
    float d = length(max(q, 0.0)) + min(max(q.x, q.y), 0.0) - r;
    float edge = max(uSoftness, 1.0);
    c.a *= clamp(0.5 - d / edge, 0.0, 1.0);
  }
  fragColor = c;
})";

}  // namespace eng::gl_shaders
