#include "platform/render/gl_renderer.h"

#include <SDL2/SDL.h>
#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <stdexcept>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/gl_shaders.h"
#include "platform/render/gl_skinning.h"
#include "platform/render/lighting.h"
#include "platform/ui/ui.h"

#ifndef SALON_FONT_PATH
#define SALON_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif
#ifndef SALON_FALLBACK_FONT_PATH
#define SALON_FALLBACK_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
#endif

namespace eng {
namespace {

// Process-wide, so an id an earlier renderer wrote into a mesh never matches a cache
// entry of a later one (GL names restart with every context).
std::atomic<uint32_t> gNextBackendId{1};
uint32_t NextBackendId() { return gNextBackendId.fetch_add(1); }

constexpr int kSweepEvery = 60;      // frames between cache sweeps
constexpr uint64_t kTextKeep = 120;  // frames an unused text texture is kept
constexpr int kMaxFontSize = 512;
constexpr int kColourGlyphStrike = 109;  // the size colour emoji fonts carry their bitmaps at
constexpr float kParticleSize = 0.025f;  // world units

// A box filter down to the asked width (the emoji font has one strike, 136 px high).
Image ScaledTo(const Image& src, int width) {
  if (src.empty() || width <= 0 || width >= src.width) return src;
  const int height = std::max(1, src.height * width / src.width);
  Image out(width, height);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const int x0 = x * src.width / width, x1 = std::max(x0 + 1, (x + 1) * src.width / width);
      const int y0 = y * src.height / height, y1 = std::max(y0 + 1, (y + 1) * src.height / height);
      // Colour weighted by alpha, so transparent pixels do not darken the edges.
      double r = 0, g = 0, b = 0, a = 0;
      for (int sy = y0; sy < y1; ++sy)
        for (int sx = x0; sx < x1; ++sx) {
          const uint8_t* p = src.pixel(sx, sy);
          r += p[0] * p[3];
          g += p[1] * p[3];
          b += p[2] * p[3];
          a += p[3];
        }
      uint8_t* q = out.pixel(x, y);
      const double n = static_cast<double>((x1 - x0) * (y1 - y0));
      if (a > 0) {
        q[0] = static_cast<uint8_t>(r / a + 0.5);
        q[1] = static_cast<uint8_t>(g / a + 0.5);
        q[2] = static_cast<uint8_t>(b / a + 0.5);
      }
      q[3] = static_cast<uint8_t>(a / n + 0.5);
    }
  return out;
}


constexpr int kShadowMapSize = 1024;  // about a centimetre a texel over the view's first 7 units
constexpr int kWantedSamples = 4;  // MSAA of the scene; the UI is drawn after the resolve

GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  GLint ok = 0;
  glGetShaderiv(s, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    glGetShaderInfoLog(s, sizeof info, nullptr, info);
    glDeleteShader(s);
    throw std::runtime_error(std::string("GL shader does not compile: ") + info);
  }
  return s;
}

GLuint Link(const char* vs, const char* fs) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs);
  GLuint f = Compile(GL_FRAGMENT_SHADER, fs);
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  glDeleteShader(v);
  glDeleteShader(f);
  GLint ok = 0;
  glGetProgramiv(p, GL_LINK_STATUS, &ok);
  if (!ok) {
    char info[1024] = {};
    glGetProgramInfoLog(p, sizeof info, nullptr, info);
    glDeleteProgram(p);
    throw std::runtime_error(std::string("GL program does not link: ") + info);
  }
  return p;
}

GLuint MakeTexture(int w, int h, const void* rgba, bool smooth, GLint internalFormat = GL_RGBA8, bool mipmaps = false) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps ? GL_LINEAR_MIPMAP_LINEAR : smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return t;
}

bool ValidImage(const Image& img) {
  return img.width > 0 && img.height > 0 && img.rgba.size() >= static_cast<size_t>(img.width) * img.height * 4;
}

std::vector<std::string_view> Lines(std::string_view text) {
  std::vector<std::string_view> out;
  size_t start = 0;
  while (true) {
    size_t nl = text.find('\n', start);
    out.push_back(text.substr(start, nl == std::string_view::npos ? std::string_view::npos : nl - start));
    if (nl == std::string_view::npos) break;
    start = nl + 1;
  }
  return out;
}

// Maps clip space (-1..1) to shadow-map texture space (0..1).
const Mat4 kClipToTexture = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));

// The vertex attributes a mesh may lack take these values instead.
void DefaultAttributes() {
  glVertexAttrib2f(2, 0, 0);        // texture coordinates
  glVertexAttrib4f(3, 1, 1, 1, 1);  // vertex colour
}

}  // namespace

struct GlRenderer::GpuMesh {
  std::weak_ptr<Mesh> owner;
  GLuint vao = 0, positions = 0, normals = 0, uvs = 0, colors = 0, indices = 0;
  size_t vertexCount = 0;
  GLsizei indexCount = 0;
  bool dynamic = false;                // has blend shapes: positions are rewritten
  Vec3 boundsMin{0}, boundsMax{0};     // the rest pose, grown by every blend shape at full weight
  std::vector<float> uploadedWeights;  // the weights the position buffer holds
  gl_skinning::Buffers skin;           // joint indices and weights, when the mesh has them
  // Per joint, the rest bounds of the vertices it moves (grown like boundsMin/Max); empty
  // for a joint that moves none.
  std::vector<gl_skinning::Bounds> jointBounds;
  ~GpuMesh() {
    glDeleteVertexArrays(1, &vao);
    GLuint b[] = {positions, normals, uvs, colors, indices};
    glDeleteBuffers(5, b);
    if (skin.joints) gl_skinning::Delete(skin);
  }
};

