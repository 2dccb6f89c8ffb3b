/*
 * Turns the scene's registered components into flat draw lists. BuildScene clears the caller's
 * lists, sets the camera's matrices and the shadow box, then has Collect fill items; casters,
 * opaque and blended hold indices into items, so they are built and sorted after it. Collect gets
 * each mesh's cached bounds from ShapeFor, and for skinned ones Pose swaps in posed bounds and
 * appends joint matrices. BuildUi works apart from this: it orders the outermost canvases and
 * UiNode walks each tree, emitting draws from back to front.
 */
#include "platform/render/frame.h"

#include <algorithm>
#include <cmath>

#include "platform/core/context.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/ui/ui.h"

namespace eng {
namespace {

// Looks at the tint's alpha and the material's mode. A blended item casts no shadow and is sorted
// with the see-through ones, even when its material is a Mask one under a faded tint.
bool IsBlended(const MeshRenderer& r) {
  return r.color.a < 0.999f || (r.material && r.material->alphaMode == AlphaMode::Blend);
}

// -1 lies below any real alpha, so without a Mask material the cut-off drops nothing.
float AlphaCutoff(const MeshRenderer& r) {
  return r.material && r.material->alphaMode == AlphaMode::Mask ? r.material->alphaCutoff : -1.0f;
}

MeshShape ShapeOf(const Mesh& mesh, size_t indexCount) {
  MeshShape s;
  s.vertexCount = mesh.positions.size();
  s.indexCount = indexCount;
  s.boundsMin = mesh.boundsMin();
  s.boundsMax = mesh.boundsMax();
  // Sums each shape's longest delta, since shapes can push the same vertex the same way: longest
  // deltas of 0.1 and 0.3 grow the bounds by 0.4 on each side. This holds while weights stay
  // within 0 to 100.
  float reach = 0;  // every blend shape at full weight
  for (const BlendShape& shape : mesh.blendShapes) {
    float most = 0;
    for (const Vec3& d : shape.deltas) most = std::max(most, glm::length(d));
    reach += most;
  }
  s.boundsMin -= Vec3(reach);
  s.boundsMax += Vec3(reach);
  s.jointBounds = skin_pose::JointBounds(mesh, reach);
  return s;
}

// A node's place in scene order: its sibling indices from the root down.
std::vector<int> ScenePlace(const Node& node) {
  // Vectors compare element by element, so these places sort in tree order: {0,2}, then its child
  // {0,2,1}, then {0,3}.
  std::vector<int> place;
  for (const Node* n = &node; n; n = n->parent()) place.push_back(n->siblingIndex());
  std::reverse(place.begin(), place.end());
  return place;
}

}  // namespace

// A cached shape is reused while both counts match, so the index scan runs on a miss. A mesh that
// fails the scan keeps no shape and is scanned again on each call; the logged key stops the error
// from repeating every frame.
const MeshShape* FrameBuilder::ShapeFor(const MeshRenderer& r) {
  const MeshPtr& mesh = r.mesh;
  if (!mesh || mesh->positions.empty() || mesh->indices.size() < 3) return nullptr;
  // Leftover indices are cut off: 8 indices give 6, two triangles.
  const size_t indexCount = mesh->indices.size() / 3 * 3;
  if (const MeshShape* s = shapes_.Find(mesh);
      s && s->vertexCount == mesh->positions.size() && s->indexCount == indexCount)
    return s;
  const size_t n = mesh->positions.size();
  if (std::any_of(mesh->indices.begin(), mesh->indices.end(), [n](uint32_t i) { return i >= n; })) {
    shapes_.Erase(mesh.get());
    std::string key = mesh->name + "@" + r.node().path();
    if (std::find(badMeshesLogged_.begin(), badMeshesLogged_.end(), key) == badMeshesLogged_.end()) {
      badMeshesLogged_.push_back(key);
      log::Error("Mesh '" + mesh->name + "' on " + r.node().path() + " has triangle indices past its " +
                 std::to_string(n) + " vertices; it is not drawn");
    }
    return nullptr;
  }
  return shapes_.Put(mesh, std::make_unique<MeshShape>(ShapeOf(*mesh, indexCount)));
}

// The joints' matrices for the draw, and the bounds of the mesh as they pose it.
void FrameBuilder::Pose(DrawItem& it, const MeshShape& shape, SceneList& out) {
  skin_pose::JointMatrices(*it.renderer, jointScratch_);
  const skin_pose::Bounds posed = skin_pose::PosedBounds(shape.jointBounds, jointScratch_);
  // With empty posed bounds the item keeps the rest bounds that Collect gave it.
  if (!posed.empty) {
    it.boundsMin = posed.min;
    it.boundsMax = posed.max;
  }
  // Taken before the append, as all skinned items share one array: with 20 matrices already there,
  // an item of 5 joints starts at 20 and the next at 25.
  it.joints = static_cast<int>(out.joints.size());
  // Capped by the scratch size so that the insert below cannot read past its end.
  it.jointCount = static_cast<int>(std::min<size_t>(it.renderer->skin->joints.size(), jointScratch_.size()));
  out.joints.insert(out.joints.end(), jointScratch_.begin(), jointScratch_.begin() + it.jointCount);
}

void FrameBuilder::Collect(const Camera& camera, SceneList& out) {
  World& world = camera.node().world();
  const Vec3 eye = camera.node().position(), forward = camera.node().forward();
  world.context().registry<MeshRenderer>().ForEach([&](MeshRenderer& r) {
    if (!r.isActiveAndEnabled() || !r.mesh || r.color.a <= 0.001f) return;
    world.Guard(nullptr, "render", [&] {
      const MeshShape* shape = ShapeFor(r);
      if (!shape) return;
      const Mat4& model = r.node().localToWorld();
      // The determinant is the volume scale, so flattening a single axis to 0 skips the mesh too;
      // abs lets mirrored nodes through.
      if (std::abs(glm::determinant(glm::mat3(model))) < 1e-12f) return;  // scaled to nothing
      // The values follow DrawItem's field order. Depth is measured along forward from the node's
      // origin, not as straight distance: an offset of 3 sideways and 4 ahead gives 4. Joints stay
      // at -1 unless Pose runs.
      DrawItem item{&r,
                    model,
                    shape->boundsMin,
                    shape->boundsMax,
                    glm::dot(r.node().position() - eye, forward),
                    AlphaCutoff(r),
                    IsBlended(r)};
      if (!shape->jointBounds.empty() && skin_pose::IsSkinned(r)) Pose(item, *shape, out);
      out.items.push_back(item);
    });
  });
}

void FrameBuilder::BuildScene(const Camera& camera, int width, int height, SceneList& out) {
  out.items.clear();
  out.casters.clear();
  out.opaque.clear();
  out.blended.clear();
  out.joints.clear();
  out.particles.clear();
  out.width = std::max(1, width);
  out.height = std::max(1, height);
  const float aspect = static_cast<float>(out.width) / static_cast<float>(out.height);
  // Keeps the projection finite: near 0 and far 0 become 0.0001 and 0.0002, so the depth range is
  // never zero or reversed.
  const float nearClip = std::max(camera.nearClip, 1e-4f);
  const float farClip = std::max(camera.farClip, nearClip * 2);
  out.fov = glm::radians(std::clamp(camera.VerticalFieldOfView(aspect), 1.0f, 179.0f));
  out.view = camera.viewMatrix();
  out.viewProj = glm::perspectiveLH_NO(out.fov, aspect, nearClip, farClip) * out.view;
  out.eye = camera.node().position();
  out.background = camera.background;
  out.shadow = FitShadowBox(out.view, out.fov, aspect, nearClip, farClip, Style().toLight, kShadowMapSize);

  Collect(camera, out);
  const Frustum light = Frustum::FromViewProj(out.shadow.viewProj);
  const Frustum view = Frustum::FromViewProj(out.viewProj);
  for (uint32_t i = 0; i < out.items.size(); ++i) {
    const DrawItem& it = out.items[i];
    // Tested against the light's box apart from the view, because a mesh outside the picture can
    // still throw a shadow into it.
    if (!it.blended && it.renderer->castShadows && light.MayHold(it.model, it.boundsMin, it.boundsMax))
      out.casters.push_back(i);
    if (view.MayHold(it.model, it.boundsMin, it.boundsMax)) (it.blended ? out.blended : out.opaque).push_back(i);
  }
  // Opaque shapes nearest first, so hidden pixels are not shaded; see-through ones after
  // them, the farthest first.
  const auto& items = out.items;
  // Stable, so items of equal depth keep their order in items.
  std::stable_sort(out.opaque.begin(), out.opaque.end(),
                   [&](uint32_t a, uint32_t b) { return items[a].depth < items[b].depth; });
  std::stable_sort(out.blended.begin(), out.blended.end(),
                   [&](uint32_t a, uint32_t b) { return items[a].depth > items[b].depth; });

  // Particle systems are not culled to the view. Points and colours are pushed together to stay in
  // step, and a system whose particles have all faded adds no draw.
  camera.node().world().context().registry<ParticleSystem>().ForEach([&](ParticleSystem& ps) {
    if (!ps.isActiveAndEnabled() || ps.particles().empty()) return;
    ParticleDraw d;
    d.sprite = ps.sprite;
    d.size = ps.size;
    for (const auto& q : ps.particles())
      if (const Color c = ps.Shown(q); c.a > 0.001f) {
        d.points.push_back(q.position);
        d.colors.push_back(c);
      }
    if (!d.points.empty()) out.particles.push_back(std::move(d));
  });
}

void FrameBuilder::BuildUi(Context& context, TextMetrics& text, std::vector<UiDraw>& out) {
  out.clear();
  struct Placed {
    const Canvas* canvas;
    std::vector<int> place;
  };
  std::vector<Placed> canvases;
  context.registry<Canvas>().ForEach([&](Canvas& c) {
    if (!c.isActiveAndEnabled() || c.renderMode == Canvas::RenderMode::WorldSpace) return;
    for (const Node* p = c.node().parent(); p; p = p->parent())
      if (const auto* outer = p->GetComponent<Canvas>(); outer && outer->enabled()) return;  // drawn by the outer walk
    canvases.push_back({&c, ScenePlace(c.node())});
  });
  // The place breaks ties in sortingOrder, so the result does not hang on registry order.
  std::sort(canvases.begin(), canvases.end(), [](const Placed& a, const Placed& b) {
    if (a.canvas->sortingOrder != b.canvas->sortingOrder) return a.canvas->sortingOrder < b.canvas->sortingOrder;
    return a.place < b.place;
  });
  World& world = context.world();
  for (const Placed& c : canvases) world.Guard(nullptr, "render UI", [&] { UiNode(c.canvas->node(), text, out); });
}

void FrameBuilder::UiNode(const Node& node, TextMetrics& metrics, std::vector<UiDraw>& out) {
  if (!node.activeInHierarchy()) return;
  const auto* rect = node.GetComponent<RectTransform>();
  const Vec3 scale = glm::abs(node.lossyScale());
  // The smaller axis scales radii and shadows, so corners stay round on an unevenly scaled node.
  const float pixelScale = std::min(scale.x, scale.y);
  auto quad = [&out](Vec2 min, Vec2 max, Color color, std::shared_ptr<Image> image, float radius, float softness) {
    UiDraw& d = out.emplace_back();
    d.min = min;
    d.max = max;
    d.color = color;
    d.image = std::move(image);
    d.radius = radius;
    d.softness = softness;
  };
  for (const auto& c : node.components()) {
    if (!c->enabled()) continue;
    if (const auto* img = dynamic_cast<const UiImage*>(c.get())) {
      if (!rect) continue;
      const float radius = img->cornerRadius * pixelScale;
      if (img->shadow > 0) {
        // A soft shadow under the panel: the same rounded shape, lower, wider and blurred.
        const float shadow = img->shadow * pixelScale;
        // Y points up, so the drop is negative. A scaled shadow of 20 moves down 7 and grows by
        // 10, reaching 17 below the panel and 3 above. It is emitted before the panel to lie under
        // it.
        const Vec2 drop(0, -0.35f * shadow);
        quad(rect->min() + drop - Vec2(shadow * 0.5f), rect->max() + drop + Vec2(shadow * 0.5f),
             {0.1f, 0.02f, 0.08f, 0.28f * img->color.a}, nullptr, radius + shadow * 0.5f, shadow);
      }
      quad(rect->min(), rect->max(), img->color, img->sprite ? img->sprite->image : nullptr, radius, 0);
    } else if (const auto* raw = dynamic_cast<const RawImage*>(c.get())) {
      if (!rect) continue;
      quad(rect->min(), rect->max(), raw->color, raw->texture, raw->cornerRadius * pixelScale, 0);
    } else if (const auto* text = dynamic_cast<const Text*>(c.get())) {
      const float lineSkip = metrics.LineSkip(text->fontSize);
      if (lineSkip <= 0 || text->text.empty()) continue;
      // Centred in its rectangle, line under line, scaled with the node.
      const Vec2 centre = rect ? (rect->min() + rect->max()) * 0.5f : Vec2(node.position());
      const std::string_view all = text->text;
      const auto lineCount = static_cast<float>(std::count(all.begin(), all.end(), '\n') + 1);
      const float skip = lineSkip * scale.y;
      float top = centre.y + skip * lineCount * 0.5f;
      // The <= gives text ending in a newline its last empty line, matching lineCount. On the
      // final line nl is the size, so start passes it and the loop ends.
      for (size_t start = 0; start <= all.size();) {
        const size_t nl = std::min(all.find('\n', start), all.size());
        const std::string_view line = all.substr(start, nl - start);
        start = nl + 1;
        top -= skip;
        const Vec2 box = metrics.LineBox(line, text->fontSize);
        // An empty line draws nothing but has already taken its skip, so blank lines keep their
        // height.
        if (box.x <= 0 || box.y <= 0) continue;
        const float w = box.x * scale.x, h = box.y * scale.y;
        // Only the corner is rounded to a whole pixel; the size stays exact so the text is not
        // stretched.
        const Vec2 lo(std::round(centre.x - w * 0.5f), std::round(top));
        UiDraw& d = out.emplace_back();
        d.kind = UiDraw::Kind::Text;
        d.min = lo;
        d.max = lo + Vec2(w, h);
        d.color = text->color;
        d.text = std::string(line);
        d.size = text->fontSize;
      }
    }
  }
  // Children come after the node's own components and so draw over them. A nested canvas is
  // reached here too, where its sortingOrder plays no part.
  for (size_t i = 0; i < node.childCount(); ++i) UiNode(node.child(static_cast<long long>(i)), metrics, out);
}

}  // namespace eng
