// The GL backend's scene passes over a SceneList: the light's shadow map, the lit
// opaque and see-through shapes, particles, and the edge filter or the resolve.
#include <algorithm>
#include <cmath>

#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/gl_backend.h"
#include "platform/render/lighting.h"

#ifdef __EMSCRIPTEN__
#include <emscripten.h>

// WebGL names its renderer generically; Chromium gives the real one (SwiftShader when
// the CPU draws) through WEBGL_debug_renderer_info.
// The EM_JS bodies below are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(int, WebGlDrawsOnTheCpu, (), {
  try {
    var info = GLctx.getExtension('WEBGL_debug_renderer_info');
    var name = info ? String(GLctx.getParameter(info.UNMASKED_RENDERER_WEBGL) || '') : '';
    return /llvmpipe|softpipe|SwiftShader|swrast/.test(name) ? 1 : 0;
  } catch (e) {
    return 0;
  }
});
// clang-format on
#endif

namespace eng {
namespace {

// Maps clip space (-1..1) to shadow-map texture space (0..1).
const Mat4 kClipToTexture = glm::translate(Mat4(1), Vec3(0.5f)) * glm::scale(Mat4(1), Vec3(0.5f));

// The vertex attributes a mesh may lack take these values instead.
void DefaultAttributes() {
  glVertexAttrib2f(2, 0, 0);        // texture coordinates
  glVertexAttrib4f(3, 1, 1, 1, 1);  // vertex colour
}

}  // namespace

// A rasterizer on the CPU shades every sample of a multisampled pixel: 4x MSAA costs it
// about 2.3 times the frame, where the edge filter costs a share of one.
bool GlRenderer::IsSoftware() {
#ifdef __EMSCRIPTEN__
  if (WebGlDrawsOnTheCpu()) return true;
#endif
  const auto* name = reinterpret_cast<const char*>(glGetString(GL_RENDERER));
  const std::string_view renderer = name ? name : "";
  for (std::string_view cpu : {"llvmpipe", "softpipe", "SwiftShader", "swrast"})
    if (renderer.find(cpu) != std::string_view::npos) return true;
  return false;
}

void GlRenderer::Draw(const GpuMesh& g) {
  glBindVertexArray(g.vao);
  glDrawElements(GL_TRIANGLES, g.indexCount, GL_UNSIGNED_INT, nullptr);
  ++stats_.drawCalls;
  stats_.triangles += g.indexCount / 3;
}

void GlRenderer::SetJoints(GLint location, const DrawItem& it) {
  if (it.joints < 0 || location < 0) return;
  glUniformMatrix4fv(location, it.jointCount, GL_FALSE, &scene_.joints[static_cast<size_t>(it.joints)][0][0]);
}

void GlRenderer::UseDepth(const Mat4& viewProj) {
  for (const GlDepthProgram& dp : gl_->depth) {
    glUseProgram(dp.id);
    glUniformMatrix4fv(dp.viewProj, 1, GL_FALSE, &viewProj[0][0]);
    glUniform1i(dp.baseTex, 0);
  }
}

void GlRenderer::DrawDepth(const DrawItem& it, const GpuMesh& mesh, float alphaCutoff) {
  const GlDepthProgram& dp = gl_->depth[gl::ProgramVariant(it.joints >= 0, alphaCutoff >= 0)];
  glUseProgram(dp.id);
  SetJoints(dp.joints, it);
  const Material* m = it.renderer->material.get();
  glUniform1f(dp.alpha, it.renderer->color.a * (m ? m->baseColor.a : 1.0f));
  glUniform1f(dp.alphaCutoff, alphaCutoff);
  glBindTexture(GL_TEXTURE_2D, m && alphaCutoff >= 0 ? MaterialTexture(m->baseColorTexture, true) : gl_->white);
  glUniformMatrix4fv(dp.model, 1, GL_FALSE, &it.model[0][0]);
  Draw(mesh);
}

void GlRenderer::DrawShadows() {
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
  UseDepth(scene_.shadow.viewProj);
  for (uint32_t i : scene_.casters)
    if (const GpuMesh* g = sceneMeshes_[i]) DrawDepth(scene_.items[i], *g, scene_.items[i].alphaCutoff);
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

void GlRenderer::DrawLit(const DrawItem& it, const GpuMesh& mesh) {
  const GlSceneProgram& sc = gl_->scene[gl::ProgramVariant(it.joints >= 0, it.alphaCutoff >= 0)];
  glUseProgram(sc.id);
  SetJoints(sc.joints, it);
  BindSurface(sc, *it.renderer, it.alphaCutoff);
  const glm::mat3 normalMat = glm::transpose(glm::inverse(glm::mat3(it.model)));
  glUniformMatrix4fv(sc.model, 1, GL_FALSE, &it.model[0][0]);
  glUniformMatrix3fv(sc.normal, 1, GL_FALSE, &normalMat[0][0]);
  Draw(mesh);
}

// The pass's uniforms, on every variant of the scene program.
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

// Draws scene_ (built for this target's size) into the target.
void GlRenderer::DrawScene(World& world, GpuTarget& target) {
  const SceneList& scene = scene_;
  // Every drawn mesh uploaded and its blend shapes summed before the first pass.
  sceneMeshes_.assign(scene.items.size(), nullptr);
  auto prepare = [&](uint32_t i) {
    if (sceneMeshes_[i]) return;
    world.Guard(nullptr, "render", [&] {
      GpuMesh* g = MeshFor(*scene.items[i].renderer);
      UpdateBlendShapes(*g, *scene.items[i].renderer);
      sceneMeshes_[i] = g;
    });
  };
  for (const auto* list : {&scene.casters, &scene.opaque, &scene.blended})
    for (uint32_t i : *list) prepare(i);
  DrawShadows();

  glBindFramebuffer(GL_FRAMEBUFFER, target.sceneFbo());
  glViewport(0, 0, target.width, target.height);
  glClearColor(scene.background.r, scene.background.g, scene.background.b, scene.background.a);
  glClearDepthf(1);
  glDepthMask(GL_TRUE);
  glClear(GL_COLOR_BUFFER_BIT | GL_DEPTH_BUFFER_BIT);
  glDisable(GL_CULL_FACE);
  glEnable(GL_DEPTH_TEST);
  glDepthFunc(GL_LEQUAL);
  DefaultAttributes();

  UseScene(scene.viewProj, kClipToTexture * scene.shadow.viewProj, scene.shadow.texelWorld, scene.eye);
  glDisable(GL_BLEND);
  for (uint32_t i : scene.opaque)
    if (const GpuMesh* g = sceneMeshes_[i]) world.Guard(nullptr, "render", [&] { DrawLit(scene.items[i], *g); });

  glEnable(GL_BLEND);
  glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE_MINUS_SRC_ALPHA);
  // Each see-through shape shows its nearest surface only: depth first, then colour.
  if (!scene.blended.empty()) UseDepth(scene.viewProj);
  for (uint32_t i : scene.blended) {
    const GpuMesh* g = sceneMeshes_[i];
    if (!g) continue;
    world.Guard(nullptr, "render", [&] {
      glColorMask(GL_FALSE, GL_FALSE, GL_FALSE, GL_FALSE);
      glDepthMask(GL_TRUE);
      DrawDepth(scene.items[i], *g, -1);
      glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
      glDepthMask(GL_FALSE);
      DrawLit(scene.items[i], *g);
    });
  }
  glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE);
  glDepthMask(GL_FALSE);
  DrawParticles(scene);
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
  glActiveTexture(GL_TEXTURE0);
  glBindTexture(GL_TEXTURE_2D, target.rawColor);
  glBindVertexArray(gl_->quadVao);
  glDrawArrays(GL_TRIANGLES, 0, 3);
  glBindVertexArray(0);
  glEnable(GL_DEPTH_TEST);
}