// A target's resolved picture (fbo: read, shown, the UI drawn on it) and the scene's own
// buffers that resolve into it: multisampled (blitted), or one sample in a texture that
// the edge filter reads (rawFbo), or none (the scene draws into fbo).
struct GlRenderer::GpuTarget {
  std::weak_ptr<RenderTexture> owner;
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint rawFbo = 0, rawColor = 0, rawDepth = 0;
  int width = 0, height = 0;
  GpuTarget(int w, int h, int samples, bool filtered) : width(w), height(h) {
    if (!MakeTextureTarget(fbo, color, depth)) {
      Release();
      throw std::runtime_error("GL framebuffer of " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
    if (samples > 1) {
      MakeMultisampled(samples);
    } else if (filtered) {
      MakeRaw();
    }
  }
  GpuTarget(const GpuTarget&) = delete;
  GpuTarget& operator=(const GpuTarget&) = delete;
  ~GpuTarget() { Release(); }

  [[nodiscard]] GLuint sceneFbo() const { return msFbo ? msFbo : rawFbo ? rawFbo : fbo; }

  // The scene's samples averaged into the picture.
  void Resolve() const {
    if (!msFbo) return;
    glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
    glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  }

  void Release() {
    ReleaseMultisampled();
    ReleaseRaw();
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
  }

 private:
  // Without multisampling (a driver that refuses it) the scene draws into fbo itself.
  void MakeMultisampled(int samples) {
    glGenFramebuffers(1, &msFbo);
    glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
    glGenRenderbuffers(1, &msColor);
    glBindRenderbuffer(GL_RENDERBUFFER, msColor);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
    glGenRenderbuffers(1, &msDepth);
    glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
    glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) ReleaseMultisampled();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  }
  // A colour texture and a depth buffer of the target's size, bound as the framebuffer.
  bool MakeTextureTarget(GLuint& frame, GLuint& colorTexture, GLuint& depthBuffer) const {
    glGenFramebuffers(1, &frame);
    glBindFramebuffer(GL_FRAMEBUFFER, frame);
    colorTexture = MakeTexture(width, height, nullptr, true);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
    glGenRenderbuffers(1, &depthBuffer);
    glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
    return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
  }
  void MakeRaw() {
    if (!MakeTextureTarget(rawFbo, rawColor, rawDepth)) ReleaseRaw();
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  }
  void ReleaseRaw() {
    glDeleteFramebuffers(1, &rawFbo);
    glDeleteTextures(1, &rawColor);
    glDeleteRenderbuffers(1, &rawDepth);
    rawFbo = rawColor = rawDepth = 0;
  }
  void ReleaseMultisampled() {
    glDeleteFramebuffers(1, &msFbo);
    glDeleteRenderbuffers(1, &msColor);
    glDeleteRenderbuffers(1, &msDepth);
    msFbo = msColor = msDepth = 0;
  }
};

struct GlRenderer::GpuTexture {
  std::weak_ptr<const Image> owner;
  GLuint tex = 0;
  int width = 0, height = 0;
  ~GpuTexture() { glDeleteTextures(1, &tex); }
};

struct GlRenderer::TextEntry {
  GLuint tex = 0;
  int width = 0, height = 0;
  uint64_t lastUsed = 0;
  ~TextEntry() { glDeleteTextures(1, &tex); }
};

struct GlRenderer::Font {
  TTF_Font* font = nullptr;
  int lineSkip = 0;
  ~Font() {
    if (font) TTF_CloseFont(font);
  }
};

struct GlSceneProgram {
  GLuint id = 0;
  GLint model = -1, viewProj = -1, normal = -1, shadowMatrix = -1, shadowOffset = -1;
  GLint baseColor = -1, metallic = -1, roughness = -1, emissive = -1, alphaCutoff = -1, plain = -1;
  GLint baseTex = -1, occlusionTex = -1, shadowMap = -1, shadowTexel = -1;
  GLint eye = -1, toLight = -1, key = -1, wrap = -1, sky = -1, ground = -1, rim = -1, exposure = -1,
        shadowStrength = -1;
  GLint joints = -1;  // the skinned variant's only
};
struct GlDepthProgram {
  GLuint id = 0;
  GLint model = -1, viewProj = -1, baseTex = -1, alpha = -1, alphaCutoff = -1;
  GLint joints = -1;
};

struct GlRenderer::Programs {
  // Each program in four variants (ProgramVariant): rigid or skinned (gl_skinning's
  // variant of the vertex stage), and with or without the alpha cut-off. Without a
  // discard, the driver may test depth before shading (most surfaces).
  GlSceneProgram scene[4];
  GlDepthProgram depth[4];
  GLuint point = 0, ui = 0;
  GLint pointViewProj = -1, pointScale = -1, pointColor = -1;
  GLint uiProj = -1, uiTex = -1, uiColor = -1, uiRect = -1, uiRadius = -1, uiSoftness = -1;
  GLuint quadVao = 0, quadVbo = 0;
  GLuint pointVao = 0, pointVbo = 0;
  GLuint white = 0, scratch = 0;
  GLuint shadowTex = 0, shadowFbo = 0;
  GLint maxTexture = 2048;
  int samples = 1;           // of the scene's buffers
  bool filterEdges = false;  // one sample, then the edge filter
  int maxSamples = 1;
  GLuint edge = 0;
  GLint edgeTex = -1, edgeTexel = -1;
  ~Programs() {
    for (int v = 0; v < 4; ++v) {
      glDeleteProgram(scene[v].id);
      glDeleteProgram(depth[v].id);
    }
    glDeleteProgram(point);
    glDeleteProgram(edge);
    glDeleteProgram(ui);
    GLuint vaos[] = {quadVao, pointVao};
    glDeleteVertexArrays(2, vaos);
    GLuint bufs[] = {quadVbo, pointVbo};
    glDeleteBuffers(2, bufs);
    GLuint texs[] = {white, scratch, shadowTex};
    glDeleteTextures(3, texs);
    glDeleteFramebuffers(1, &shadowFbo);
  }
};

namespace {

// The key light's depth, compared in the sampler (a 2x2 filtered compare per tap).
void MakeShadowMap(GLuint& tex, GLuint& fbo) {
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  const GLenum none = GL_NONE;
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("the GL context has no depth texture target for shadows");
  glClearDepthf(1);
  glClear(GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

int ProgramVariant(bool skinned, bool masked) { return (skinned ? 2 : 0) + (masked ? 1 : 0); }

// The fragment stage with its alpha cut-off compiled in (ALPHA_MASK defined after the
// version line).
std::string WithMask(std::string_view fs) {
  const size_t line = fs.find('\n') + 1;
  return std::string(fs.substr(0, line)) + "#define ALPHA_MASK\n" + std::string(fs.substr(line));
}

void LinkScene(GlSceneProgram& sc, const char* vs, const char* fs) {
  sc.id = Link(vs, fs);
  auto at = [&](const char* name) { return glGetUniformLocation(sc.id, name); };
  sc.model = at("uModel");
  sc.viewProj = at("uViewProj");
  sc.normal = at("uNormal");
  sc.shadowMatrix = at("uShadowMatrix");
  sc.shadowOffset = at("uShadowOffset");
  sc.baseColor = at("uBaseColor");
  sc.metallic = at("uMetallic");
  sc.roughness = at("uRoughness");
  sc.emissive = at("uEmissive");
  sc.alphaCutoff = at("uAlphaCutoff");
  sc.plain = at("uPlain");
  sc.baseTex = at("uBaseTex");
  sc.occlusionTex = at("uOcclusionTex");
  sc.shadowMap = at("uShadowMap");
  sc.shadowTexel = at("uShadowTexel");
  sc.eye = at("uEye");
  sc.toLight = at("uToLight");
  sc.key = at("uKey");
  sc.wrap = at("uWrap");
  sc.sky = at("uSky");
  sc.ground = at("uGround");
  sc.rim = at("uRim");
  sc.exposure = at("uExposure");
  sc.shadowStrength = at("uShadowStrength");
  sc.joints = at("uJoints");
}

void LinkDepth(GlDepthProgram& dp, const char* vs, const char* fs) {
  dp.id = Link(vs, fs);
  dp.model = glGetUniformLocation(dp.id, "uModel");
  dp.viewProj = glGetUniformLocation(dp.id, "uViewProj");
  dp.baseTex = glGetUniformLocation(dp.id, "uBaseTex");
  dp.alpha = glGetUniformLocation(dp.id, "uAlpha");
  dp.alphaCutoff = glGetUniformLocation(dp.id, "uAlphaCutoff");
  dp.joints = glGetUniformLocation(dp.id, "uJoints");
}

}  // namespace

GlRenderer::GlRenderer() {
  if (epoxy_is_desktop_gl() || epoxy_gl_version() < 30) {
    throw std::runtime_error("the GL context is not OpenGL ES 3 (version " + std::to_string(epoxy_gl_version()) + ")");
  }
  gl_ = std::make_unique<Programs>();
  Programs& g = *gl_;
  const std::string sceneVs[2] = {gl_shaders::kSceneVs, gl_skinning::SkinnedVariant(gl_shaders::kSceneVs)};
  const std::string depthVs[2] = {gl_shaders::kDepthVs, gl_skinning::SkinnedVariant(gl_shaders::kDepthVs)};
  const std::string sceneFs[2] = {gl_shaders::kSceneFs, WithMask(gl_shaders::kSceneFs)};
  const std::string depthFs[2] = {gl_shaders::kDepthFs, WithMask(gl_shaders::kDepthFs)};
  for (int skinned = 0; skinned < 2; ++skinned)
    for (int masked = 0; masked < 2; ++masked) {
      const int v = ProgramVariant(skinned != 0, masked != 0);
      LinkScene(g.scene[v], sceneVs[skinned].c_str(), sceneFs[masked].c_str());
      LinkDepth(g.depth[v], depthVs[skinned].c_str(), depthFs[masked].c_str());
    }
  g.point = Link(gl_shaders::kPointVs, gl_shaders::kPointFs);
  g.pointViewProj = glGetUniformLocation(g.point, "uViewProj");
  g.pointScale = glGetUniformLocation(g.point, "uPointScale");
  g.pointColor = glGetUniformLocation(g.point, "uColor");
  g.ui = Link(gl_shaders::kUiVs, gl_shaders::kUiFs);
  g.uiProj = glGetUniformLocation(g.ui, "uProj");
  g.uiTex = glGetUniformLocation(g.ui, "uTex");
  g.uiColor = glGetUniformLocation(g.ui, "uColor");
  g.uiRect = glGetUniformLocation(g.ui, "uRect");
  g.uiRadius = glGetUniformLocation(g.ui, "uRadius");
  g.uiSoftness = glGetUniformLocation(g.ui, "uSoftness");

  glGenVertexArrays(1, &g.quadVao);
  glBindVertexArray(g.quadVao);
  glGenBuffers(1, &g.quadVbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.quadVbo);
  glBufferData(GL_ARRAY_BUFFER, sizeof(float) * 16, nullptr, GL_DYNAMIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 2, GL_FLOAT, GL_FALSE, sizeof(float) * 4, reinterpret_cast<void*>(sizeof(float) * 2));

  glGenVertexArrays(1, &g.pointVao);
  glBindVertexArray(g.pointVao);
  glGenBuffers(1, &g.pointVbo);
  glBindBuffer(GL_ARRAY_BUFFER, g.pointVbo);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  glBindVertexArray(0);

  const uint8_t white[4] = {255, 255, 255, 255};
  g.white = MakeTexture(1, 1, white, false);
  g.scratch = MakeTexture(1, 1, white, true);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g.maxTexture);
  glGetIntegerv(GL_MAX_SAMPLES, &g.maxSamples);
  g.edge = Link(gl_shaders::kEdgeVs, gl_shaders::kEdgeFs);
  g.edgeTex = glGetUniformLocation(g.edge, "uTex");
  g.edgeTexel = glGetUniformLocation(g.edge, "uTexel");
  SetAntialiasing(IsSoftware() ? Antialiasing::EdgeFilter : Antialiasing::Multisample);
  MakeShadowMap(g.shadowTex, g.shadowFbo);

  if (TTF_Init() == 0) {
    ttfStarted_ = true;
  } else {
    log::Error(std::string("SDL_ttf does not start; text is not drawn: ") + TTF_GetError());
  }
  EnsureScreenTarget();
}

GlRenderer::~GlRenderer() {
  // GL objects go while the context is still current (the runner keeps it so).
  if (inFlight_) glDeleteSync(static_cast<GLsync>(inFlight_));
  meshes_.clear();
  targets_.clear();
  textures_.clear();
  materialTextures_.clear();
  texts_.clear();
  screen_.reset();
  spareScreen_.reset();
  gl_.reset();
  fonts_.clear();
  if (ttfStarted_) TTF_Quit();
}

int GlRenderer::samples() const { return gl_->samples; }

GlRenderer::Antialiasing GlRenderer::antialiasing() const {
  return gl_->samples > 1 ? Antialiasing::Multisample : gl_->filterEdges ? Antialiasing::EdgeFilter : Antialiasing::None;
}

// A rasterizer on the CPU shades every sample of a multisampled pixel: 4x MSAA costs it
// about 2.3 times the frame, where the edge filter costs a small share of one.
bool GlRenderer::IsSoftware() {
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view renderer = name ? name : "";
  for (std::string_view cpu : {"llvmpipe", "softpipe", "SwiftShader", "swrast"})
    if (renderer.find(cpu) != std::string_view::npos) return true;
  return false;
}

void GlRenderer::SetAntialiasing(Antialiasing mode) {
  Programs& g = *gl_;
  g.samples = mode == Antialiasing::Multisample ? std::clamp(g.maxSamples, 1, kWantedSamples) : 1;
  // A driver without multisampling still gets smooth edges.
  g.filterEdges = mode == Antialiasing::EdgeFilter || (mode == Antialiasing::Multisample && g.samples == 1);
  // Targets are made again with the new buffers on their next use.
  screen_.reset();
  targets_.clear();
}

GlRenderer::Viewport GlRenderer::Letterbox(int ww, int wh, int fw, int fh) {
  if (ww <= 0 || wh <= 0 || fw <= 0 || fh <= 0) return {};
  const double scale = std::min(static_cast<double>(ww) / fw, static_cast<double>(wh) / fh);
  Viewport v;
  v.width = std::max(1, static_cast<int>(std::lround(fw * scale)));
  v.height = std::max(1, static_cast<int>(std::lround(fh * scale)));
  v.x = (ww - v.width) / 2;
  v.y = (wh - v.height) / 2;
  return v;
}

void GlRenderer::EnsureScreenTarget() {
  const int w = std::max(1, screen().width), h = std::max(1, screen().height);
  if (!screen_ || screen_->width != w || screen_->height != h) {
    screen_.reset();
    screen_ = std::make_shared<GpuTarget>(w, h, gl_->samples, gl_->filterEdges);
  }
}

void GlRenderer::BindScreen() {
  EnsureScreenTarget();
  glBindFramebuffer(GL_FRAMEBUFFER, screen_->fbo);
  glViewport(0, 0, screen_->width, screen_->height);
}

GlRenderer::GpuTarget* GlRenderer::TargetFor(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return nullptr;
  const int w = std::max(1, texture->width), h = std::max(1, texture->height);
  auto it = targets_.find(texture->backendId);
  if (it != targets_.end() && it->second->owner.lock() == texture) {
    if (it->second->width == w && it->second->height == h) return it->second.get();
    targets_.erase(it);  // resized
  }
  auto target = std::make_unique<GpuTarget>(w, h, gl_->samples, gl_->filterEdges);
  target->owner = texture;
  texture->backendId = NextBackendId();
  GpuTarget* raw = target.get();
  targets_[texture->backendId] = std::move(target);
  return raw;
}

namespace {

GLuint Buffer(GLenum kind, const void* data, size_t bytes, GLenum usage) {
  GLuint b = 0;
  glGenBuffers(1, &b);
  glBindBuffer(kind, b);
  glBufferData(kind, static_cast<GLsizeiptr>(bytes), data, usage);
  return b;
}

// An optional per-vertex attribute: a buffer when the mesh has one value per vertex.
template <class T>
GLuint OptionalAttribute(GLuint location, const std::vector<T>& values, size_t vertices, int components) {
  if (values.size() != vertices) return 0;
  GLuint b = Buffer(GL_ARRAY_BUFFER, values.data(), values.size() * sizeof(T), GL_STATIC_DRAW);
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, sizeof(T), nullptr);
  return b;
}

std::vector<Vec3> FaceNormals(const Mesh& mesh) {
  std::vector<Vec3> normals(mesh.positions.size(), Vec3(0));
  for (size_t i = 0; i + 2 < mesh.indices.size(); i += 3) {
    uint32_t a = mesh.indices[i], b = mesh.indices[i + 1], c = mesh.indices[i + 2];
    Vec3 f = glm::cross(mesh.positions[b] - mesh.positions[a], mesh.positions[c] - mesh.positions[a]);
    normals[a] += f;
    normals[b] += f;
    normals[c] += f;
  }
  return normals;
}

}  // namespace

GlRenderer::GpuMesh* GlRenderer::MeshFor(const MeshRenderer& r) {
  const MeshPtr& mesh = r.mesh;
  if (!mesh || mesh->positions.empty() || mesh->indices.size() < 3) return nullptr;
  const auto indexCount = static_cast<GLsizei>(mesh->indices.size() / 3 * 3);
  auto it = meshes_.find(mesh->backendId);
  if (it != meshes_.end() && it->second->owner.lock() == mesh && it->second->vertexCount == mesh->positions.size() &&
      it->second->indexCount == indexCount)
    return it->second.get();

  const size_t n = mesh->positions.size();
  if (std::any_of(mesh->indices.begin(), mesh->indices.end(), [n](uint32_t i) { return i >= n; })) {
    std::string key = mesh->name + "@" + r.node().path();
    if (std::find(badMeshesLogged_.begin(), badMeshesLogged_.end(), key) == badMeshesLogged_.end()) {
      badMeshesLogged_.push_back(key);
      log::Error("Mesh '" + mesh->name + "' on " + r.node().path() + " has triangle indices past its " +
                 std::to_string(n) + " vertices; it is not drawn");
    }
    return nullptr;
  }
  auto g = std::make_unique<GpuMesh>();
  g->owner = mesh;
  g->vertexCount = n;
  g->indexCount = indexCount;
  g->dynamic = !mesh->blendShapes.empty();
  g->boundsMin = mesh->boundsMin();
  g->boundsMax = mesh->boundsMax();
  float reach = 0;  // every blend shape at full weight
  for (const BlendShape& shape : mesh->blendShapes) {
    float most = 0;
    for (const Vec3& d : shape.deltas) most = std::max(most, glm::length(d));
    reach += most;
  }
  g->boundsMin -= Vec3(reach);
  g->boundsMax += Vec3(reach);
  g->jointBounds = gl_skinning::JointBounds(*mesh, reach);
  glGenVertexArrays(1, &g->vao);
  glBindVertexArray(g->vao);
  g->positions = Buffer(GL_ARRAY_BUFFER, mesh->positions.data(), n * sizeof(Vec3),
                        g->dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  const std::vector<Vec3> normals = mesh->normals.size() == n ? mesh->normals : FaceNormals(*mesh);
  g->normals = Buffer(GL_ARRAY_BUFFER, normals.data(), n * sizeof(Vec3), GL_STATIC_DRAW);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  g->uvs = OptionalAttribute(2, mesh->uvs, n, 2);
  g->colors = OptionalAttribute(3, mesh->colors, n, 4);
  g->skin = gl_skinning::Upload(*mesh);
  g->indices = Buffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.data(), static_cast<size_t>(indexCount) * sizeof(uint32_t),
                      GL_STATIC_DRAW);
  glBindVertexArray(0);
  mesh->backendId = NextBackendId();
  GpuMesh* raw = g.get();
  meshes_[mesh->backendId] = std::move(g);
  return raw;
}

// Blend shapes are summed on the CPU when a weight changes, so the position buffer holds
// the shape every pass (shadow, depth, colour) draws.
void GlRenderer::UpdateBlendShapes(GpuMesh& g, const MeshRenderer& r) {
  if (!g.dynamic) return;
  const Mesh& mesh = *r.mesh;
  std::vector<float> weights;
  if (const auto* skinned = dynamic_cast<const SkinnedMesh*>(&r)) {
    weights.resize(mesh.blendShapes.size(), 0);
    for (int i = 0; i < skinned->blendShapeCount(); ++i) weights[i] = skinned->GetBlendShapeWeight(i);
  }
  if (std::all_of(weights.begin(), weights.end(), [](float w) { return w == 0; })) weights.clear();
  if (weights == g.uploadedWeights) return;
  std::vector<Vec3> pos = mesh.positions;
  for (size_t s = 0; s < weights.size(); ++s) {
    const BlendShape& shape = mesh.blendShapes[s];
    if (weights[s] == 0 || shape.deltas.size() != pos.size()) continue;
    const float k = weights[s] / 100.0f;
    for (size_t v = 0; v < pos.size(); ++v) pos[v] += shape.deltas[v] * k;
  }
  glBindBuffer(GL_ARRAY_BUFFER, g.positions);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(pos.size() * sizeof(Vec3)), pos.data());
  g.uploadedWeights = std::move(weights);
}

