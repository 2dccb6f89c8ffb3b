// What the GL backend's files share: its GPU objects and programs, and small GL helpers.
// Private to gl_*.cpp.
// Does NOT: decide what is drawn (frame.h does).
#pragma once

#include <SDL2/SDL_ttf.h>
#include <epoxy/gl.h>

#include <memory>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/render/gl_renderer.h"
#include "platform/render/gl_skinning.h"

namespace eng {
namespace gl {

inline constexpr int kSweepEvery = 60;      // frames between cache sweeps
inline constexpr uint64_t kTextKeep = 120;  // frames an unused text texture is kept

GLuint Compile(GLenum type, const char* src);
GLuint Link(const char* vs, const char* fs);
GLuint MakeTexture(int w, int h, const void* rgba, bool smooth, GLint internalFormat = GL_RGBA8, bool mipmaps = false);
bool ValidImage(const Image& img);
std::vector<std::string_view> Lines(std::string_view text);

}  // namespace gl

struct GlRenderer::GpuMesh {
  GLuint vao = 0, positions = 0, normals = 0, uvs = 0, colors = 0, indices = 0;
  size_t vertexCount = 0;
  GLsizei indexCount = 0;
  bool dynamic = false;                // has blend shapes: positions are rewritten
  std::vector<float> uploadedWeights;  // the weights the position buffer holds
  gl_skinning::Buffers skin;           // joint indices and weights, when the mesh has them
  GpuMesh() = default;
  GpuMesh(const GpuMesh&) = delete;
  GpuMesh& operator=(const GpuMesh&) = delete;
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
  GLuint fbo = 0, color = 0, depth = 0;
  GLuint msFbo = 0, msColor = 0, msDepth = 0;
  GLuint rawFbo = 0, rawColor = 0, rawDepth = 0;
  int width = 0, height = 0;
  GpuTarget(int w, int h, int samples, bool filtered);
  GpuTarget(const GpuTarget&) = delete;
  GpuTarget& operator=(const GpuTarget&) = delete;
  ~GpuTarget() { Release(); }

  [[nodiscard]] GLuint sceneFbo() const { return msFbo ? msFbo : rawFbo ? rawFbo : fbo; }
  // The scene's samples averaged into the picture.
  void Resolve() const;
  void Release();

 private:
  void MakeMultisampled(int samples);
  bool MakeTextureTarget(GLuint& frame, GLuint& colorTexture, GLuint& depthBuffer) const;
  void MakeRaw();
  void ReleaseRaw();
  void ReleaseMultisampled();
};

struct GlRenderer::GpuTexture {
  GLuint tex = 0;
  int width = 0, height = 0;
  GpuTexture() = default;
  GpuTexture(const GpuTexture&) = delete;
  GpuTexture& operator=(const GpuTexture&) = delete;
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
  GLint pointViewProj = -1, pointScale = -1, pointMaxSize = -1, pointSprite = -1, pointUseSprite = -1;
  float maxPointSize = 64;  // the driver's largest point, up to what a burst needs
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
  GLint edgeTex = -1;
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

// The text sizes the UI is laid out with: the textures' own.
class GlRenderer::Metrics final : public TextMetrics {
 public:
  explicit Metrics(GlRenderer& r) : r_(r) {}
  float LineSkip(int size) override;
  Vec2 LineBox(std::string_view line, int size) override;

 private:
  GlRenderer& r_;
};

namespace gl {
int ProgramVariant(bool skinned, bool masked);
}  // namespace gl

}  // namespace eng
