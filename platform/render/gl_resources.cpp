// The GL backend's resources: programs' helpers, meshes, textures and targets, each
// cached per asset.
#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/log/log.h"
#include "platform/render/drawables.h"
#include "platform/render/gl_backend.h"

namespace eng {
namespace gl {

namespace {
// Throws the object's log, deleting it, when its status query says it failed: one check
// for a shader's compile and a program's link, which differ only in the calls they use.
template <class GetStatus, class GetLog, class Delete>
void ThrowUnless(GLuint object, GLenum status, GetStatus getStatus, GetLog getLog, Delete remove, const char* failed) {
  // Starts at 0, so a query that writes nothing counts as a failure.
  GLint ok = 0;
  getStatus(object, status, &ok);
  if (ok) return;
  char info[1024] = {};
  // Read before the object is deleted, since its log goes with it. A log longer than 1023
  // characters is cut.
  getLog(object, sizeof info, nullptr, info);
  remove(object);
  throw std::runtime_error(std::string(failed) + info);
}
}  // namespace

// The caller owns the shader returned; when this throws there is nothing left for it to delete.
GLuint Compile(GLenum type, const char* src) {
  GLuint s = glCreateShader(type);
  glShaderSource(s, 1, &src, nullptr);
  glCompileShader(s);
  ThrowUnless(s, GL_COMPILE_STATUS, glGetShaderiv, glGetShaderInfoLog, glDeleteShader, "GL shader does not compile: ");
  return s;
}

GLuint Link(const char* vs, const char* fs) {
  GLuint v = Compile(GL_VERTEX_SHADER, vs);
  GLuint f = 0;
  try {
    f = Compile(GL_FRAGMENT_SHADER, fs);
  } catch (...) {
    glDeleteShader(v);  // the vertex shader is not left behind by a fragment shader's error
    throw;
  }
  GLuint p = glCreateProgram();
  glAttachShader(p, v);
  glAttachShader(p, f);
  glLinkProgram(p);
  // Deleting an attached shader only marks it: GL frees it together with the program. From here
  // the program is the one object to look after, also when the link check below fails and deletes
  // it.
  glDeleteShader(v);
  glDeleteShader(f);
  ThrowUnless(p, GL_LINK_STATUS, glGetProgramiv, glGetProgramInfoLog, glDeleteProgram, "GL program does not link: ");
  return p;
}

// The mipmaps flag also picks the wrapping: such textures repeat, the others clamp so that
// filtering at a border does not mix in the opposite edge. A null rgba reserves storage with
// undefined contents, as MakeTextureTarget wants. The new texture stays bound.
GLuint MakeTexture(int w, int h, const void* rgba, bool smooth, GLint internalFormat, bool mipmaps) {
  GLuint t = 0;
  glGenTextures(1, &t);
  glBindTexture(GL_TEXTURE_2D, t);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MIN_FILTER,
                  mipmaps  ? GL_LINEAR_MIPMAP_LINEAR
                  : smooth ? GL_LINEAR
                           : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_MAG_FILTER, smooth ? GL_LINEAR : GL_NEAREST);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_S, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glTexParameteri(GL_TEXTURE_2D, GL_TEXTURE_WRAP_T, mipmaps ? GL_REPEAT : GL_CLAMP_TO_EDGE);
  glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
  glTexImage2D(GL_TEXTURE_2D, 0, internalFormat, w, h, 0, GL_RGBA, GL_UNSIGNED_BYTE, rgba);
  if (mipmaps) glGenerateMipmap(GL_TEXTURE_2D);
  return t;
}

bool ValidImage(const Image& img) {
  // The cast comes first so the product is computed in size_t: 20000 x 30000 x 4 is 2,400,000,000,
  // more than a 32-bit int holds. The sign checks run before it, so a negative side is never
  // converted.
  return img.width > 0 && img.height > 0 && img.rgba.size() >= static_cast<size_t>(img.width) * img.height * 4;
}

// Gives at least one line: "" yields one empty line, "a\n" yields "a" and "", and "a\n\nb" keeps
// the empty line in the middle. The views point into text, which must outlive them.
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

// Numbers the four variants: plain 0, masked 1, skinned 2, both 3. The constructor fills the scene
// and depth program arrays by this index, so lookups must use the same one.
int ProgramVariant(bool skinned, bool masked) { return (skinned ? 2 : 0) + (masked ? 1 : 0); }

}  // namespace gl