uint32_t GlRenderer::MaterialTexture(const std::shared_ptr<const Image>& image, bool srgb) {
  if (!image || !ValidImage(*image) || image->width > gl_->maxTexture || image->height > gl_->maxTexture)
    return gl_->white;
  auto& slot = materialTextures_[image.get()];
  if (slot && slot->owner.lock() == image && slot->width == image->width && slot->height == image->height)
    return slot->tex;
  slot = std::make_unique<GpuTexture>();
  slot->owner = image;
  slot->width = image->width;
  slot->height = image->height;
  slot->tex = MakeTexture(image->width, image->height, image->rgba.data(), true, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, true);
  return slot->tex;
}

void GlRenderer::Draw(const GpuMesh& g) {
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += g.indexCount / 3;
}

struct GlRenderer::DrawItem {
  const MeshRenderer* renderer = nullptr;
  GpuMesh* mesh = nullptr;
  Mat4 model{1};
  Vec3 boundsMin{0}, boundsMax{0};  // in the node's space, as posed
  float depth = 0;
  float alphaCutoff = -1;  // Mask materials drop fragments below it
  bool blended = false;
  int joints = -1;       // first of its matrices in jointMatrices_; -1: drawn rigid
  int jointCount = 0;
};

namespace {

bool IsBlended(const MeshRenderer& r) {
  return r.color.a < 0.999f || (r.material && r.material->alphaMode == AlphaMode::Blend);
}

float AlphaCutoff(const MeshRenderer& r) {
  return r.material && r.material->alphaMode == AlphaMode::Mask ? r.material->alphaCutoff : -1.0f;
}

}  // namespace

