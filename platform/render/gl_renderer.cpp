// The GL backend's setup (programs, the shadow map, antialiasing) and its frame: the
// builder's lists drawn by the scene and UI passes.
#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/gl_backend.h"
#include "platform/render/gl_shaders.h"

namespace eng {
namespace {

// Sets up the GL objects a renderer keeps for its life and drives each frame through them. The
// constructor links the programs, makes the quad and point buffers, the fallback textures and the
// shadow map, and leaves them in the Programs object that the passes share through gl_.
// RenderFrame draws the main camera's scene into the screen target, directly or by way of a scene
// target of another size, then puts the UI on top. RenderCamera draws one camera into the screen,
// or into its texture's target and reads the pixels back. Targets take their antialiasing from gl_
// when they are made.
constexpr int kWantedSamples = 4;  // MSAA of the scene; the UI is drawn after the resolve

}  // namespace

namespace {

// The key light's depth, compared in the sampler (a 2x2 filtered compare per tap).
void MakeShadowMap(GLuint& tex, GLuint& fbo) {
  glGenTextures(1, &tex);
  glBindTexture(GL_TEXTURE_2D, tex);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_DEPTH_COMPONENT24, kShadowMapSize, kShadowMapSize, 0, GL_DEPTH_COMPONENT,
               GL_UNSIGNED_INT, nullptr);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, GL_LINEAR);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, GL_LINEAR);
  // Clamped, so a lookup past the border reads the edge texel instead of wrapping to the far side
  // of the map.
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_MODE, GL_COMPARE_REF_TO_TEXTURE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_COMPARE_FUNC, GL_LEQUAL);
  glGenFramebuffers(1, &fbo);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_TEXTURE_2D, tex, 0);
  const GLenum none = GL_NONE;
  // There is no colour attachment, so colour drawing and reading are both switched off for this
  // framebuffer.
  glDrawBuffers(1, &none);
  glReadBuffer(GL_NONE);
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE)
    throw std::runtime_error("the GL context has no depth texture target for shadows");
  // The farthest depth: with GL_LEQUAL a compare against the cleared map passes, so nothing is in
  // shadow before a depth pass has drawn.
  glClearDepthf(1);
  glClear(GL_DEPTH_BUFFER_BIT);
  glBindFramebuffer(GL_FRAMEBUFFER, 0);
}

// The fragment stage with its alpha cut-off compiled in (ALPHA_MASK defined after the
// version line).
std::string WithMask(std::string_view fs) {
  // GLSL wants the version line first, so the define goes right after it: for "ab\ncd" find gives
  // 2, line is 3, and the define lands before "cd". With no line break npos + 1 wraps to 0 and the
  // define leads the whole text.
  const size_t line = fs.find('\n') + 1;
  return std::string(fs.substr(0, line)) + "#define ALPHA_MASK\n" + std::string(fs.substr(line));
}

// A uniform that the linked variant does not use gets location -1, which glUniform calls ignore,
// so one list of names serves every variant.
void LinkScene(GlSceneProgram& sc, const char* vs, const char* fs) {
  sc.id = gl::Link(vs, fs);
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
  dp.id = gl::Link(vs, fs);
  dp.model = glGetUniformLocation(dp.id, "uModel");
  dp.viewProj = glGetUniformLocation(dp.id, "uViewProj");
  dp.baseTex = glGetUniformLocation(dp.id, "uBaseTex");
  dp.alpha = glGetUniformLocation(dp.id, "uAlpha");
  dp.alphaCutoff = glGetUniformLocation(dp.id, "uAlphaCutoff");
  dp.joints = glGetUniformLocation(dp.id, "uJoints");
}

}  // namespace

