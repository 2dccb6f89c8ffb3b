// The GL ES 3 backend: draws the main camera's scene (meshes with blend shapes, simple
// directional light, alpha blending for see-through colours, particles as round
// points), then every canvas's UI (images, raw images, SDL_ttf text) in scene order,
// into its own screen framebuffer of the engine's screen size. Render hooks
// draw on top through DrawRect / DrawText / DrawImage. FinishFrame blits the frame to
// the window's framebuffer, letterboxed.
//
// Needs a current GL ES 3 context (made by the runner) for its whole life. Mesh and
// target uploads are cached by their backendId; ids are unique per process, so an id
// left by an earlier renderer (another context) is never mistaken for a live one.
// Meshes and UI images are uploaded once per object: to change one, replace it (a new
// shared_ptr) rather than editing its vertices or pixels in place.
// Does NOT: draw world-space canvases, shadows, textures on meshes, or wrap text.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/render/renderer.h"

namespace eng {

class Node;
class MeshRenderer;
struct Mesh;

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
  std::unique_ptr<ScreenRead> ReadScreenLater() override;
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

  // Cached GPU objects, for tests that check the caches stay bounded.
  [[nodiscard]] size_t cachedMeshes() const { return meshes_.size(); }
  [[nodiscard]] size_t cachedTexts() const { return texts_.size(); }
  [[nodiscard]] uint64_t framesEnded() const { return framesEnded_; }

 private:
  struct GpuMesh;
  struct GpuTarget;
  struct GpuTexture;
  struct TextEntry;
  struct Font;

  void EnsureScreenTarget();
  void FreeScreenFromReads();
  void BindScreen();
  GpuTarget* TargetFor(const std::shared_ptr<RenderTexture>& texture);
  void DrawScene(World& world, const Camera& camera, int width, int height);
  GpuMesh* MeshFor(const MeshRenderer& renderer);
  void DrawMesh(const MeshRenderer& r, const Mat4& viewProj);
  void DrawUi(World& world);
  void DrawUiNode(const Node& node);
  void DrawQuad(Vec2 min, Vec2 max, Color color, uint32_t texture);
  uint32_t TextureFor(const std::shared_ptr<Image>& image);
  const TextEntry* TextFor(std::string_view line, int size);
  Font* FontFor(int size);
  void SweepCaches();

  struct Programs;
  std::unique_ptr<Programs> gl_;
  std::unordered_map<uint32_t, std::unique_ptr<GpuMesh>> meshes_;
  std::unordered_map<uint32_t, std::unique_ptr<GpuTarget>> targets_;
  std::unordered_map<const Image*, std::unique_ptr<GpuTexture>> textures_;
  std::unordered_map<std::string, std::unique_ptr<TextEntry>> texts_;
  std::unordered_map<int, std::unique_ptr<Font>> fonts_;
  std::unordered_map<std::string, Image> glyphPictures_;  // by font, width and text
  std::shared_ptr<GpuTarget> screen_;
  std::shared_ptr<GpuTarget> spareScreen_;  // the other target while a screen read holds one
  uint64_t frame_ = 0;
  void* inFlight_ = nullptr;  // GLsync of the last ended frame
  uint64_t framesEnded_ = 0;
  bool ttfStarted_ = false;
  bool fontMissingLogged_ = false;
  std::vector<std::string> badMeshesLogged_;
};

}  // namespace eng