std::vector<GlRenderer::DrawItem> GlRenderer::CollectItems(World& world, Vec3 eye, Vec3 forward) {
  std::vector<DrawItem> items;
  jointMatrices_.clear();
  for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
    if (!r->isActiveAndEnabled() || !r->mesh || r->color.a <= 0.001f) continue;
    world.Guard(nullptr, "render", [&] {
      GpuMesh* g = MeshFor(*r);
      if (!g) return;
      const Mat4& model = r->node().localToWorld();
      if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) return;  // scaled to nothing
      UpdateBlendShapes(*g, *r);
      DrawItem item{r, g, model, g->boundsMin, g->boundsMax, glm::dot(r->node().position() - eye, forward),
                    AlphaCutoff(*r), IsBlended(*r)};
      if (g->skin.joints && gl_skinning::IsSkinned(*r)) Pose(item);
      items.push_back(item);
    });
  }
  return items;
}

// The joints' matrices for the draw, and the bounds of the mesh as they pose it.
void GlRenderer::Pose(DrawItem& it) {
  gl_skinning::JointMatrices(*it.renderer, jointScratch_);
  const gl_skinning::Bounds posed = gl_skinning::PosedBounds(it.mesh->jointBounds, jointScratch_);
  if (!posed.empty) {
    it.boundsMin = posed.min;
    it.boundsMax = posed.max;
  }
  it.joints = static_cast<int>(jointMatrices_.size());
  it.jointCount = static_cast<int>(std::min<size_t>(it.renderer->skin->joints.size(), jointScratch_.size()));
  jointMatrices_.insert(jointMatrices_.end(), jointScratch_.begin(), jointScratch_.begin() + it.jointCount);
}