void GlRenderer::DrawParticles(const SceneList& scene) {
  if (scene.particles.empty()) return;
  const float perUnit = static_cast<float>(scene.height) / (2 * std::tan(scene.fov * 0.5f));
  glUseProgram(gl_->point);
  glUniformMatrix4fv(gl_->pointViewProj, 1, GL_FALSE, &scene.viewProj[0][0]);
  glUniform1f(gl_->pointMaxSize, gl_->maxPointSize);
  glUniform1i(gl_->pointSprite, 0);
  glActiveTexture(GL_TEXTURE0);
  glBindVertexArray(gl_->pointVao);
  glBindBuffer(GL_ARRAY_BUFFER, gl_->pointVbo);
  for (const ParticleDraw& p : scene.particles) {
    glUniform1f(gl_->pointScale, p.size * perUnit);
    const uint32_t sprite = p.sprite ? TextureOf(uiTextures_, p.sprite, GL_RGBA8, false) : 0;
    glUniform1i(gl_->pointUseSprite, sprite ? 1 : 0);  // a sprite that cannot be drawn: round dots
    glBindTexture(GL_TEXTURE_2D, sprite ? sprite : gl_->white);
    pointScratch_.clear();
    for (size_t i = 0; i < p.points.size(); ++i) {
      const Vec3& at = p.points[i];
      const Color& c = p.colors[i];
      pointScratch_.insert(pointScratch_.end(), {at.x, at.y, at.z, c.r, c.g, c.b, c.a});
    }
    glBufferData(GL_ARRAY_BUFFER, static_cast<GLsizeiptr>(pointScratch_.size() * sizeof(float)), pointScratch_.data(),
                 GL_STREAM_DRAW);
    glDrawArrays(GL_POINTS, 0, static_cast<GLsizei>(p.points.size()));
    ++stats_.drawCalls;
  }
  glBindVertexArray(0);
}

// The camera's view, built and drawn into the target.
void GlRenderer::RenderCameraInto(Camera& camera, GpuTarget& target) {
  builder_.BuildScene(camera, target.width, target.height, scene_);
  DrawScene(camera.node().world(), target);
}

}  // namespace eng
