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
#include "platform/ui/ui.h"

#ifndef SALON_FONT_PATH
#define SALON_FONT_PATH "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf"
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

// From the camera's side and above, so faces turned to the viewer are lit.
const Vec3 kToLight = glm::normalize(Vec3(-0.35f, 0.75f, -0.55f));

const char* kMeshVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
layout(location = 1) in vec3 aNormal;
uniform mat4 uMvp;
uniform mat3 uNormal;
out vec3 vNormal;
void main() {
  vNormal = uNormal * aNormal;
  gl_Position = uMvp * vec4(aPos, 1.0);
})";

const char* kMeshFs = R"(#version 300 es
precision mediump float;
in vec3 vNormal;
uniform vec4 uColor;
uniform vec3 uToLight;
out vec4 fragColor;
void main() {
  float len = length(vNormal);
  float d = len > 1e-5 ? max(dot(vNormal / len, uToLight), 0.0) : 0.5;
  fragColor = vec4(uColor.rgb * (0.55 + 0.45 * d), uColor.a);
})";

const char* kPointVs = R"(#version 300 es
layout(location = 0) in vec3 aPos;
uniform mat4 uViewProj;
uniform float uPointScale;
void main() {
  gl_Position = uViewProj * vec4(aPos, 1.0);
  gl_PointSize = clamp(uPointScale / max(gl_Position.w, 1e-3), 2.0, 48.0);
})";

const char* kPointFs = R"(#version 300 es
precision mediump float;
uniform vec4 uColor;
out vec4 fragColor;
void main() {
  vec2 d = gl_PointCoord - vec2(0.5);
  if (dot(d, d) > 0.25) discard;
  fragColor = uColor;
})";

const char* kUiVs = R"(#version 300 es
layout(location = 0) in vec2 aPos;
layout(location = 1) in vec2 aUv;
uniform mat4 uProj;
out vec2 vUv;
void main() {
  vUv = aUv;
  gl_Position = uProj * vec4(aPos, 0.0, 1.0);
})";

const char* kUiFs = R"(#version 300 es
precision mediump float;
in vec2 vUv;
uniform sampler2D uTex;
uniform vec4 uColor;
out vec4 fragColor;
void main() { fragColor = texture(uTex, vUv) * uColor; })";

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

GLuint MakeTexture(int w, int h, const void* rgba, bool smooth) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, GL_RGBA8, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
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

bool IsOpaque(const Color& c) { return c.a >= 0.999f; }

void BeginUi(GLuint program, GLint projLoc, GLint texLoc, int w, int h) {
  glDisable(GL_DEPTH_TEST);
  glDisable(GL_CULL_FACE);
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  glUseProgram(program);
  const Mat4 proj = glm::ortho(0.0f, static_cast<float>(w), 0.0f, static_cast<float>(h), -1.0f, 1.0f);
  glUniformMatrix4fv(projLoc, 1, GL_FALSE, &proj[0][0]);
  glUniform1i(texLoc, 0);
  glActiveTexture(GL_TEXTURE0);
}

}  // namespace

struct GlRenderer::GpuMesh {
  std::weak_ptr<Mesh> owner;
  GLuint vao = 0, positions = 0, normals = 0, indices = 0;
  size_t vertexCount = 0;
  GLsizei indexCount = 0;
  bool dynamic = false;                // has blend shapes: positions are rewritten
  std::vector<float> uploadedWeights;  // the weights the position buffer holds
  ~GpuMesh() {
    glDeleteVertexArrays(1, &vao);
    GLuint b[] = {positions, normals, indices};
    glDeleteBuffers(3, b);
  }
};

struct GlRenderer::GpuTarget {
  std::weak_ptr<RenderTexture> owner;
  GLuint fbo = 0, color = 0, depth = 0;
  int width = 0, height = 0;
  GpuTarget(int w, int h) : width(w), height(h) {
    glGenFramebuffers(1, &fbo);
    glBindFramebuffer(GL_FRAMEBUFFER, fbo);
    color = MakeTexture(w, h, nullptr, true);
    glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, color, 0);
    glGenRenderbuffers(1, &depth);
    glBindRenderbuffer(GL_RENDERBUFFER, depth);
    glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, w, h);
    glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depth);
    if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) {
      Release();
      throw std::runtime_error("GL framebuffer of " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
    }
    glClearColor(0, 0, 0, 0);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  GpuTarget(const GpuTarget&) = delete;
  GpuTarget& operator=(const GpuTarget&) = delete;
  ~GpuTarget() { Release(); }
  void Release() {
    glDeleteFramebuffers(1, &fbo);
    glDeleteTextures(1, &color);
    glDeleteRenderbuffers(1, &depth);
    fbo = color = depth = 0;
  }
};