void GlRenderer::SetJoints(GLint location, const DrawItem& it) {
  if (it.joints < 0 || location < 0) return;
  glUniformMatrix4fv(location, it.jointCount, GL_FALSE, &jointMatrices_[static_cast<size_t>(it.joints)][0][0]);
}

void GlRenderer::UseDepth(const Mat4& viewProj) {
  for (const GlDepthProgram& dp : gl_->depth) {
    glUseProgram(dp.id);
    glUniformMatrix4fv(dp.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform1i(dp.baseTex, 0);
  }
}

void GlRenderer::DrawDepth(const DrawItem& it, float alphaCutoff) {
  const GlDepthProgram& dp = gl_->depth[ProgramVariant(it.joints >= 0, alphaCutoff >= 0)];
  glUseProgram(dp.id);
  SetJoints(dp.joints, it);
  const Material* m = it.renderer->material.get();
  glUniform1f(dp.alpha, it.renderer->color.a * (m ? m->baseColor.a : 1.0f));
  glUniform1f(dp.alphaCutoff, alphaCutoff);
  glBindTexture(GL_TEXTURE_2D, m && alphaCutoff >= 0 ? MaterialTexture(m->baseColorTexture, true) : gl_->white);
  glUniformMatrix4fv(dp.model, 1, GL_FALSE, &it.model[0][0]);
  Draw(*it.mesh);
}

void GlRenderer::DrawShadows(const std::vector<DrawItem>& items, const Mat4& lightViewProj) {
  glBindFramebuffer(GL_FRAMEBUFFER, gl_->shadowFbo);
  glViewport(0, 0, kShadowMapSize, kShadowMapSize);
  glDepthMask(GL_TRUE);
  glClearDepthf(1);
  glClear(GL_DEPTH_BUFFER_BIT);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glDisable(GL_BLEND);
  glEnable(GL_POLYGON_OFFSET_FILL);
  glPolygonOffset(2.0f, 4.0f);
  glActiveTexture(GL_TEXTURE0);
  UseDepth(lightViewProj);
  const Frustum light = Frustum::FromViewProj(lightViewProj);
  for (const DrawItem& it : items) {
    if (it.blended || !it.renderer->castShadows || !light.MayHold(it.model, it.boundsMin, it.boundsMax)) continue;
    DrawDepth(it, it.alphaCutoff);
  }
  glDisable(GL_POLYGON_OFFSET_FILL);
}

void GlRenderer::BindSurface(const GlSceneProgram& sc, const MeshRenderer& r, float alphaCutoff) {
  const Material* m = r.material.get();
  // The renderer's colour is authored in sRGB, like a picture; the material's is linear.
  const Vec3 tint = SrgbToLinear(r.color);
  Vec4 base(tint, r.color.a);
  if (m) base *= Vec4(m->baseColor.r, m->baseColor.g, m->baseColor.b, m->baseColor.a);
  glUniform4f(sc.baseColor, base.x, base.y, base.z, base.w);
  glUniform1f(sc.metallic, m ? std::clamp(m->metallic, 0.0f, 1.0f) : 0.0f);
  glUniform1f(sc.roughness, m ? m->roughness : 1.0f);
  glUniform3f(sc.emissive, m ? m->emissive.r : 0.0f, m ? m->emissive.g : 0.0f, m ? m->emissive.b : 0.0f);
  glUniform1f(sc.alphaCutoff, alphaCutoff);
  glUniform1f(sc.plain, m ? 0.0f : 1.0f);
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, m ? MaterialTexture(m->baseColorTexture, true) : gl_->white);
  glActiveTexture(GL_TEXTURE1);
  glBindTexture(GL_TEXTURE_2D, m ? MaterialTexture(m->occlusionTexture, false) : gl_->white);
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::DrawLit(const DrawItem& it) {
  const GlSceneProgram& sc = gl_->scene[ProgramVariant(it.joints >= 0, it.alphaCutoff >= 0)];
  glUseProgram(sc.id);
  SetJoints(sc.joints, it);
  BindSurface(sc, *it.renderer, it.alphaCutoff);
  const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(it.model)));
  glUniformMatrix4fv(sc.model, 1, GL_FALSE, &it.model[0][0]);
  glUniformMatrix3fv(sc.normal, 1, GL_FALSE, &normalMat[0][0]);
  Draw(*it.mesh);
}

// The pass's uniforms, on both variants of the scene program.
void GlRenderer::UseScene(const Mat4& viewProj, const Mat4& shadowMatrix, float shadowTexelWorld, Vec3 eye) {
  const LightingStyle& s = Style();
  const Vec3 key = s.keyColor * s.keyIntensity;
  for (const GlSceneProgram& sc : gl_->scene) {
    glUseProgram(sc.id);
    glUniformMatrix4fv(sc.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniformMatrix4fv(sc.shadowMatrix, 1, GL_FALSE, &shadowMatrix[0][0]);
    glUniform1f(sc.shadowOffset, 1.5f * shadowTexelWorld);
    glUniform1f(sc.shadowTexel, 1.0f / kShadowMapSize);
    glUniform3f(sc.eye, eye.x, eye.y, eye.z);
    glUniform3f(sc.toLight, s.toLight.x, s.toLight.y, s.toLight.z);
    glUniform3f(sc.key, key.x, key.y, key.z);
    glUniform1f(sc.wrap, s.wrap);
    glUniform3f(sc.sky, s.sky.x, s.sky.y, s.sky.z);
    glUniform3f(sc.ground, s.ground.x, s.ground.y, s.ground.z);
    glUniform1f(sc.rim, s.rim);
    glUniform1f(sc.exposure, s.exposure);
    glUniform1f(sc.shadowStrength, s.shadowStrength);
    glUniform1i(sc.baseTex, 0);
    glUniform1i(sc.occlusionTex, 1);
    glUniform1i(sc.shadowMap, 2);
  }
  glActiveTexture(GL_TEXTURE2);
  glBindTexture(GL_TEXTURE_2D, gl_->shadowTex);
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::DrawScene(World& world, const Camera& camera, GpuTarget& target) {
  const int width = target.width, height = target.height;
  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
  const float nearClip = std::max(camera.nearClip, 1e-4f);
  const float farClip = std::max(camera.farClip, nearClip * 2);
  const float fov = glm::radians(std::clamp(camera.VerticalFieldOfView(aspect), 1.0f, 179.0f));
  const Mat4 view = camera.viewMatrix();
  const Mat4 viewProj = glm::perspectiveLH_NO(fov, aspect, nearClip, farClip) * view;
  const Vec3 eye = camera.node().position();
  const Vec3 forward = camera.node().forward();

  std::vector<DrawItem> items = CollectItems(world, eye, forward);
  const ShadowBox box = FitShadowBox(view, fov, aspect, nearClip, farClip, Style().toLight, kShadowMapSize);
  DrawShadows(items, box.viewProj);

  glBindFramebuffer(GL_FRAMEBUFFER, target.sceneFbo());
  glViewport(0, 0, width, height);
  glClearColor(camera.background.r, camera.background.g, camera.background.b, camera.background.a);
  glClearDepthf(1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  DefaultAttributes();

  const Frustum frustum = Frustum::FromViewProj(viewProj);
  std::erase_if(items, [&](const DrawItem& it) { return !frustum.MayHold(it.model, it.boundsMin, it.boundsMax); });
  std::vector<DrawItem> blended;
  for (const DrawItem& it : items)
    if (it.blended) blended.push_back(it);
  std::erase_if(items, [](const DrawItem& it) { return it.blended; });
  // Opaque shapes nearest first, so hidden pixels are not shaded; see-through ones after
  // them, the farthest first.
  std::stable_sort(items.begin(), items.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth < b.depth; });
  std::stable_sort(blended.begin(), blended.end(), [](const DrawItem& a, const DrawItem& b) { return a.depth > b.depth; });

  UseScene(viewProj, kClipToTexture * box.viewProj, box.texelWorld, eye);
  glDisable(GL_BLEND);
  for (const DrawItem& it : items) world.Guard(nullptr, "render", [&] { DrawLit(it); });

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Each see-through shape shows its nearest surface only: depth first, then colour.
  if (!blended.empty()) UseDepth(viewProj);
  for (const DrawItem& it : blended) {
    world.Guard(nullptr, "render", [&] {
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glDepthMask(GL_TRUE);
      DrawDepth(it, -1);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthMask(GL_FALSE);
      DrawLit(it);
    });
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_FALSE);
  DrawParticles(world, viewProj, fov, height);
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
  if (target.rawFbo) {
    FilterEdges(target);
  } else {
    target.Resolve();
  }
}

// The one-sample picture into the target's own, blended across the edges found in it.
void GlRenderer::FilterEdges(const GpuTarget& target) {
  glBindFramebuffer(GL_FRAMEBUFFER, target.fbo);
  glViewport(0, 0, target.width, target.height);
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_BLEND);
  glUseProgram(gl_->edge);
  glUniform1i(gl_->edgeTex, 0);
  glUniform2f(gl_->edgeTexel, 1.0f / static_cast<float>(target.width), 1.0f / static_cast<float>(target.height));
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, target.rawColor);
  glBindVertexArray(gl_->quadVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glEnable(GL_DEPTH_TEST);
}

void GlRenderer::DrawParticles(World& world, const Mat4& viewProj, float fov, int height) {
  const float pointScale = kParticleSize * static_cast<float>(height) / (2 * std::tan(fov * 0.5f));
  std::vector<Vec3> points;
  for (ParticleSystem* ps : world.FindObjectsOfType<ParticleSystem>()) {
    if (!ps->isActiveAndEnabled() || ps->particles().empty() || ps->color.a <= 0.001f) continue;
    points.clear();
    for (const auto& q : ps->particles()) points.push_back(q.position);
    glUseProgram(gl_->point);
    glUniformMatrix4fv(gl_->pointViewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform1f(gl_->pointScale, pointScale);
    glUniform4f(gl_->pointColor, ps->color.r, ps->color.g, ps->color.b, ps->color.a);
    glBindVertexArray(gl_->pointVao);
    glBindBuffer(GL_ARRAY_BUFFER, gl_->pointVbo);
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(points.size() * sizeof(Vec3)), points.data(), GL_STREAM_DRAW);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(points.size()));
    ++stats_.drawCalls;
  }
}