// ---- targets ----

GlRenderer::GpuTarget::GpuTarget(int w, int h, int samples, bool filtered) : width(w), height(h) {
  if (!MakeTextureTarget(fbo, color, depth)) {
    // A constructor that throws does not get its destructor run, so what was made so far is freed
    // by hand.
    Release();
    throw std::runtime_error("GL framebuffer of " + std::to_string(w) + "x" + std::to_string(h) + " is incomplete");
  }
  // The colour texture was made without pixels and its contents are undefined until this clear to
  // transparent black.
  glClearColor(0, 0, 0, 0);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  // A target gets a multisampled or a raw framebuffer, not both. If the driver refuses either one,
  // fbo is complete already and the target still works.
  if (samples > 1) {
    MakeMultisampled(samples);
  } else if (filtered) {
    MakeRaw();
  }
}

// Without a multisampled framebuffer it returns at once and leaves the bindings alone; otherwise
// fbo ends up bound for drawing and reading.
void GlRenderer::GpuTarget::Resolve() const {
  if (!msFbo) return;
  glBindFramebuffer(GL_READ_FRAMEBUFFER, msFbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, fbo);
  // Equal rectangles, as GL ES demands of a multisampled source. Only colour is copied, so fbo's
  // own depth buffer does not receive the scene's depth.
  glBlitFramebuffer(0, 0, width, height, 0, 0, width, height, GL_COLOR_BUFFER_BIT, GL_LINEAR);
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

// The names are set to 0 afterwards, and GL ignores deleting 0, so releasing twice does no harm.
// The two helpers keep the same rule.
void GlRenderer::GpuTarget::Release() {
  ReleaseMultisampled();
  ReleaseRaw();
  glDeleteFramebuffers(1, &fbo);
  glDeleteTextures(1, &color);
  glDeleteRenderbuffers(1, &depth);
  fbo = color = depth = 0;
}

// Without multisampling (a driver that refuses it) the scene draws into fbo itself.
void GlRenderer::GpuTarget::MakeMultisampled(int samples) {
  glGenFramebuffers(1, &msFbo);
  glBindFramebuffer(GL_FRAMEBUFFER, msFbo);
  glGenRenderbuffers(1, &msColor);
  glBindRenderbuffer(GL_RENDERBUFFER, msColor);
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_RGBA8, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_RENDERBUFFER, msColor);
  glGenRenderbuffers(1, &msDepth);
  glBindRenderbuffer(GL_RENDERBUFFER, msDepth);
  // Colour and depth must have the same sample count, or the framebuffer is incomplete.
  glRenderbufferStorageMultisample(GL_RENDERBUFFER, samples, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, msDepth);
  // A refusal sets msFbo back to 0, which is what Resolve tests.
  if (glCheckFramebufferStatus(GL_FRAMEBUFFER) != GL_FRAMEBUFFER_COMPLETE) ReleaseMultisampled();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

// A colour texture and a depth buffer of the target's size, bound as the framebuffer.
bool GlRenderer::GpuTarget::MakeTextureTarget(GLuint& frame, GLuint& colorTexture, GLuint& depthBuffer) const {
  glGenFramebuffers(1, &frame);
  glBindFramebuffer(GL_FRAMEBUFFER, frame);
  colorTexture = gl::MakeTexture(width, height, nullptr, true);
  glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0, GL_TEXTURE_2D, colorTexture, 0);
  glGenRenderbuffers(1, &depthBuffer);
  glBindRenderbuffer(GL_RENDERBUFFER, depthBuffer);
  glRenderbufferStorage(GL_RENDERBUFFER, GL_DEPTH_COMPONENT24, width, height);
  glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_ATTACHMENT, GL_RENDERBUFFER, depthBuffer);
  // On failure the names made so far stay in the caller's variables, and the caller must release
  // them: the constructor through Release, MakeRaw through ReleaseRaw.
  return glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
}

// The edge filter needs a second picture, because a pass cannot sample the texture it is drawing
// into. If this framebuffer is refused its names return to 0, and fbo is bound again either way.
void GlRenderer::GpuTarget::MakeRaw() {
  if (!MakeTextureTarget(rawFbo, rawColor, rawDepth)) ReleaseRaw();
  glBindFramebuffer(GL_FRAMEBUFFER, fbo);
}