struct GlRenderer::GpuTexture {
  std::weak_ptr<Image> owner;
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

struct GlRenderer::Programs {
  GLuint mesh = 0, point = 0, ui = 0;
  GLint meshMvp = -1, meshNormal = -1, meshColor = -1, meshToLight = -1;
  GLint pointViewProj = -1, pointScale = -1, pointColor = -1;
  GLint uiProj = -1, uiTex = -1, uiColor = -1;
  GLuint quadVao = 0, quadVbo = 0;
  GLuint pointVao = 0, pointVbo = 0;
  GLuint white = 0, scratch = 0;
  GLint maxTexture = 2048;
  ~Programs() {
    glDeleteProgram(mesh);
    glDeleteProgram(point);
    glDeleteProgram(ui);
    GLuint vaos[] = {quadVao, pointVao};
    glDeleteVertexArrays(2, vaos);
    GLuint bufs[] = {quadVbo, pointVbo};
    glDeleteBuffers(2, bufs);
    GLuint texs[] = {white, scratch};
    glDeleteTextures(2, texs);
  }
};

GlRenderer::GlRenderer() {
  if (epoxy_is_desktop_gl() || epoxy_gl_version() < 30) {
    throw std::runtime_error("the GL context is not OpenGL ES 3 (version " + std::to_string(epoxy_gl_version()) + ")");
  }
  gl_ = std::make_unique<Programs>();
  Programs& g = *gl_;
  g.mesh = Link(kMeshVs, kMeshFs);
  g.meshMvp = glGetUniformLocation(g.mesh, "uMvp");
  g.meshNormal = glGetUniformLocation(g.mesh, "uNormal");
  g.meshColor = glGetUniformLocation(g.mesh, "uColor");
  g.meshToLight = glGetUniformLocation(g.mesh, "uToLight");
  g.point = Link(kPointVs, kPointFs);
  g.pointViewProj = glGetUniformLocation(g.point, "uViewProj");
  g.pointScale = glGetUniformLocation(g.point, "uPointScale");
  g.pointColor = glGetUniformLocation(g.point, "uColor");
  g.ui = Link(kUiVs, kUiFs);
  g.uiProj = glGetUniformLocation(g.ui, "uProj");
  g.uiTex = glGetUniformLocation(g.ui, "uTex");
  g.uiColor = glGetUniformLocation(g.ui, "uColor");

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
  texts_.clear();
  screen_.reset();
  spareScreen_.reset();
  gl_.reset();
  fonts_.clear();
  if (ttfStarted_) TTF_Quit();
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
    screen_ = std::make_shared<GpuTarget>(w, h);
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
  auto target = std::make_unique<GpuTarget>(w, h);
  target->owner = texture;
  texture->backendId = NextBackendId();
  GpuTarget* raw = target.get();
  targets_[texture->backendId] = std::move(target);
  return raw;
}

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
  std::vector<Vec3> normals = mesh->normals;
  if (normals.size() != n) {
    // Missing normals: sum the faces around each vertex.
    normals.assign(n, Vec3(0));
    for (size_t i = 0; i + 2 < mesh->indices.size(); i += 3) {
      uint32_t a = mesh->indices[i], b = mesh->indices[i + 1], c = mesh->indices[i + 2];
      Vec3 f = glm::cross(mesh->positions[b] - mesh->positions[a], mesh->positions[c] - mesh->positions[a]);
      normals[a] += f;
      normals[b] += f;
      normals[c] += f;
    }
  }
  auto g = std::make_unique<GpuMesh>();
  g->owner = mesh;
  g->vertexCount = n;
  g->indexCount = indexCount;
  g->dynamic = !mesh->blendShapes.empty();
  glGenVertexArrays(1, &g->vao);
  glBindVertexArray(g->vao);
  glGenBuffers(1, &g->positions);
  glBindBuffer(GL_ARRAY_BUFFER, g->positions);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vec3)), mesh->positions.data(),
               g->dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  glGenBuffers(1, &g->normals);
  glBindBuffer(GL_ARRAY_BUFFER, g->normals);
  glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(n * sizeof(Vec3)), normals.data(), GL_STATIC_DRAW);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  glGenBuffers(1, &g->indices);
  glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, g->indices);
  glBufferData(GL_ELEMENT_ARRAY_BUFFER, static_cast<GLsizeiptr>(indexCount * sizeof(uint32_t)), mesh->indices.data(),
               GL_STATIC_DRAW);
  glBindVertexArray(0);
  mesh->backendId = NextBackendId();
  GpuMesh* raw = g.get();
  meshes_[mesh->backendId] = std::move(g);
  return raw;
}