// A screen target that a read still holds is left to it; the frame goes to the spare.
void GlRenderer::FreeScreenFromReads() {
  if (!screen_ || screen_.use_count() == 1) return;
  if (spareScreen_ && spareScreen_.use_count() == 1) {
    std::swap(screen_, spareScreen_);
    return;
  }
  spareScreen_ = std::move(screen_);  // a new one is made below
}

void GlRenderer::RenderFrame(World& world) {
  ++frame_;
  stats_ = {};
  FreeScreenFromReads();
  BindScreen();
  if (Camera* main = Camera::Main(world.context())) {
    DrawScene(world, *main, *screen_);
  } else {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  BindScreen();
  DrawUi(world);
  if (frame_ % kSweepEvery == 0) SweepCaches();
}

void GlRenderer::RenderCamera(Camera& camera) {
  World& world = camera.node().world();
  if (!camera.targetTexture) {
    BindScreen();
    DrawScene(world, camera, *screen_);
    BindScreen();
    return;
  }
  GpuTarget* t = nullptr;
  try {
    t = TargetFor(camera.targetTexture);
  } catch (const std::exception& e) {
    log::Error("Camera on " + camera.node().path() + " cannot render into its texture: " + e.what());
    camera.targetTexture->pixels =
        Image(std::max(0, camera.targetTexture->width), std::max(0, camera.targetTexture->height));
    return;
  }
  DrawScene(world, camera, *t);
  Image img(t->width, t->height);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  camera.targetTexture->pixels = std::move(img);
  BindScreen();
}

Image GlRenderer::ReadPixels(int x, int y, int width, int height) {
  if (width <= 0 || height <= 0) return Image();
  GpuTarget* t = nullptr;
  if (const auto& active = activeTarget()) {
    try {
      t = TargetFor(active);
    } catch (const std::exception& e) {
      log::Error(std::string("The active render texture cannot be read: ") + e.what());
      return Image(width, height);
    }
  } else {
    EnsureScreenTarget();
    t = screen_.get();
  }
  Image out(width, height);
  // Only the part inside the target is read; the rest stays blank.
  const long long x0 = std::max(x, 0), y0 = std::max(y, 0);
  const long long x1 = std::min<long long>(static_cast<long long>(x) + width, t->width);
  const long long y1 = std::min<long long>(static_cast<long long>(y) + height, t->height);
  if (x1 > x0 && y1 > y0) {
    const auto w = static_cast<size_t>(x1 - x0);
    std::vector<uint8_t> buf(w * static_cast<size_t>(y1 - y0) * 4);
    glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0),
                 GL_RGBA, GL_UNSIGNED_BYTE, buf.data());
    for (long long row = y0; row < y1; ++row)
      std::copy_n(&buf[static_cast<size_t>(row - y0) * w * 4], w * 4,
                  out.pixel(static_cast<int>(x0 - x), static_cast<int>(row - y)));
    BindScreen();
  }
  return out;
}