GlRenderer::GlRenderer() {
  // Checked before any GL object is made. The version is ten times the major number plus the
  // minor, so ES 3.2 gives 32 and passes while ES 2.0 gives 20 and throws.
  if (epoxy_is_desktop_gl() || epoxy_gl_version() < 30) {
    throw std::runtime_error("the GL context is not OpenGL ES 3 (version " + std::to_string(epoxy_gl_version()) + ")");
  }
  gl_ = std::make_unique<Programs>();
  Programs& g = *gl_;
  // In each pair index 0 is the plain source and 1 the variant, so the loop flags below pick the
  // text directly. The arrays also keep the strings alive while Link reads their c_str pointers.
  const std::string sceneVs[2] = {gl_shaders::kSceneVs, gl_skinning::SkinnedVariant(gl_shaders::kSceneVs)};
  const std::string depthVs[2] = {gl_shaders::kDepthVs, gl_skinning::SkinnedVariant(gl_shaders::kDepthVs)};
  const std::string sceneFs[2] = {gl_shaders::kSceneFs, WithMask(gl_shaders::kSceneFs)};
  const std::string depthFs[2] = {gl_shaders::kDepthFs, WithMask(gl_shaders::kDepthFs)};
  for (int skinned = 0; skinned < 2; ++skinned)
    for (int masked = 0; masked < 2; ++masked) {
      const int v = gl::ProgramVariant(skinned != 0, masked != 0);
      LinkScene(g.scene[v], sceneVs[skinned].c_str(), sceneFs[masked].c_str());
      LinkDepth(g.depth[v], depthVs[skinned].c_str(), depthFs[masked].c_str());
    }
  g.point = gl::Link(gl_shaders::kPointVs, gl_shaders::kPointFs);
  g.pointViewProj = glGetUniformLocation(g.point, "uViewProj");
  g.pointScale = glGetUniformLocation(g.point, "uPointScale");
  g.pointMaxSize = glGetUniformLocation(g.point, "uMaxPointSize");
  g.pointSprite = glGetUniformLocation(g.point, "uSprite");
  g.pointUseSprite = glGetUniformLocation(g.point, "uUseSprite");
  g.ui = gl::Link(gl_shaders::kUiVs, gl_shaders::kUiFs);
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
  // Four vertices of four floats each, two per attribute. Only the storage is made here; the
  // values are written later, hence the dynamic hint.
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
  // A point is seven floats: three of position, then four of colour. The attribute remembers the
  // buffer bound now, so pointVbo can get its storage later without setting this up again.
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(float) * 7, nullptr);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 4, GL_FLOAT, GL_FALSE, sizeof(float) * 7, reinterpret_cast<void*>(sizeof(float) * 3));
  glBindVertexArray(0);
  GLfloat pointSizes[2] = {1, 64};
  glGetFloatv(GL_ALIASED_POINT_SIZE_RANGE, pointSizes);
  // Only the upper end of the driver's range counts, held within 1 to 256: a limit of 2048 becomes
  // 256. If the query writes nothing, the preset 64 stays.
  g.maxPointSize = std::clamp(pointSizes[1], 1.0f, 256.0f);

  const uint8_t white[4] = {255, 255, 255, 255};
  g.white = gl::MakeTexture(1, 1, white, false);
  g.scratch = gl::MakeTexture(1, 1, white, true);
  glGetIntegerv(GL_MAX_TEXTURE_SIZE, &g.maxTexture);
  glGetIntegerv(GL_MAX_SAMPLES, &g.maxSamples);
  g.edge = gl::Link(gl_shaders::kEdgeVs, gl_shaders::kEdgeFs);
  g.edgeTex = glGetUniformLocation(g.edge, "uTex");
  // Has to follow the GL_MAX_SAMPLES query, which it clamps against, and precede
  // EnsureScreenTarget, which builds the screen with the chosen samples and filter.
  SetAntialiasing(IsSoftware() ? Antialiasing::EdgeFilter : Antialiasing::Multisample);
  MakeShadowMap(g.shadowTex, g.shadowFbo);

  if (TTF_Init() == 0) {
    ttfStarted_ = true;
  } else {
    // Not fatal: the renderer goes on without text, and ttfStarted_ stays false so the destructor
    // leaves TTF_Quit out.
    log::Error(std::string("SDL_ttf does not start; text is not drawn: ") + TTF_GetError());
  }
  EnsureScreenTarget();
}

GlRenderer::~GlRenderer() {
  // GL objects go while the context is still current (the runner keeps it so).
  if (inFlight_) glDeleteSync(static_cast<GLsync>(inFlight_));
  meshes_.Clear();
  targets_.Clear();
  uiTextures_.Clear();
  materialTextures_.Clear();
  texts_.clear();
  screen_.reset();
  spareScreen_.reset();
  sceneTarget_.reset();
  gameView_.reset();
  gl_.reset();
  // Fonts go before TTF_Quit, because SDL_ttf must still be running when a font is closed.
  fonts_.clear();
  if (ttfStarted_) TTF_Quit();
}

int GlRenderer::samples() const { return gl_->samples; }