void GlRenderer::DrawMesh(const MeshRenderer& r, const Mat4& viewProj) {
  GpuMesh* g = MeshFor(r);
  if (!g) return;
  const Mat4& model = r.node().localToWorld();
  const glm::mat3 m3(model);
  if (std::abs(glm::determinant(m3)) < 1e-12f) return;  // scaled to nothing
  const Mesh& mesh = *r.mesh;

  if (g->dynamic) {
    std::vector<float> weights;
    if (const auto* skinned = dynamic_cast<const SkinnedMesh*>(&r)) {
      weights.resize(mesh.blendShapes.size(), 0);
      for (int i = 0; i < skinned->blendShapeCount(); ++i) weights[i] = skinned->GetBlendShapeWeight(i);
    }
    if (std::all_of(weights.begin(), weights.end(), [](float w) { return w == 0; })) weights.clear();
    if (weights != g->uploadedWeights) {
      std::vector<Vec3> pos = mesh.positions;
      for (size_t s = 0; s < weights.size(); ++s) {
        const BlendShape& shape = mesh.blendShapes[s];
        if (weights[s] == 0 || shape.deltas.size() != pos.size()) continue;
        const float k = weights[s] / 100.0f;
        for (size_t v = 0; v < pos.size(); ++v) pos[v] += shape.deltas[v] * k;
      }
      glBindBuffer(GL_ARRAY_BUFFER, g->positions);
      glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(pos.size() * sizeof(Vec3)), pos.data());
      g->uploadedWeights = std::move(weights);
    }
  }

  const Programs& p = *gl_;
  const Mat4 mvp = viewProj * model;
  const glm::mat3 normalMat = glm::transpose(glm::inverse(m3));
  glUniformMatrix4fv(p.meshMvp, 1, GL_FALSE, &mvp[0][0]);
  glUniformMatrix3fv(p.meshNormal, 1, GL_FALSE, &normalMat[0][0]);
  glUniform4f(p.meshColor, r.color.r, r.color.g, r.color.b, r.color.a);
  glBindVertexArray(g->vao);
  glDrawElements(GL_TRIANGLES, g->indexCount, GL_UNSIGNED_INT, nullptr);
}

void GlRenderer::DrawScene(World& world, const Camera& camera, int width, int height) {
  glViewport(0, 0, width, height);
  glClearColor(camera.background.r, camera.background.g, camera.background.b, camera.background.a);
  glClearDepthf(1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);

  const float aspect = static_cast<float>(width) / static_cast<float>(std::max(1, height));
  const float nearClip = std::max(camera.nearClip, 1e-4f);
  const float farClip = std::max(camera.farClip, nearClip * 2);
  const float fov = glm::radians(std::clamp(camera.fieldOfView, 1.0f, 179.0f));
  const Mat4 viewProj = glm::perspectiveLH_NO(fov, aspect, nearClip, farClip) * camera.viewMatrix();
  const Vec3 eye = camera.node().position();
  const Vec3 forward = camera.node().forward();

  struct Item {
    const MeshRenderer* r;
    float depth;
  };
  std::vector<Item> opaque, blended;
  for (MeshRenderer* r : world.FindObjectsOfType<MeshRenderer>()) {
    if (!r->isActiveAndEnabled() || !r->mesh || r->color.a <= 0.001f) continue;
    const float depth = glm::dot(r->node().position() - eye, forward);
    (IsOpaque(r->color) ? opaque : blended).push_back({r, depth});
  }
  // See-through shapes last, the farthest first.
  std::stable_sort(blended.begin(), blended.end(), [](const Item& a, const Item& b) { return a.depth > b.depth; });

  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  glUseProgram(gl_->mesh);
  glUniform3f(gl_->meshToLight, kToLight.x, kToLight.y, kToLight.z);
  glDisable(GL_BLEND);
  for (const Item& it : opaque) world.Guard(nullptr, "render", [&] { DrawMesh(*it.r, viewProj); });
  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Each see-through shape shows its nearest surface only: depth first, then colour.
  for (const Item& it : blended) {
    world.Guard(nullptr, "render", [&] {
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glDepthMask(GL_TRUE);
      DrawMesh(*it.r, viewProj);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthMask(GL_FALSE);
      DrawMesh(*it.r, viewProj);
    });
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_FALSE);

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
  }
  glDepthMask(GL_TRUE);
  glBindVertexArray(0);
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
  FreeScreenFromReads();
  BindScreen();
  if (Camera* main = Camera::Main(world.context())) {
    DrawScene(world, *main, screen_->width, screen_->height);
  } else {
    glClearColor(0, 0, 0, 1);
    glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  }
  DrawUi(world);
  if (frame_ % kSweepEvery == 0) SweepCaches();
}