Image GlRenderer::ReadScreen() {
  EnsureScreenTarget();
  Image out(screen_->width, screen_->height);
  glBindFramebuffer(GL_FRAMEBUFFER, screen_->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  glReadPixels(0, 0, screen_->width, screen_->height, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
  return out;
}

namespace {

// The frame's own target, fenced: the next frame draws into another target while the
// GPU finishes this one, and the pixels are read once the fence has passed. With a read
// context they are read on the calling thread through it (its own FBO on the shared
// texture), so the main context's queue is never made to finish for the read. (A
// pixel-buffer read instead costs the asking frame hundreds of milliseconds on
// llvmpipe, which packs it on the CPU.)
class GlScreenRead final : public ScreenRead {
 public:
  GlScreenRead(std::shared_ptr<const void> target, GLuint fbo, GLuint color, int width, int height,
               std::shared_ptr<GlReadContext> reader)
      : target_(std::move(target)), reader_(std::move(reader)), fbo_(fbo), color_(color), width_(width), height_(height) {
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the frame is finished from now on, not at the next wait; another context waits on it too
  }
  GlScreenRead(const GlScreenRead&) = delete;
  GlScreenRead& operator=(const GlScreenRead&) = delete;
  ~GlScreenRead() override {
    if (fence_) glDeleteSync(fence_);
  }

  bool Ready() override {
    if (!fence_) return true;
    const GLenum r = glClientWaitSync(fence_, 0, 0);
    return r == GL_ALREADY_SIGNALED || r == GL_CONDITION_SATISFIED || r == GL_WAIT_FAILED;
  }
  [[nodiscard]] bool TakesOffMainThread() const override { return reader_ != nullptr; }

  Image Take() override { return reader_ ? TakeThroughReader() : TakeHere(); }

 private:
  void WaitAndDropFence(GLbitfield flags) {
    if (!fence_) return;
    while (glClientWaitSync(fence_, flags, 100'000'000) == GL_TIMEOUT_EXPIRED) {
    }
    glDeleteSync(fence_);
    fence_ = nullptr;
  }

  Image TakeHere() {
    WaitAndDropFence(GL_SYNC_FLUSH_COMMANDS_BIT);
    Image out(width_, height_);
    // Bound for reading only: binding it for drawing too would make llvmpipe finish the
    // frame being drawn first.
    GLint previous = 0;
    glGetIntegerv(GL_READ_FRAMEBUFFER_BINDING, &previous);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo_);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
    glBindFramebuffer(GL_READ_FRAMEBUFFER, static_cast<GLuint>(previous));
    target_.reset();  // the renderer may draw into it again
    return out;
  }

  // On the capture's worker, through the read context's thread. The target stays held
  // until the read is destroyed, on the main thread (its framebuffer belongs to the main
  // context).
  Image TakeThroughReader() {
    Image out(width_, height_);
    bool complete = false;
    const bool ran = reader_->Run([&] {
      WaitAndDropFence(0);  // the main context flushed after the fence
      GLuint fbo = 0;
      glGenFramebuffers(1, &fbo);
      glBindFramebuffer(GL_READ_FRAMEBUFFER, fbo);
      glFramebufferTexture2D(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color_, 0);
      glPixelStorei(GL_PACK_ALIGNMENT, 1);
      complete = glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
      if (complete) glReadPixels(0, 0, width_, height_, GL_RGBA, GL_UNSIGNED_BYTE, out.rgba.data());
      glBindFramebuffer(GL_READ_FRAMEBUFFER, 0);
      glDeleteFramebuffers(1, &fbo);
      glFinish();  // nothing of this read is left behind in that context
    });
    return ran && complete ? out : Image{};
  }

  std::shared_ptr<const void> target_;  // keeps the frame's target from being drawn into or freed
  std::shared_ptr<GlReadContext> reader_;
  GLuint fbo_, color_;
  GLsync fence_ = nullptr;
  int width_, height_;
};

}  // namespace

std::unique_ptr<ScreenRead> GlRenderer::ReadScreenLater() {
  EnsureScreenTarget();
  return std::make_unique<GlScreenRead>(screen_, screen_->fbo, screen_->color, screen_->width, screen_->height,
                                        readContext_);
}

void GlRenderer::FinishFrame(int windowWidth, int windowHeight) {
  EnsureScreenTarget();
  const Viewport v = Letterbox(windowWidth, windowHeight, screen_->width, screen_->height);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
  glViewport(0, 0, std::max(1, windowWidth), std::max(1, windowHeight));
  glClearColor(0, 0, 0, 1);
  glClear(GL_COLOR_BUFFER_BIT);
  if (v.width > 0) {
    glBindFramebuffer(GL_READ_FRAMEBUFFER, screen_->fbo);
    glBlitFramebuffer(0, 0, screen_->width, screen_->height, v.x, v.y, v.x + v.width, v.y + v.height,
                      GL_COLOR_BUFFER_BIT, GL_LINEAR);
  }
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

void GlRenderer::EndFrame() {
  if (inFlight_) {
    auto previous = static_cast<GLsync>(inFlight_);
    glClientWaitSync(previous, GL_SYNC_FLUSH_COMMANDS_BIT, GL_TIMEOUT_IGNORED);
    glDeleteSync(previous);
  }
  inFlight_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
  glFlush();
  ++framesEnded_;
}

// ---- UI and 2D ----

void GlRenderer::BeginUi() {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(gl_->ui);
  const Mat4 proj = glm::ortho(0.0f, static_cast<float>(screen_->width), 0.0f, static_cast<float>(screen_->height), -1.0f, 1.0f);
  glUniformMatrix4fv(gl_->uiProj, 1, GL_FALSE, &proj[0][0]);
  glUniform1i(gl_->uiTex, 0);
  glActiveTexture(GL_TEXTURE0);
}

void GlRenderer::DrawQuad(Vec2 min, Vec2 max, Color color, uint32_t texture, float radius, float softness) {
  if (color.a <= 0.001f || !(max.x > min.x) || !(max.y > min.y)) return;
  const float v[16] = {min.x, min.y, 0, 0, max.x, min.y, 1, 0, min.x, max.y, 0, 1, max.x, max.y, 1, 1};
  glBindVertexArray(gl_->quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, gl_->quadVbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : gl_->white);
  glUniform4f(gl_->uiColor, color.r, color.g, color.b, color.a);
  glUniform4f(gl_->uiRect, min.x, min.y, max.x, max.y);
  glUniform1f(gl_->uiRadius, std::max(radius, 0.0f));
  glUniform1f(gl_->uiSoftness, std::max(softness, 0.0f));
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
  ++stats_.drawCalls;
}

uint32_t GlRenderer::TextureFor(const std::shared_ptr<Image>& image) {
  if (!image || !ValidImage(*image) || image->width > gl_->maxTexture || image->height > gl_->maxTexture) return 0;
  auto& slot = textures_[image.get()];
  if (slot && slot->owner.lock() == image && slot->width == image->width && slot->height == image->height)
    return slot->tex;
  slot = std::make_unique<GpuTexture>();
  slot->owner = image;
  slot->width = image->width;
  slot->height = image->height;
  slot->tex = MakeTexture(image->width, image->height, image->rgba.data(), true);
  return slot->tex;
}

GlRenderer::Font* GlRenderer::FontFor(int size) {
  if (!ttfStarted_ || size <= 0) return nullptr;
  size = std::min(size, kMaxFontSize);
  auto& slot = fonts_[size];
  if (!slot) {
    slot = std::make_unique<Font>();
    slot->font = TTF_OpenFont(SALON_FONT_PATH, size);
    if (!slot->font) slot->font = TTF_OpenFont(SALON_FALLBACK_FONT_PATH, size);
    if (!slot->font) {
      if (!fontMissingLogged_) {
        fontMissingLogged_ = true;
        log::Error(std::string("Fonts ") + SALON_FONT_PATH + " and " + SALON_FALLBACK_FONT_PATH +
                   " do not open; text is not drawn: " + TTF_GetError());
      }
    } else {
      slot->lineSkip = TTF_FontLineSkip(slot->font);
    }
  }
  return slot->font ? slot.get() : nullptr;
}

const GlRenderer::TextEntry* GlRenderer::TextFor(std::string_view line, int size) {
  if (line.empty()) return nullptr;
  Font* font = FontFor(size);
  if (!font) return nullptr;
  size = std::min(size, kMaxFontSize);
  std::string key = std::to_string(size) + '\x1f' + std::string(line);
  auto& slot = texts_[key];
  if (!slot) {
    slot = std::make_unique<TextEntry>();
    const std::string s(line);
    if (SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font->font, s.c_str(), SDL_Color{255, 255, 255, 255})) {
      if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0)) {
        if (rgba->w > 0 && rgba->h > 0 && rgba->w <= gl_->maxTexture && rgba->h <= gl_->maxTexture) {
          // SDL rows run top down; GL's from the bottom.
          std::vector<uint8_t> flipped(static_cast<size_t>(rgba->w) * rgba->h * 4);
          SDL_LockSurface(rgba);
          for (int y = 0; y < rgba->h; ++y) {
            const auto* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
            std::copy_n(src, static_cast<size_t>(rgba->w) * 4,
                        &flipped[static_cast<size_t>(rgba->h - 1 - y) * rgba->w * 4]);
          }
          SDL_UnlockSurface(rgba);
          slot->tex = MakeTexture(rgba->w, rgba->h, flipped.data(), true);
          slot->width = rgba->w;
          slot->height = rgba->h;
        }
        SDL_FreeSurface(rgba);
      }
      SDL_FreeSurface(glyphs);
    }
  }
  slot->lastUsed = frame_;
  return slot->tex ? slot.get() : nullptr;
}