void GlRenderer::GpuTarget::ReleaseRaw() {
  glDeleteFramebuffers(1, &rawFbo);
  glDeleteTextures(1, &rawColor);
  glDeleteRenderbuffers(1, &rawDepth);
  rawFbo = rawColor = rawDepth = 0;
}

void GlRenderer::GpuTarget::ReleaseMultisampled() {
  glDeleteFramebuffers(1, &msFbo);
  glDeleteRenderbuffers(1, &msColor);
  glDeleteRenderbuffers(1, &msDepth);
  msFbo = msColor = msDepth = 0;
}

void GlRenderer::EnsureScreenTarget() {
  const Screen drawable = drawableSize();
  const int w = std::max(1, drawable.width), h = std::max(1, drawable.height);
  if (!screen_ || screen_->width != w || screen_->height != h) {
    // Dropped before the new one is made, so the buffers of both sizes are not held together
    // unless a read still keeps the old target.
    screen_.reset();
    screen_ = std::make_shared<GpuTarget>(w, h, gl_->samples, gl_->filterEdges);
  }
}

// A screen target that a read still holds is left to it; the frame goes to the spare.
void GlRenderer::FreeScreenFromReads() {
  // A count of 1 means screen_ is the only holder and no read is using the target.
  if (!screen_ || screen_.use_count() == 1) return;
  if (spareScreen_ && spareScreen_.use_count() == 1) {
    // The spare's read is over, so the two trade places. A spare of an outdated size is replaced
    // by EnsureScreenTarget in the BindScreen that follows.
    std::swap(screen_, spareScreen_);
    return;
  }
  // Say A is being read: it becomes the spare and B is made. If B is then read while A is still
  // held, B becomes the spare, C is made, and A lives on only through its reader. screen_ is null
  // from here until EnsureScreenTarget runs.
  spareScreen_ = std::move(screen_);  // a new one is made below
}

// One target is kept and reused while the size stays the same. The reference holds only until a
// call with another size or a change of antialiasing.
GlRenderer::GpuTarget& GlRenderer::SceneTarget(int width, int height) {
  if (!sceneTarget_ || sceneTarget_->width != width || sceneTarget_->height != height) {
    sceneTarget_.reset();
    sceneTarget_ = std::make_unique<GpuTarget>(width, height, gl_->samples, gl_->filterEdges);
  }
  return *sceneTarget_;
}

// The smaller ratio, so text fits both ways: a 540x960 drawable for a 1080x1920 screen gives 0.5.
// An empty screen gives 1 and avoids dividing by zero.
float GlRenderer::PixelsPerUnit() const {
  const Screen d = drawableSize(), u = screen();
  if (u.width <= 0 || u.height <= 0) return 1;
  return std::min(static_cast<float>(d.width) / static_cast<float>(u.width),
                  static_cast<float>(d.height) / static_cast<float>(u.height));
}

int GlRenderer::PixelSize(int size) const {
  return std::max(1, static_cast<int>(std::lround(static_cast<float>(size) * PixelsPerUnit())));
}

bool GlRenderer::ScreenIsDrawable() const {
  return screen_ && screen_->width == std::max(1, screen().width) && screen_->height == std::max(1, screen().height);
}

// Since reuse arrives by value, a target that no read holds counts two references: the caller's
// own and this parameter. The caller must therefore pass a copy and keep its own; a moved-in
// pointer counts one and is not reused. A new target needs no samples or filter, as it only
// receives a finished picture.
std::shared_ptr<GlRenderer::GpuTarget> GlRenderer::ScreenSizedCopy(const GpuTarget& from,
                                                                   std::shared_ptr<GpuTarget> reuse) const {
  const int w = std::max(1, screen().width), h = std::max(1, screen().height);
  // A target that a read still holds stays with it.
  std::shared_ptr<GpuTarget> copy = reuse && reuse.use_count() == 2 && reuse->width == w && reuse->height == h
                                        ? std::move(reuse)
                                        : std::make_shared<GpuTarget>(w, h, 1, false);
  glBindFramebuffer(GL_READ_FRAMEBUFFER, from.fbo);
  glBindFramebuffer(GL_DRAW_FRAMEBUFFER, copy->fbo);
  // Equal sizes copy pixel for pixel; only a real change of size is filtered.
  const bool same = from.width == w && from.height == h;
  glBlitFramebuffer(0, 0, from.width, from.height, 0, 0, w, h, GL_COLOR_BUFFER_BIT, same ? GL_NEAREST : GL_LINEAR);
  // The copy is left bound, so the screen has to be bound again before more is drawn on it.
  glBindFramebuffer(GL_FRAMEBUFFER, copy->fbo);
  return copy;
}

