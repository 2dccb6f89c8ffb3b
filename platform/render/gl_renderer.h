// The GL ES 3 backend: executes the frame that FrameBuilder (frame.h) lists. The main
// camera's scene in the one style of lighting.h (a key light with a shadow map sampled
// soft, sky and ground ambient, metallic-roughness materials with their textures and
// vertex colours, lit in linear light, tone mapped and written as sRGB), its edges
// smoothed (see Antialiasing); particles as soft round points. Then the UI's quads
// (rounded corners, drop shadows, pictures) and SDL_ttf text, on the resolved picture,
// into its own screen framebuffer of the engine's screen size. Render hooks draw on top
// through DrawRect / DrawText / DrawImage. FinishFrame blits the frame to the window's
// framebuffer, letterboxed.
// Files by job: gl_resources.cpp (meshes, textures, targets), gl_scene.cpp (the shadow,
// scene and edge passes), gl_read.cpp (reading the screen back), gl_ui.cpp (UI and text).
//
// Needs a current GL ES 3 context (made by the runner) for its whole life. GPU objects
// are cached per asset (asset_cache.h): meshes and UI images are uploaded once per
// object: to change one, replace it (a new shared_ptr) rather than editing its vertices
// or pixels in place (a changed vertex or index count, or picture size, is uploaded again).
// A mesh renderer's colour is sRGB (as authored, like a picture); a material's is linear.
// Without a material a surface is plain: matte, no highlight.
// Does NOT: draw world-space canvases, shadows from see-through shapes, or wrap text.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/asset_cache.h"
#include "platform/render/frame.h"
#include "platform/render/renderer.h"

namespace eng {

class Node;
struct GlSceneProgram;
class MeshRenderer;
struct Mesh;

// A context in the renderer's share group, current on a thread of its own (the video
// module makes one on a hidden window). Run does work there and returns when it is done;
// false when the context is gone. Any thread may call it, one call at a time per caller.
class GlReadContext {
 public:
  virtual ~GlReadContext() = default;
  virtual bool Run(const std::function<void()>& work) = 0;
};

class GlRenderer final : public Renderer {
 public:
  // Throws std::runtime_error when the context cannot run the shaders.
  GlRenderer();
  ~GlRenderer() override;

  void RenderFrame(World& world) override;
  void RenderCamera(Camera& camera) override;
  Image ReadPixels(int x, int y, int width, int height) override;
  Image ReadScreen() override;
  // The frame's target, fenced; the next frames draw into a spare until it is taken.
  // With a read context the pixels are taken on the capture's worker through it, so the
  // main context never waits: Mesa's llvmpipe finishes the frame being drawn before its
  // first read, about a whole frame's time at 1080 x 1920.
  std::unique_ptr<ScreenRead> ReadScreenLater() override;
  void SetReadContext(std::shared_ptr<GlReadContext> context) { readContext_ = std::move(context); }
  // A copy of the screen target (a blit), read like the screen.
  void KeepGameView() override;
  std::unique_ptr<ScreenRead> ReadGameViewLater() override;
  void FinishFrame(int windowWidth, int windowHeight) override;
  // Offscreen nothing swaps, so nothing else makes the driver do the queued work: Mesa's
  // llvmpipe would hold every frame's commands and buffers (about 1 MB a frame). One
  // frame may be in flight while the next is drawn.
  void EndFrame() override;

  void DrawRect(Vec2 min, Vec2 max, Color color) override;
  void DrawText(Vec2 pos, std::string_view text, int size, Color color) override;
  void DrawImage(Vec2 min, Vec2 max, const Image& image) override;
  [[nodiscard]] Vec2 MeasureText(std::string_view text, int size) override;
  [[nodiscard]] Image RenderGlyphs(std::string_view text, const char* fontPath, int width) override;

  // Where the frame sits in a window of this size (letterboxed): x, y, width, height
  // in window pixels, y from the bottom.
  struct Viewport {
    int x = 0, y = 0, width = 0, height = 0;
  };
  [[nodiscard]] static Viewport Letterbox(int windowWidth, int windowHeight, int frameWidth, int frameHeight);

  // Samples per pixel of the scene (1 when the driver has no multisampling).
  [[nodiscard]] int samples() const;
  // How the scene's edges are smoothed: Multisample (4 samples a pixel, resolved; the
  // choice on a GPU), EdgeFilter (one sample, then a pass that blends across the edges it
  // finds in the picture; the choice on a CPU rasterizer such as llvmpipe or
  // SwiftShader, and where the driver has no multisampling), or None. The UI is drawn
  // after it, unfiltered.
  enum class Antialiasing { None, Multisample, EdgeFilter };
  [[nodiscard]] Antialiasing antialiasing() const;
  // Changes it (tests, benchmarks); the screen and render targets are made again.
  void SetAntialiasing(Antialiasing mode);