void GlRenderer::RenderCamera(Camera& camera) {
  World& world = camera.node().world();
  if (!camera.targetTexture) {
    BindScreen();
    DrawScene(world, camera, screen_->width, screen_->height);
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
  glBindFramebuffer(GL_FRAMEBUFFER, t->fbo);
  DrawScene(world, camera, t->width, t->height);
  Image img(t->width, t->height);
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
// GPU finishes this one, and the pixels are read once the fence has passed, when the
// read is a plain copy. (A pixel-buffer read or a GPU copy would make llvmpipe finish
// the frame on the spot, on the main thread.)
class GlScreenRead final : public ScreenRead {
 public:
  GlScreenRead(std::shared_ptr<const void> target, GLuint fbo, int width, int height)
      : target_(std::move(target)), fbo_(fbo), width_(width), height_(height) {
    fence_ = glFenceSync(GL_SYNC_GPU_COMMANDS_COMPLETE, 0);
    glFlush();  // the frame is finished from now on, not at the next wait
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

  Image Take() override {
    if (fence_) {
      while (glClientWaitSync(fence_, GL_SYNC_FLUSH_COMMANDS_BIT, 100'000'000) == GL_TIMEOUT_EXPIRED) {
      }
      glDeleteSync(fence_);
      fence_ = nullptr;
    }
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

 private:
  std::shared_ptr<const void> target_;  // keeps the frame's target from being drawn into or freed
  GLuint fbo_;
  GLsync fence_ = nullptr;
  int width_, height_;
};

}  // namespace

std::unique_ptr<ScreenRead> GlRenderer::ReadScreenLater() {
  EnsureScreenTarget();
  return std::make_unique<GlScreenRead>(screen_, screen_->fbo, screen_->width, screen_->height);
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

void GlRenderer::DrawQuad(Vec2 min, Vec2 max, Color color, uint32_t texture) {
  if (color.a <= 0.001f || !(max.x > min.x) || !(max.y > min.y)) return;
  const float v[16] = {min.x, min.y, 0, 0, max.x, min.y, 1, 0, min.x, max.y, 0, 1, max.x, max.y, 1, 1};
  glBindVertexArray(gl_->quadVao);
  glBindBuffer(GL_ARRAY_BUFFER, gl_->quadVbo);
  glBufferSubData(GL_ARRAY_BUFFER, 0, sizeof v, v);
  glBindTexture(GL_TEXTURE_2D, texture ? texture : gl_->white);
  glUniform4f(gl_->uiColor, color.r, color.g, color.b, color.a);
  glDrawArrays(GL_TRIANGLE_STRIP, 0, 4);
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
    if (!slot->font) {
      if (!fontMissingLogged_) {
        fontMissingLogged_ = true;
        log::Error(std::string("Font ") + SALON_FONT_PATH + " does not open; text is not drawn: " + TTF_GetError());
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
  BeginUi(gl_->ui, gl_->uiProj, gl_->uiTex, screen_->width, screen_->height);
  DrawQuad(min, max, color, 0);
}

void GlRenderer::DrawText(Vec2 pos, std::string_view text, int size, Color color) {
  Font* font = FontFor(size);
  if (!font) return;
  BindScreen();
  BeginUi(gl_->ui, gl_->uiProj, gl_->uiTex, screen_->width, screen_->height);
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
  BeginUi(gl_->ui, gl_->uiProj, gl_->uiTex, screen_->width, screen_->height);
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
  BeginUi(gl_->ui, gl_->uiProj, gl_->uiTex, screen_->width, screen_->height);
  for (Canvas* c : canvases) world.Guard(nullptr, "render UI", [&] { DrawUiNode(c->node()); });
}

void GlRenderer::DrawUiNode(const Node& node) {
  if (!node.activeInHierarchy()) return;
  const auto* rect = node.GetComponent<RectTransform>();
  const Vec3 scale = glm::abs(node.lossyScale());
  for (const auto& c : node.components()) {
    if (!c->enabled()) continue;
    if (const auto* img = dynamic_cast<const UiImage*>(c.get())) {
      if (!rect) continue;
      const uint32_t tex = img->sprite ? TextureFor(img->sprite->image) : 0;
      DrawQuad(rect->min(), rect->max(), img->color, tex);
    } else if (const auto* raw = dynamic_cast<const RawImage*>(c.get())) {
      if (!rect) continue;
      DrawQuad(rect->min(), rect->max(), raw->color, TextureFor(raw->texture));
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
  const uint64_t now = frame_;
  std::erase_if(texts_, [now](const auto& kv) { return now - kv.second->lastUsed > kTextKeep; });
}

}  // namespace eng
