// The frame a backend draws, built without one: what a camera sees as lists of draws
// (collected from the engine's registries of mesh renderers, particle systems and
// canvases, not by walking the tree), culled to the view and the light's box, sorted,
// and posed (joint matrices and posed bounds); and the UI laid out as quads and lines of
// text in screen pixels. A backend only executes these lists, and tests inspect them
// without a GPU.
// The lists point into the scene (renderers): use them within the frame they were built.
// Does NOT: upload or draw anything, sum blend shapes into vertices (the backend's upload
// does), or measure text itself (the backend's TextMetrics does).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/image.h"
#include "platform/assets/mesh.h"
#include "platform/core/math.h"
#include "platform/render/asset_cache.h"
#include "platform/render/lighting.h"
#include "platform/render/skin_pose.h"

namespace eng {

class Camera;
class Context;
class MeshRenderer;
class Node;
class World;

// The side of the shadow map in texels, which the light's box snaps to.
inline constexpr int kShadowMapSize = 1024;  // about a centimetre a texel over the view's first 7 units

// A mesh's shape as culling needs it, made once per mesh (and again when its vertex or
// index count changes).
struct MeshShape {
  size_t vertexCount = 0;
  size_t indexCount = 0;                       // whole triangles
  Vec3 boundsMin{0}, boundsMax{0};             // the rest pose, grown by every blend shape at full weight
  std::vector<skin_pose::Bounds> jointBounds;  // per joint, grown alike; empty when rigid
};

// One mesh renderer's draw.
struct DrawItem {
  const MeshRenderer* renderer = nullptr;
  Mat4 model{1};
  Vec3 boundsMin{0}, boundsMax{0};  // in the node's space, as posed
  float depth = 0;                  // from the eye along the view
  float alphaCutoff = -1;           // Mask materials drop fragments below it
  bool blended = false;
  int joints = -1;  // first of its matrices in SceneList::joints; -1: drawn rigid
  int jointCount = 0;
};

struct ParticleDraw {
  std::vector<Vec3> points;
  std::vector<Color> colors;            // one per point
  std::shared_ptr<const Image> sprite;  // null: soft round dots
  float size = 0;                       // world units across
};

// What one camera draws into a target of width x height.
struct SceneList {
  int width = 1, height = 1;
  Mat4 view{1}, viewProj{1};
  Vec3 eye{0};
  float fov = 1;  // vertical, radians
  Color background;
  ShadowBox shadow;
  std::vector<DrawItem> items;    // every drawable renderer, in registry order
  std::vector<uint32_t> casters;  // into items: the shadow map's (opaque, casting, in the light's box)
  std::vector<uint32_t> opaque;   // into items: in the view, nearest first
  std::vector<uint32_t> blended;  // into items: in the view, farthest first
  std::vector<Mat4> joints;       // the skinned items' matrices
  std::vector<ParticleDraw> particles;
};

// The sizes of text as the backend draws it, in pixels.
class TextMetrics {
 public:
  virtual ~TextMetrics() = default;
  // The distance between lines at size; 0 when no font can draw text.
  [[nodiscard]] virtual float LineSkip(int size) = 0;
  // The box one line is drawn in at size; zero when nothing is drawn (an empty line).
  [[nodiscard]] virtual Vec2 LineBox(std::string_view line, int size) = 0;
};

// One UI draw, in screen pixels (origin bottom left), in the order drawn.
struct UiDraw {
  enum class Kind { Quad, Text };
  Kind kind = Kind::Quad;
  Vec2 min{0}, max{0};
  Color color;
  std::shared_ptr<Image> image;  // a quad's picture; null: plain colour
  float radius = 0;              // rounded corners
  float softness = 0;            // a blurred edge this wide (drop shadows)
  std::string text;              // a line of text, stretched over min..max
  int size = 0;                  // its font size
};

// Builds the lists; keeps the meshes' shapes between frames.
class FrameBuilder {
 public:
  // The camera's view of its world at width x height pixels.
  void BuildScene(const Camera& camera, int width, int height, SceneList& out);
  // Every screen-space canvas's UI: canvases by sortingOrder, equal ones in scene order;
  // within a canvas, node by node in scene order (a nested canvas inline).
  void BuildUi(Context& context, TextMetrics& text, std::vector<UiDraw>& out);

  // The shape of the renderer's mesh; null when it cannot be drawn (no triangles, or
  // indices past its vertices: logged once per mesh and node).
  const MeshShape* ShapeFor(const MeshRenderer& renderer);
  // Drops the shapes of meshes that are gone.
  void Sweep() { shapes_.Sweep(); }
  [[nodiscard]] size_t cachedShapes() const { return shapes_.size(); }

 private:
  void Collect(const Camera& camera, SceneList& out);
  void Pose(DrawItem& item, const MeshShape& shape, SceneList& out);
  void UiNode(const Node& node, TextMetrics& text, std::vector<UiDraw>& out);

  AssetCache<Mesh, MeshShape> shapes_;
  std::vector<Mat4> jointScratch_;
  std::vector<std::string> badMeshesLogged_;
};

}  // namespace eng