// May replace the target when the drawable's size has changed, so a reference to the old one must
// not be kept across this call.
void GlRenderer::BindScreen() {
  EnsureScreenTarget();
  glBindFramebuffer(GL_FRAMEBUFFER, screen_->fbo);
  glViewport(0, 0, screen_->width, screen_->height);
}

// The cache owns the target returned; a null texture gives null. Making one can throw, which
// RenderCamera catches. The old entry is gone by then, so the next call tries again.
GlRenderer::GpuTarget* GlRenderer::TargetFor(const std::shared_ptr<RenderTexture>& texture) {
  if (!texture) return nullptr;
  const int w = std::max(1, texture->width), h = std::max(1, texture->height);
  if (GpuTarget* t = targets_.Find(texture); t && t->width == w && t->height == h) return t;
  targets_.Erase(texture.get());  // resized: its buffers go before the new ones are made
  return targets_.Put(texture, std::make_unique<GpuTarget>(w, h, gl_->samples, gl_->filterEdges));
}

// ---- meshes ----

namespace {

// Leaves the new buffer bound, which the callers rely on: glVertexAttribPointer records whichever
// array buffer is bound when it is called.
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
  // Three uvs for four vertices count as none. The attribute array then stays disabled and the
  // shader reads one constant value for every vertex.
  if (values.size() != vertices) return 0;
  GLuint b = Buffer(GL_ARRAY_BUFFER, values.data(), values.size() * sizeof(T), GL_STATIC_DRAW);
  glEnableVertexAttribArray(location);
  glVertexAttribPointer(location, components, GL_FLOAT, GL_FALSE, sizeof(T), nullptr);
  return b;
}

// The cross product is as long as twice the triangle's area, so large triangles weigh more at a
// shared vertex. For (0,0,0), (1,0,0), (0,1,0) each corner gets (0,0,1). The sums are not
// normalised, and a vertex in no triangle keeps zero. An incomplete last triangle is ignored.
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