Image GlRenderer::RenderGlyphs(std::string_view text, const char* fontPath, int width) {
  if (!ttfStarted_ || text.empty() || width <= 0) return {};
  const std::string key = std::string(fontPath) + '\x1f' + std::to_string(width) + '\x1f' + std::string(text);
  if (auto it = glyphPictures_.find(key); it != glyphPictures_.end()) return it->second;
  // Colour fonts carry fixed strikes: open at the strike's size, scale afterwards.
  TTF_Font* font = TTF_OpenFont(fontPath, kColourGlyphStrike);
  if (!font) {
    log::Error(std::string("Font ") + fontPath + " does not open; no picture drawn: " + TTF_GetError());
    return {};
  }
  Image picture;
  if (SDL_Surface* glyphs = TTF_RenderUTF8_Blended(font, std::string(text).c_str(), SDL_Color{255, 255, 255, 255})) {
    if (SDL_Surface* rgba = SDL_ConvertSurfaceFormat(glyphs, SDL_PIXELFORMAT_RGBA32, 0)) {
      picture = Image(rgba->w, rgba->h);
      SDL_LockSurface(rgba);
      for (int y = 0; y < rgba->h; ++y) {  // SDL rows run top down
        const auto* src = static_cast<const uint8_t*>(rgba->pixels) + static_cast<size_t>(y) * rgba->pitch;
        std::copy_n(src, static_cast<size_t>(rgba->w) * 4, picture.pixel(0, rgba->h - 1 - y));
      }
      SDL_UnlockSurface(rgba);
      SDL_FreeSurface(rgba);
    }
    SDL_FreeSurface(glyphs);
  }
  TTF_CloseFont(font);
  return glyphPictures_[key] = ScaledTo(picture, width);
}

Vec2 GlRenderer::MeasureText(std::string_view text, int size) {
  Font* font = FontFor(size);
  if (!font) return Renderer::MeasureText(text, size);
  const auto lines = Lines(text);
  int width = 0;
  for (std::string_view line : lines) {
    if (line.empty()) continue;
    int w = 0, h = 0;
    if (TTF_SizeUTF8(font->font, std::string(line).c_str(), &w, &h) == 0) width = std::max(width, w);
  }
  return Vec2(static_cast<float>(width), static_cast<float>(font->lineSkip * static_cast<int>(lines.size())));
}

void GlRenderer::DrawRect(Vec2 min, Vec2 max, Color color) {
  BindScreen();
  BeginUi();
  DrawQuad(min, max, color, 0);
}

void GlRenderer::DrawText(Vec2 pos, std::string_view text, int size, Color color) {
  Font* font = FontFor(size);
  if (!font) return;
  BindScreen();
  BeginUi();
  const auto lines = Lines(text);
  for (size_t i = 0; i < lines.size(); ++i) {
    const TextEntry* t = TextFor(lines[i], size);
    if (!t) continue;
    const float bottom = pos.y + static_cast<float>((lines.size() - 1 - i) * font->lineSkip);
    DrawQuad({pos.x, bottom}, {pos.x + static_cast<float>(t->width), bottom + static_cast<float>(t->height)}, color,
             t->tex);
  }
}

void GlRenderer::DrawImage(Vec2 min, Vec2 max, const Image& image) {
  if (!ValidImage(image) || image.width > gl_->maxTexture || image.height > gl_->maxTexture) return;
  BindScreen();
  BeginUi();
  glBindTexture(GL_TEXTURE_2D, gl_->scratch);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, image.width, image.height, 0, GL_RGBA, GL_UNSIGNED_BYTE, image.rgba.data());
  DrawQuad(min, max, Color{1, 1, 1, 1}, gl_->scratch);
}

void GlRenderer::DrawUi(World& world) {
  std::vector<Canvas*> canvases;
  for (Canvas* c : world.FindObjectsOfType<Canvas>()) {
    if (!c->isActiveAndEnabled() || c->renderMode == Canvas::RenderMode::WorldSpace) continue;
    bool nested = false;  // drawn inline by the outer canvas's walk
    for (Node* p = c->node().parent(); p && !nested; p = p->parent())
      if (auto* outer = p->GetComponent<Canvas>(); outer && outer->enabled()) nested = true;
    if (!nested) canvases.push_back(c);
  }
  std::stable_sort(canvases.begin(), canvases.end(),
                   [](const Canvas* a, const Canvas* b) { return a->sortingOrder < b->sortingOrder; });
  BeginUi();
  for (Canvas* c : canvases) world.Guard(nullptr, "render UI", [&] { DrawUiNode(c->node()); });
}

// A soft shadow under a panel: the same rounded shape, lower, wider and blurred.
void GlRenderer::DrawDropShadow(Vec2 min, Vec2 max, float radius, float shadow, float alpha) {
  const Vec2 drop(0, -0.35f * shadow);
  DrawQuad(min + drop - Vec2(shadow * 0.5f), max + drop + Vec2(shadow * 0.5f), {0.1f, 0.02f, 0.08f, 0.28f * alpha}, 0,
           radius + shadow * 0.5f, shadow);
}

void GlRenderer::DrawUiNode(const Node& node) {
  if (!node.activeInHierarchy()) return;
  const auto* rect = node.GetComponent<RectTransform>();
  const Vec3 scale = glm::abs(node.lossyScale());
  const float pixelScale = std::min(scale.x, scale.y);
  for (const auto& c : node.components()) {
    if (!c->enabled()) continue;
    if (const auto* img = dynamic_cast<const UiImage*>(c.get())) {
      if (!rect) continue;
      const uint32_t tex = img->sprite ? TextureFor(img->sprite->image) : 0;
      const float radius = img->cornerRadius * pixelScale;
      if (img->shadow > 0) DrawDropShadow(rect->min(), rect->max(), radius, img->shadow * pixelScale, img->color.a);
      DrawQuad(rect->min(), rect->max(), img->color, tex, radius);
    } else if (const auto* raw = dynamic_cast<const RawImage*>(c.get())) {
      if (!rect) continue;
      DrawQuad(rect->min(), rect->max(), raw->color, TextureFor(raw->texture), raw->cornerRadius * pixelScale);
    } else if (const auto* text = dynamic_cast<const Text*>(c.get())) {
      Font* font = FontFor(text->fontSize);
      if (!font || text->text.empty()) continue;
      // Centred in its rectangle, line under line, scaled with the node.
      const Vec2 centre = rect ? (rect->min() + rect->max()) * 0.5f : Vec2(node.position());
      const auto lines = Lines(text->text);
      const float skip = static_cast<float>(font->lineSkip) * scale.y;
      float top = centre.y + skip * static_cast<float>(lines.size()) * 0.5f;
      for (std::string_view line : lines) {
        top -= skip;
        const TextEntry* t = TextFor(line, text->fontSize);
        if (!t) continue;
        const float w = static_cast<float>(t->width) * scale.x, h = static_cast<float>(t->height) * scale.y;
        const Vec2 lo(std::round(centre.x - w * 0.5f), std::round(top));
        DrawQuad(lo, lo + Vec2(w, h), text->color, t->tex);
      }
    }
  }
  for (size_t i = 0; i < node.childCount(); ++i) DrawUiNode(node.child(static_cast<long long>(i)));
}

void GlRenderer::SweepCaches() {
  std::erase_if(meshes_, [](const auto& kv) { return kv.second->owner.expired(); });
  std::erase_if(targets_, [](const auto& kv) { return kv.second->owner.expired(); });
  std::erase_if(textures_, [](const auto& kv) { return kv.second->owner.expired(); });
  std::erase_if(materialTextures_, [](const auto& kv) { return kv.second->owner.expired(); });
  const uint64_t now = frame_;
  std::erase_if(texts_, [now](const auto& kv) { return now - kv.second->lastUsed > kTextKeep; });
}

}  // namespace eng