// Tells what is in effect, not what was asked for: Multisample on a driver that allows one sample
// reads back as EdgeFilter.
GlRenderer::Antialiasing GlRenderer::antialiasing() const {
  return gl_->samples > 1   ? Antialiasing::Multisample
         : gl_->filterEdges ? Antialiasing::EdgeFilter
                            : Antialiasing::None;
}

void GlRenderer::SetAntialiasing(Antialiasing mode) {
  Programs& g = *gl_;
  // A driver maximum of 8 gives 4, 2 gives 2, and 0 or 1 gives 1, which means no multisampling.
  g.samples = mode == Antialiasing::Multisample ? std::clamp(g.maxSamples, 1, kWantedSamples) : 1;
  // A driver without multisampling still gets smooth edges.
  g.filterEdges = mode == Antialiasing::EdgeFilter || (mode == Antialiasing::Multisample && g.samples == 1);
  // Targets are made again with the new buffers on their next use.
  screen_.reset();
  sceneTarget_.reset();
  targets_.Clear();
}

// The smaller ratio makes the whole frame fit, and the rest is split into two bars. A 1080x1920
// frame in a 1920x1080 window scales by 0.5625 to 608x1080 (607.5 rounded up) at x 656, y 0. An
// empty window or frame gives the all-zero viewport.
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

void GlRenderer::RenderFrame(World& world) {
  ++frame_;
  stats_ = {};
  // Before BindScreen, so that a target still held by a read is set aside and the new frame does
  // not draw over its pixels.
  FreeScreenFromReads();
  BindScreen();
  if (Camera* main = Camera::Main(world.context())) {
    const int w = std::max(1, static_cast<int>(std::lround(static_cast<float>(screen_->width) * renderScale())));
    const int h = std::max(1, static_cast<int>(std::lround(static_cast<float>(screen_->height) * renderScale())));
    if (w == screen_->width && h == screen_->height) {
      RenderCameraInto(*main, *screen_);
    } else {
      // Drawn smaller, then stretched (filtered) to the drawable; the UI goes on it sharp.
      GpuTarget& scene = SceneTarget(w, h);
      RenderCameraInto(*main, scene);
      // The source is the single-sample fbo, since GL ES does not stretch a multisampled
      // framebuffer in a blit.
      glBindFramebuffer(GL_READ_FRAMEBUFFER, scene.fbo);
      glBindFramebuffer(GL_DRAW_FRAMEBUFFER, screen_->fbo);
      glBlitFramebuffer(0, 0, w, h, 0, 0, screen_->width, screen_->height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
    }
  } else {
    // With no main camera the old list is emptied, so lastScene does not report an earlier frame,
    // and the target's old picture is cleared to black.
    scene_ = {};
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  // The scaled path leaves the scene target bound for reading, so the screen and its viewport are
  // bound again for the UI.
  BindScreen();
  Metrics metrics(*this);
  builder_.BuildUi(world.context(), metrics, ui_);
  DrawUi(ui_);
  if (frame_ % gl::kSweepEvery == 0) SweepCaches();
}

void GlRenderer::RenderCamera(Camera& camera) {
  // Without a texture the camera draws at the drawable's full size, whatever the render scale. The
  // first BindScreen also makes sure screen_ exists before it is dereferenced.
  if (!camera.targetTexture) {
    BindScreen();
    RenderCameraInto(camera, *screen_);
    BindScreen();
    return;
  }
  GpuTarget* t = nullptr;
  try {
    t = TargetFor(camera.targetTexture);
  } catch (const std::exception& e) {
    log::Error("Camera on " + camera.node().path() + " cannot render into its texture: " + e.what());
    // The texture still gets a picture of its own size, with negative sizes taken as 0, and the
    // failure ends here instead of reaching the caller.
    camera.targetTexture->pixels =
        Image(std::max(0, camera.targetTexture->width), std::max(0, camera.targetTexture->height));
    return;
  }
  RenderCameraInto(camera, *t);
  // Sized from the target, whose sides are at least 1, so a 0x0 texture gets a 1x1 picture.
  Image img(t->width, t->height);
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  glPixelStorei(GL_PACK_ALIGNMENT, 1);
  // Reading into client memory waits until the GPU has finished this target, so the call stalls
  // the thread.
  glReadPixels(0, 0, t->width, t->height, GL_RGBA, GL_UNSIGNED_BYTE, img.rgba.data());
  camera.targetTexture->pixels = std::move(img);
  BindScreen();
}

}  // namespace eng