// Only meshes the frame builder found drawable come here (indices within the vertices).
GlRenderer::GpuMesh* GlRenderer::MeshFor(const MeshRenderer& r) {
  const MeshPtr& mesh = r.mesh;
  const size_t n = mesh->positions.size();
  // Rounded down to whole triangles: 8 indices become 6.
  const auto indexCount = static_cast<GLsizei>(mesh->indices.size() / 3 * 3);
  if (GpuMesh* g = meshes_.Find(mesh); g && g->vertexCount == n && g->indexCount == indexCount) return g;
  meshes_.Erase(mesh.get());
  auto g = std::make_unique<GpuMesh>();
  g->vertexCount = n;
  g->indexCount = indexCount;
  // Only a mesh with blend shapes has its positions written again, by UpdateBlendShapes; its
  // normals stay those of the rest shape.
  g->dynamic = !mesh->blendShapes.empty();
  glGenVertexArrays(1, &g->vao);
  glBindVertexArray(g->vao);
  g->positions =
      Buffer(GL_ARRAY_BUFFER, mesh->positions.data(), n * sizeof(Vec3), g->dynamic ? GL_DYNAMIC_DRAW : GL_STATIC_DRAW);
  glEnableVertexAttribArray(0);
  glVertexAttribPointer(0, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  const std::vector<Vec3> normals = mesh->normals.size() == n ? mesh->normals : FaceNormals(*mesh);
  g->normals = Buffer(GL_ARRAY_BUFFER, normals.data(), n * sizeof(Vec3), GL_STATIC_DRAW);
  glEnableVertexAttribArray(1);
  glVertexAttribPointer(1, 3, GL_FLOAT, GL_FALSE, sizeof(Vec3), nullptr);
  g->uvs = OptionalAttribute(2, mesh->uvs, n, 2);
  g->colors = OptionalAttribute(3, mesh->colors, n, 4);
  g->skin = gl_skinning::Upload(*mesh);
  // The index buffer binding belongs to the vertex array, so it is made while vao is bound, and
  // vao is unbound afterwards so that later buffer calls cannot change it.
  g->indices = Buffer(GL_ELEMENT_ARRAY_BUFFER, mesh->indices.data(), static_cast<size_t>(indexCount) * sizeof(uint32_t),
                      GL_STATIC_DRAW);
  glBindVertexArray(0);
  return meshes_.Put(mesh, std::move(g));
}

// ShapeFor has to accept the renderer first, because MeshFor dereferences the mesh and trusts its
// indices unchecked.
uint32_t GlRenderer::MeshBuffersOf(const MeshRenderer& r) {
  if (!builder_.ShapeFor(r)) return 0;
  return MeshFor(r)->vao;
}

// Blend shapes are summed on the CPU when a weight changes, so the position buffer holds
// the shape every pass (shadow, depth, colour) draws.
void GlRenderer::UpdateBlendShapes(GpuMesh& g, const MeshRenderer& r) {
  if (!g.dynamic) return;
  const Mesh& mesh = *r.mesh;
  std::vector<float> weights;
  // A renderer that is not a SkinnedMesh has no weights, so the list stays empty and the rest
  // shape is used.
  if (const auto* skinned = dynamic_cast<const SkinnedMesh*>(&r)) {
    weights.resize(mesh.blendShapes.size(), 0);
    for (int i = 0; i < skinned->blendShapeCount(); ++i) weights[i] = skinned->GetBlendShapeWeight(i);
  }
  // All zeros and no weights mean the same shape, so both become the empty list. Going back to
  // zero still differs from the last upload and restores the rest positions.
  if (std::all_of(weights.begin(), weights.end(), [](float w) { return w == 0; })) weights.clear();
  if (weights == g.uploadedWeights) return;
  // Starts from the mesh's own positions rather than the last result, so repeated changes do not
  // add up.
  std::vector<Vec3> pos = mesh.positions;
  for (size_t s = 0; s < weights.size(); ++s) {
    const BlendShape& shape = mesh.blendShapes[s];
    if (weights[s] == 0 || shape.deltas.size() != pos.size()) continue;
    // Weights are percentages: at 50 a delta of (0, 2, 0) moves the vertex by 1. Nothing is
    // clamped here, so 150 goes past the full shape.
    const float k = weights[s] / 100.0f;
    for (size_t v = 0; v < pos.size(); ++v) pos[v] += shape.deltas[v] * k;
  }
  glBindBuffer(GL_ARRAY_BUFFER, g.positions);
  glBufferSubData(GL_ARRAY_BUFFER, 0, static_cast<GLsizeiptr>(pos.size() * sizeof(Vec3)), pos.data());
  g.uploadedWeights = std::move(weights);
}

// ---- textures ----

uint32_t GlRenderer::TextureOf(TextureCache& cache, const std::shared_ptr<const Image>& image, int format,
                               bool mipmaps) {
  // Checked before the cache is asked: MakeTexture reads width x height x 4 bytes, so a picture
  // with too few must not reach it.
  if (!image || !gl::ValidImage(*image) || image->width > gl_->maxTexture || image->height > gl_->maxTexture) return 0;
  if (GpuTexture* t = cache.Find(image); t && t->width == image->width && t->height == image->height) return t->tex;
  auto t = std::make_unique<GpuTexture>();
  t->width = image->width;
  t->height = image->height;
  t->tex = gl::MakeTexture(image->width, image->height, image->rgba.data(), true, format, mipmaps);
  return cache.Put(image, std::move(t))->tex;
}

// A material's picture: colour in sRGB, data (occlusion) linear; white where there is none.
uint32_t GlRenderer::MaterialTexture(const std::shared_ptr<const Image>& image, bool srgb) {
  // With the sRGB format the GPU converts colour to linear when sampling: a byte of 128 reads as
  // about 0.216, but as 0.502 in the linear format. Alpha is linear in both.
  const uint32_t tex = TextureOf(materialTextures_, image, srgb ? GL_SRGB8_ALPHA8 : GL_RGBA8, true);
  return tex ? tex : gl_->white;
}

void GlRenderer::SweepCaches() {
  meshes_.Sweep();
  targets_.Sweep();
  uiTextures_.Sweep();
  materialTextures_.Sweep();
  builder_.Sweep();
  const uint64_t now = frame_;
  // An entry goes when it has been unused for more than kTextKeep frames. RenderFrame sweeps only
  // every kSweepEvery frames, so an entry can outlast that limit until the next sweep.
  std::erase_if(texts_, [now](const auto& kv) { return now - kv.second->lastUsed > gl::kTextKeep; });
}

}  // namespace eng