  // Cached GPU objects, for tests that check the caches stay bounded.
  [[nodiscard]] size_t cachedMeshes() const { return meshes_.size(); }
  [[nodiscard]] size_t cachedTexts() const { return texts_.size(); }
  [[nodiscard]] uint64_t framesEnded() const { return framesEnded_; }
  // The GL buffers of the renderer's mesh (uploaded now if need be), by their vertex
  // array name; 0 when it cannot be drawn. For tests of the cache's reuse.
  [[nodiscard]] uint32_t MeshBuffersOf(const MeshRenderer& renderer);

  // The lists the last RenderFrame drew (scene and UI).
  [[nodiscard]] const SceneList& lastScene() const { return scene_; }
  [[nodiscard]] const std::vector<UiDraw>& lastUi() const { return ui_; }

 private:
  struct GpuMesh;
  struct GpuTarget;
  struct GpuTexture;
  struct TextEntry;
  struct Font;
  class Metrics;
  using TextureCache = AssetCache<Image, GpuTexture>;

  // gl_resources.cpp
  void EnsureScreenTarget();
  void FreeScreenFromReads();
  void BindScreen();
  // The scene's own target when it is drawn at another size than the drawable's.
  GpuTarget& SceneTarget(int width, int height);
  // The drawable is the screen's size: reads take its pixels as they are.
  [[nodiscard]] bool ScreenIsDrawable() const;
  // A target of the screen's size holding from's picture (scaled when sizes differ):
  // reuse when no read holds it (the caller's reference aside), else a new one.
  [[nodiscard]] std::shared_ptr<GpuTarget> ScreenSizedCopy(const GpuTarget& from,
                                                           std::shared_ptr<GpuTarget> reuse = nullptr) const;
  // Text is rasterised at its size on the drawable: screen units times this.
  [[nodiscard]] float PixelsPerUnit() const;
  [[nodiscard]] int PixelSize(int size) const;
  GpuTarget* TargetFor(const std::shared_ptr<RenderTexture>& texture);
  GpuMesh* MeshFor(const MeshRenderer& renderer);
  void UpdateBlendShapes(GpuMesh& mesh, const MeshRenderer& renderer);
  // The picture's texture in the cache (made, or made again when its size changed), of
  // this internal format; 0 when it cannot be one (empty, larger than the driver takes).
  uint32_t TextureOf(TextureCache& cache, const std::shared_ptr<const Image>& image, int format, bool mipmaps);
  uint32_t MaterialTexture(const std::shared_ptr<const Image>& image, bool srgb);
  void SweepCaches();

  // gl_scene.cpp
  void DrawScene(World& world, GpuTarget& target);
  void SetJoints(int location, const DrawItem& item);
  void DrawShadows();
  void UseDepth(const Mat4& viewProj);
  void DrawDepth(const DrawItem& item, const GpuMesh& mesh, float alphaCutoff);
  void UseScene(const Mat4& viewProj, const Mat4& shadowMatrix, float shadowTexelWorld, Vec3 eye);
  void BindSurface(const GlSceneProgram& program, const MeshRenderer& r, float alphaCutoff);
  void DrawLit(const DrawItem& item, const GpuMesh& mesh);
  void FilterEdges(const GpuTarget& target);
  static bool IsSoftware();
  void DrawParticles(const SceneList& scene);
  void Draw(const GpuMesh& mesh);
  void RenderCameraInto(Camera& camera, GpuTarget& target);

  // gl_ui.cpp
  void BeginUi();
  void DrawUi(const std::vector<UiDraw>& ui);
  void DrawQuad(Vec2 min, Vec2 max, Color color, uint32_t texture, float radius = 0, float softness = 0);
  const TextEntry* TextFor(std::string_view line, int size);
  Font* FontFor(int size);

  struct Programs;
  std::unique_ptr<Programs> gl_;
  FrameBuilder builder_;
  SceneList scene_;
  std::vector<UiDraw> ui_;
  std::vector<GpuMesh*> sceneMeshes_;  // per scene_.items, this pass's uploads
  std::vector<float> pointScratch_;    // a particle system's points, position and colour each
  AssetCache<Mesh, GpuMesh> meshes_;
  AssetCache<RenderTexture, GpuTarget> targets_;
  TextureCache uiTextures_;
  TextureCache materialTextures_;  // with mipmaps
  std::unordered_map<std::string, std::unique_ptr<TextEntry>> texts_;
  std::unordered_map<int, std::unique_ptr<Font>> fonts_;
  std::unordered_map<std::string, Image> glyphPictures_;  // by font, width and text
  std::shared_ptr<GpuTarget> screen_;
  std::shared_ptr<GpuTarget> spareScreen_;      // the other target while a screen read holds one
  std::unique_ptr<GpuTarget> sceneTarget_;      // the scene at the render scale, upscaled into screen_
  std::shared_ptr<GpuTarget> gameView_;         // the frame without its overlays, when kept
  uint64_t gameViewFrame_ = 0;                  // the frame it was kept in
  std::shared_ptr<GlReadContext> readContext_;  // null: reads are taken on the main thread
  uint64_t frame_ = 0;
  void* inFlight_ = nullptr;  // GLsync of the last ended frame
  uint64_t framesEnded_ = 0;
  bool ttfStarted_ = false;
  bool fontMissingLogged_ = false;
};

}  // namespace eng
