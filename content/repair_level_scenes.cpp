// "Level_2" and "Level_4": a blush compact with a broken pan and a hand mirror with
// broken glass. The broken pieces are real bodies resting in a shallow well; the scraper
// pushes them up its sloped lip and over the edge onto the table ("Floor"), where they
// vanish. Then the new part comes in and is dragged into place.
#include <array>
#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <tuple>
#include <vector>

#include "content/build.h"
#include "content/level_items.h"
#include "content/level_kit.h"
#include "content/level_scenes.h"
#include "content/meshes.h"
#include "content/models.h"
#include "game/levels/fall_away.h"
#include "game/levels/level_cheers.h"
#include "game/levels/motion.h"
#include "game/levels/pieces.h"
#include "game/levels/repair_levels.h"
#include "game/levels/scraper_drag.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace content {
namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;
using namespace levels;

constexpr float kPi = std::numbers::pi_v<float>;
// The scraper's blade: two sweeps cover a pan.
constexpr float kBladeWidth = 1.2f;
// The width of a crack: neighbouring pieces never touch, hull margins included.
constexpr float kCrack = 0.07f;

// A well of radius `bed` at depth `depth` under the rim, with a sloped lip up to the rim
// top at radius `rim`, the top ring out to `outer`, and the outer wall down to `bottom`.
struct Well {
  float bed, rim, outer, depth, bottom;
};

// The broken part's pieces lie within this radius, clear of the lip.
float PieceRadius(const Well& w) { return w.bed - 0.08f; }

std::vector<Vec2> CaseProfile(const Well& w) {
  return {{0, w.bottom},
          {w.outer - 0.06f, w.bottom},
          {w.outer, w.bottom + 0.06f},
          {w.outer, -0.04f},
          {w.outer - 0.05f, 0},
          {w.rim, 0},
          {w.bed, -w.depth},
          {0, -w.depth}};
}

// The well's colliders on the node, on the surface layer the scraper rides: a ring of
// boxes for the sloped lip and one for the top ring (boxes, not the lathe's triangles:
// a piece against a triangle mesh costs several times as much to simulate), and one
// box for the floor.
void WellColliders(eng::World& w, eng::Node& node, const Well& well) {
  constexpr int kSegments = 16;
  const float slopeRun = well.rim - well.bed, slopeLen = std::hypot(slopeRun, well.depth);
  const float tilt = glm::degrees(std::atan2(well.depth, slopeRun));
  for (int i = 0; i < kSegments; ++i) {
    const float a = 2 * kPi * (static_cast<float>(i) + 0.5f) / kSegments;
    const Vec2 radial(std::cos(a), std::sin(a));
    const float yaw = -glm::degrees(a);
    const float slopeR = (well.bed + well.rim) / 2, ringR = (well.rim + well.outer) / 2;
    eng::Node& slope =
        MakeNode(w, "Lip", &node, {{radial.x * slopeR, -well.depth / 2, radial.y * slopeR}, {0, yaw, tilt}});
    eng::Node& ring = MakeNode(w, "Rim", &node, {{radial.x * ringR, 0, radial.y * ringR}, {0, yaw, 0}});
    const float chord = 2 * kPi / kSegments * 1.08f;  // a little overlap between segments
    for (auto [n, length, r] :
         {std::tuple{&slope, slopeLen, well.rim}, std::tuple{&ring, well.outer - well.rim, well.outer}}) {
      n->SetLayer(kSurfaceLayer);
      auto& box = n->AddComponent<eng::BoxCollider>();
      box.size = {length, 0.1f, chord * r};
      box.center = {0, -0.05f, 0};  // the top face is the surface
    }
  }
  // The flat floor is one box with no edge under a piece (an edge, rounded by the
  // physics' margin, would nudge what rests on it); its corners stay inside the case's
  // outer wall, so a piece falling off the edge lands on the table.
  eng::Node& bed = MakeNode(w, "Bed", &node, {{0, -well.depth - 0.1f, 0}});
  bed.SetLayer(kSurfaceLayer);
  const float half = PieceRadius(well) + 0.04f;
  bed.AddComponent<eng::BoxCollider>().size = {2 * half, 0.2f, 2 * half};
}

// A fragment's outline around its own centroid, pulled in by gap/2 to leave a crack.
struct Shard {
  std::vector<Vec2> outline;  // relative to centre
  Vec2 centre;
};

Shard MakeShard(std::vector<Vec2> points, float gap) {
  Vec2 c(0);
  for (Vec2 p : points) c += p / static_cast<float>(points.size());
  Shard s{{}, c};
  for (Vec2 p : points) {
    const Vec2 d = p - c;
    const float len = glm::length(d);
    s.outline.push_back(len > gap ? d * ((len - gap * 0.5f) / len) : d);
  }
  return s;
}

std::vector<Vec2> Arc(float r, float a0, float a1, int steps) {
  std::vector<Vec2> pts;
  for (int i = 0; i <= steps; ++i) {
    const float a = a0 + (a1 - a0) * static_cast<float>(i) / static_cast<float>(steps);
    pts.push_back({r * std::cos(a), r * std::sin(a)});
  }
  return pts;
}

// A pressed pan cracked in rings: a middle piece, then rings of pieces, each convex
// (its inner edge a chord), with a little jitter in where the cracks run.
std::vector<Shard> CrackedPan(float radius) {
  std::vector<Shard> shards;
  const float r0 = radius * 0.32f, r1 = radius * 0.66f;
  std::vector<Vec2> middle;
  for (int i = 0; i < 5; ++i) {
    const float a = 0.3f + 2 * kPi * static_cast<float>(i) / 5;
    middle.push_back({r0 * std::cos(a), r0 * std::sin(a)});
  }
  shards.push_back(MakeShard(middle, kCrack));
  const struct {
    float inner, outer;
    int count;
    float twist;
  } rings[] = {{r0, r1, 4, 0.9f}, {r1, radius, 6, 0.2f}};
  for (const auto& ring : rings) {
    for (int i = 0; i < ring.count; ++i) {
      const float step = 2 * kPi / static_cast<float>(ring.count);
      const float jitter = 0.12f * std::sin(static_cast<float>(i) * 2.3f);
      const float a0 = ring.twist + step * static_cast<float>(i) + jitter,
                  a1 = ring.twist + step * static_cast<float>(i + 1) +
                       0.12f * std::sin(static_cast<float>(i + 1) * 2.3f);
      std::vector<Vec2> pts = Arc(ring.outer, a0, a1, 3);
      pts.push_back({ring.inner * std::cos(a1), ring.inner * std::sin(a1)});
      pts.push_back({ring.inner * std::cos(a0), ring.inner * std::sin(a0)});
      shards.push_back(MakeShard(pts, kCrack));
    }
  }
  return shards;
}

// Where a ray from `from` (inside the circle of radius r about the origin) along angle a
// leaves the circle.
Vec2 RimHit(Vec2 from, float a, float r) {
  const Vec2 d(std::cos(a), std::sin(a));
  const float b = glm::dot(from, d), c = glm::dot(from, from) - r * r;
  return from + d * (-b + std::sqrt(b * b - c));
}

// Glass broken from an impact point off the middle, as glass breaks: cracks run out from
// the impact to the rim at uneven angles, and a ring of cracks around it cuts each run
// into a small inner shard and a larger outer one. Every shard is convex.
std::vector<Shard> ShatteredGlass(float radius) {
  std::vector<Shard> shards;
  const Vec2 impact(0.18f * radius, 0.12f * radius);
  const float cuts[] = {0.0f, 1.05f, 1.9f, 2.95f, 3.85f, 5.0f};
  const float ring[] = {0.34f, 0.45f, 0.38f, 0.5f, 0.36f, 0.42f};  // of the radius, out from the impact
  const int n = static_cast<int>(std::size(cuts));
  auto ringPoint = [&](int i) {
    const float a = cuts[i % n];
    return impact + ring[i % n] * radius * Vec2(std::cos(a), std::sin(a));
  };
  for (int i = 0; i < n; ++i) {
    const float a0 = cuts[i], a1 = i + 1 < n ? cuts[i + 1] : 2 * kPi;
    const Vec2 in0 = ringPoint(i), in1 = ringPoint(i + 1);
    shards.push_back(MakeShard({impact, in0, in1}, kCrack));
    // Out along both cracks to the rim, and round the rim between them.
    const Vec2 out0 = RimHit(impact, a0, radius), out1 = RimHit(impact, a1, radius);
    float b0 = std::atan2(out0.y, out0.x), b1 = std::atan2(out1.y, out1.x);
    while (b1 <= b0) b1 += 2 * kPi;
    std::vector<Vec2> pts = Arc(radius, b0, b1, 4);
    pts.push_back(in1);
    pts.push_back(in0);
    shards.push_back(MakeShard(pts, kCrack));
  }
  return shards;
}

// The piece as a prism centred on its node, so it turns about its middle.
eng::MeshPtr ShardMesh(const Shard& s, float thickness) {
  eng::MeshPtr m = meshes::Prism(s.outline, thickness);
  for (Vec3& p : m->positions) p.y -= thickness / 2;
  return m;
}

// The smallest rectangle around a piece's outline, over turns of 3 degrees: its centre,
// its size and its turn (about y, in degrees).
struct Footprint {
  Vec2 centre{0}, size{0};
  float yaw = 0;
};

Footprint FootprintOf(const Shard& s) {
  Footprint best;
  float bestArea = 1e9f;
  for (int step = 0; step < 30; ++step) {
    const float a = glm::radians(3.0f * static_cast<float>(step));
    const Vec2 u(std::cos(a), std::sin(a)), v(-u.y, u.x);
    Vec2 lo(1e9f), hi(-1e9f);
    for (Vec2 p : s.outline) {
      const Vec2 q(glm::dot(p, u), glm::dot(p, v));
      lo = glm::min(lo, q);
      hi = glm::max(hi, q);
    }
    const Vec2 size = hi - lo;
    if (size.x * size.y < bestArea) {
      bestArea = size.x * size.y;
      const Vec2 mid = (lo + hi) * 0.5f;
      best = {s.centre + u * mid.x + v * mid.y, size, -glm::degrees(a)};
    }
  }
  return best;
}

// Whether two turned rectangles (grown by gap) overlap: no axis of either separates them.
bool Overlap(const Footprint& a, const Footprint& b, float gap) {
  auto axes = [](const Footprint& f) {
    const float r = glm::radians(-f.yaw);
    return std::array<Vec2, 2>{Vec2(std::cos(r), std::sin(r)), Vec2(-std::sin(r), std::cos(r))};
  };
  auto reach = [&](const Footprint& f, Vec2 axis) {
    const auto [u, v] = axes(f);
    return (std::abs(glm::dot(u, axis)) * f.size.x + std::abs(glm::dot(v, axis)) * f.size.y) * 0.5f + gap * 0.5f;
  };
  for (const Footprint* f : {&a, &b})
    for (Vec2 axis : axes(*f))
      if (std::abs(glm::dot(b.centre - a.centre, axis)) > reach(a, axis) + reach(b, axis)) return false;
  return true;
}

// The pieces' boxes: each over most of its footprint, shrunk until no two meet (pieces
// touching at the start would push each other about).
std::vector<Footprint> Boxes(const std::vector<Shard>& shards) {
  std::vector<Footprint> boxes;
  for (const Shard& s : shards) {
    Footprint f = FootprintOf(s);
    f.size *= 0.85f;
    boxes.push_back(f);
  }
  constexpr float kGap = 0.03f;
  for (int round = 0; round < 40; ++round) {
    bool any = false;
    for (size_t i = 0; i < boxes.size(); ++i)
      for (size_t j = i + 1; j < boxes.size(); ++j)
        if (Overlap(boxes[i], boxes[j], kGap)) {
          boxes[i].size *= 0.95f;
          boxes[j].size *= 0.95f;
          any = true;
        }
    if (!any) break;
  }
  return boxes;
}

// How a fragment is drawn: in a colour, or in a material mapped flat across the whole
// unbroken part (u along x, v along z, over `span`), so a picture runs on over the cracks.
struct FragmentLook {
  Color color;
  float shade;  // how much the pieces' tints differ
  eng::MaterialPtr material;
  float span = 1;
};

// Each fragment rests on the bed: a dynamic body with a box over most of its footprint
// (boxes meet boxes at a fraction of the cost of hulls), touching the floor. Pushed off
// the kit (beyond kitRadius from its centre), it falls calmly and shrinks away.
void BuildFragments(eng::World& w, eng::Node& parent, eng::Node& kit, float kitRadius, const std::vector<Shard>& shards,
                    float bedY, float thickness, const FragmentLook& look) {
  const std::vector<Footprint> boxes = Boxes(shards);
  int n = 0;
  for (const Shard& s : shards) {
    const Footprint& f = boxes[static_cast<size_t>(n)];
    // The outline in the piece's own frame: about the footprint's centre, turned back.
    Shard local{{}, Vec2(0)};
    const float a = glm::radians(-f.yaw);
    const Vec2 u(std::cos(a), std::sin(a)), v(-u.y, u.x);
    for (Vec2 p : s.outline) {
      const Vec2 q = s.centre + p - f.centre;
      local.outline.push_back({glm::dot(q, u), glm::dot(q, v)});
    }
    const float k = 1 + look.shade * std::sin(static_cast<float>(n) * 1.7f);
    eng::MeshPtr mesh = ShardMesh(local, thickness);
    if (look.material) {
      for (const Vec3& p : mesh->positions) {
        const Vec2 at = f.centre + u * p.x + v * p.z;  // back in the part's frame
        mesh->uvs.push_back(at / look.span + Vec2(0.5f));
      }
    }
    eng::Node& piece = MakeShape(w, "Piece" + std::to_string(n++), &parent, mesh, Shade(look.color, k),
                                 {{f.centre.x, bedY + thickness / 2, f.centre.y}, {0, f.yaw, 0}});
    if (look.material) piece.RequireComponent<eng::MeshRenderer>().material = look.material;
    piece.SetLayer(kLooseLayer);
    piece.AddComponent<eng::RigidBody>().mass = 0.05f;
    piece.AddComponent<eng::BoxCollider>().size = {f.size.x, thickness, f.size.y};
    piece.AddComponent<BrokenMeshParticles>();
    auto& fall = piece.AddComponent<FallAway>();
    fall.kit = &kit;
    fall.kitRadius = kitRadius;
  }
}

// The new glass's radius in its model (tools/art/kits.py, GLASS_RADIUS).
constexpr float kGlassRadius = 0.88f;

// The material of that name among the shapes under node; null if there is none.
eng::MaterialPtr MaterialNamed(const eng::Node& node, std::string_view name) {
  std::vector<eng::MeshRenderer*> parts;
  node.GetComponentsInChildren<eng::MeshRenderer>(parts, true);
  for (const eng::MeshRenderer* part : parts)
    if (part->material && part->material->name == name) return part->material;
  return nullptr;
}

// The turn Level_4 gives the mirror at the end.
constexpr Vec3 kMirrorFinalAngles{285, 180, 0};

// A makeup spatula: the blade (the node's origin at its bottom edge) pushes along -z;
// the handle leans back towards the player.
eng::Node& BuildScraper(eng::World& w, Vec3 start, Color color) {
  eng::Node& s = MakeNode(w, "Scraper", nullptr, {start});
  s.SetLayer(kLooseLayer);
  MakeShape(w, "Blade", &s, meshes::Box(), kSilverMetal, {{0, 0.11f, 0}, {0, 0, 0}, {kBladeWidth, 0.22f, 0.05f}});
  MakeShape(w, "Edge", &s, meshes::Box(), Shade(kSilverMetal, 1.1f),
            {{0, 0.01f, -0.01f}, {0, 0, 0}, {kBladeWidth, 0.02f, 0.06f}});
  MakeShape(w, "Neck", &s, meshes::Box(), kSilverMetal, {{0, 0.3f, -0.12f}, {-40, 0, 0}, {0.14f, 0.3f, 0.04f}});
  MakeShape(w, "Handle", &s, meshes::Cylinder(), color, {{0, 0.62f, -0.5f}, {-50, 0, 0}, {0.13f, 0.75f, 0.13f}});
  MakeShape(w, "Knob", &s, meshes::Sphere(), Shade(color, 0.85f), {{0, 0.86f, -0.79f}, {0, 0, 0}, Vec3(0.16f)});
  s.AddComponent<eng::RigidBody>().isKinematic = true;
  // The blade's collider is deep and reaches below the surface it rides on: a piece it
  // runs into is pushed out sideways along the stroke, never over or under the blade.
  auto& blade = s.AddComponent<eng::BoxCollider>();
  blade.size = {kBladeWidth, 0.37f, 0.4f};
  blade.center = {0, 0.035f, 0};
  // Easy to take hold of anywhere on the tool (the blade's own collider takes a tap
  // low on it); the grip pushes nothing, and stands clear of the rims and the table
  // the blade rides on, so it is not checked against them.
  auto& grip = s.AddComponent<eng::BoxCollider>();
  grip.isTrigger = true;
  grip.size = {kBladeWidth + 0.1f, 0.8f, 1.0f};
  grip.center = {0, 0.6f, -0.4f};
  auto& drag = s.AddComponent<ScraperDrag>();
  drag.surfaceLayers = 1u << kSurfaceLayer;
  return s;
}

// A new part is taken when its middle is over the middle of its slot's well, to about
// a third of the well's radius, as the player sees it (the camera looks down from
// nearly over the slot).
constexpr float kNewPartCatch = 0.7f;

// The new part arrives hovering over the table and is dragged down into its slot.
DragObjectWithTouch& MakeNewPart(eng::Node& part, eng::Node& slot, Vec3 home, Vec3 slotAt, const eng::Camera& camera) {
  auto& drag = part.AddComponent<DragObjectWithTouch>();
  drag.catchDistance = kNewPartCatch;
  const FingerMapping finger = FollowFinger(camera, home.y, home, slotAt);
  drag.TouchOffset = finger.offset;
  drag.inContainerPosition = &slot;
  drag.TouchInputDirection = finger.direction;
  drag.localInitialPosition = home;
  return drag;
}

// A decoration that slides in with the kit: a fluffy blush brush lying on the table.
void BrushBeside(eng::World& w, Vec3 at, Color color) {
  eng::Node& brush = MakeNode(w, "BigBrush", nullptr, {at, {0, -25, 0}, Vec3(1.2f)});
  AddItemShapes(w, brush, Item::Brush, color);
  eng::Node& place = MakeNode(w, "BigBrushPlace", nullptr, {at});
  auto& move = brush.AddComponent<Move>();
  move.targetPosition = &place;
  move.initialPosition = at + Vec3(-4, 0, 0);
  brush.SetLocalPosition(move.initialPosition);
}

// The parts of a repair kit, and the level's fields that take them (the two levels name
// them after their kit).
struct RepairParts {
  eng::Node* kit;
  eng::Node* fixed;
  eng::Node* broken;
  eng::Node* scraper;
};
template <class L>
struct RepairFields {
  eng::Ref<eng::Node> L::*kit;
  eng::Ref<eng::Node> L::*fixed;
  eng::Ref<eng::Node> L::*broken;
};
struct RepairEnd {
  Vec3 finalAt;
  StarPlaces stars;
  int number;
  const char* hint;
};

// How a repair level ends its build: the final pose between two stars, the level's UI,
// and the level on the camera with its fields set.
template <class L>
void FinishRepairLevel(eng::World& w, eng::Camera& camera, const RepairParts& parts, const RepairFields<L>& fields,
                       const RepairEnd& end) {
  eng::Node& finalPosition = MakeNode(w, "FinalPosition", nullptr, {end.finalAt});
  BuildStars(w, finalPosition.position() + Vec3(0, 0.3f, 0), end.stars);

  const LevelUi ui = BuildLevelUi(w, end.number, end.hint);
  LevelCheers& cheers = BuildLevelCheers(w, ui, camera);
  cheers.items.emplace_back(parts.fixed->GetComponent<DragObjectWithTouch>());
  cheers.clearedAt = parts.kit;
  cheers.endAt = &finalPosition;
  auto& level = camera.node().AddComponent<L>();
  level.*fields.kit = parts.kit;
  level.*fields.fixed = parts.fixed;
  level.*fields.broken = parts.broken;
  level.Scraper = parts.scraper;
  level.LevelEndUI = ui.levelEnd;
  level.FinalPosition = &finalPosition;
  level.HintText = ui.hintText;
  BindLevelButtons(ui, level);
}

}  // namespace

void BuildLevel2Scene(eng::World& w) {
  const Color table{0.99f, 0.88f, 0.80f, 1};
  eng::Camera& camera = BuildLevelStage(w, kTableTop, table, kRepairCamera);
  BrushBeside(w, {-1.75f, kTableTop + 0.12f, -1.6f}, {0.98f, 0.62f, 0.70f, 1});

  // The compact's top is at its origin; it rests on the table at (0, -3.9, 0).
  const Well well{0.98f, 1.14f, 1.38f, 0.11f, -0.3f};
  const Color shell{0.96f, 0.78f, 0.80f, 1}, blush{0.93f, 0.45f, 0.52f, 1};
  eng::Node& compact = MakeNode(w, "BlushCompact", nullptr, {{0, -3.9f, 7.5f}});
  eng::Node& hinge = MakeNode(w, "Lid", &compact, {{0, 0, well.outer - 0.02f}});
  const float lidH = 0.2f;
  MakeShape(
      w, "Cover", &hinge,
      meshes::Lathe({{0, 0}, {well.outer, 0}, {well.outer, lidH * 0.4f}, {well.outer * 0.85f, lidH}, {0, lidH}}, 32),
      shell, {{0, 0, -well.outer + 0.02f}});
  MakeShape(w, "Mirror", &hinge, meshes::Cylinder(), {0.82f, 0.90f, 0.97f, 1},
            {{0, -0.006f, -well.outer + 0.02f}, {0, 0, 0}, {2 * well.outer - 0.25f, 0.01f, 2 * well.outer - 0.25f}});
  MakeShape(w, "Emblem", &hinge, meshes::Star(0.28f, 0.13f, 0.06f), kGoldMetal,
            {{0, lidH + 0.01f, -well.outer + 0.02f}, {90, 0, 0}});
  MakeShape(w, "Case", &compact, meshes::Lathe(CaseProfile(well), 40), shell);
  MakeShape(w, "Tin", &compact, meshes::Cylinder(), kSilverMetal,
            {{0, -well.depth + 0.003f, 0}, {0, 0, 0}, {2 * well.bed, 0.006f, 2 * well.bed}});
  WellColliders(w, compact, well);
  eng::Node& slot = MakeNode(w, "PanSlot", &compact, {{0, -well.depth + 0.05f, 0}});
  eng::Node& broken = MakeNode(w, "BrokenPan", &compact);
  BuildFragments(w, broken, compact, well.outer, CrackedPan(PieceRadius(well)), -well.depth, 0.08f,
                 {blush, 0.06f, nullptr});

  eng::Node& scraper = BuildScraper(w, {5.5f, -2.9f, 0}, {0.98f, 0.70f, 0.78f, 1});
  const Vec3 panHome(0, -2.25f, -2.5f);
  eng::Node& newPan = MakeNode(w, "NewPan", nullptr, {{-5.5f, panHome.y, panHome.z}});
  AddItemShapes(w, newPan, Item::Blush, {0.98f, 0.55f, 0.62f, 1});
  newPan.AddComponent<eng::MeshCollider>().mesh = Block(ItemSize(Item::Blush) + Vec3(0, 0.1f, 0));
  MakeNewPart(newPan, slot, panHome, {0, -3.9f - well.depth + 0.05f, 0}, camera);
  AddCarriedShadow(w, newPan, ItemSize(Item::Blush).x * 0.5f);

  FinishRepairLevel<Level_2>(w, camera, {&compact, &newPan, &broken, &scraper},
                             {&Level_2::BlushContainer, &Level_2::BlushFixed, &Level_2::BlushBroken},
                             {{0, -2.0f, 1.2f}, StarsBeside(2.0f), 2, "Scrape the broken blush\nout of the compact"});
}

void BuildLevel4Scene(eng::World& w) {
  const Color table{0.84f, 0.94f, 0.90f, 1};
  constexpr float kTop = -4.45f;  // the mirror lies on the table at (0, -4.25, 1)
  eng::Camera& camera = BuildLevelStage(w, kTop, table, kRepairCamera);
  BrushBeside(w, {-1.5f, kTop + 0.12f, -2.3f}, {0.55f, 0.78f, 0.74f, 1});

  // The mirror lies face up with the handle to the left (out of the scraper's way); the
  // model is built with the frame's top at its origin, up its y and the handle along
  // its -z. It ends the level the same way up, tipped a little towards the player, as
  // the camera looks down on it: the level's final angles turn the node, so the model
  // is turned inside it to match, and the node is turned in play to keep the model lying.
  const eng::Quat lying = eng::QuatFromEuler({270, 90, 0}) * eng::QuatFromEuler({90, 0, 0});
  const eng::Quat finalTurn = eng::QuatFromEuler(kMirrorFinalAngles);
  const eng::Quat tip = eng::QuatFromEuler({-20, 0, 0});
  const Well well{0.9f, 1.04f, 1.22f, 0.07f, -0.2f};
  const Color frame{0.62f, 0.45f, 0.75f, 1};
  eng::Node& mirror = MakeNode(w, "HandMirror", nullptr, {{0, -4.25f, 7.5f}});
  mirror.SetLocalRotation(glm::inverse(tip) * finalTurn);
  eng::Node& model = MakeNode(w, "Model", &mirror);
  model.SetLocalRotation(glm::inverse(finalTurn) * tip * lying);
  MakeShape(w, "Frame", &model, meshes::Lathe(CaseProfile(well), 40), frame);
  MakeShape(w, "Back", &model, meshes::Cylinder(), kSilverMetal,
            {{0, -well.depth + 0.003f, 0}, {0, 0, 0}, {2 * well.bed, 0.006f, 2 * well.bed}});
  eng::Node& handle = MakeNode(w, "Handle", &model, {{0, -0.1f, -well.outer - 0.65f}});
  MakeShape(w, "Grip", &handle, meshes::Box(), frame, {{0, 0, 0}, {0, 0, 0}, {0.34f, 0.2f, 1.4f}});
  MakeShape(w, "Cap", &handle, meshes::Cylinder(), kGoldMetal, {{0, 0, -0.72f}, {0, 0, 0}, {0.42f, 0.2f, 0.42f}});
  MakeShape(w, "Neck", &handle, meshes::Box(), kGoldMetal, {{0, 0.01f, 0.62f}, {0, 0, 0}, {0.44f, 0.2f, 0.14f}});
  handle.SetLayer(kSurfaceLayer);
  auto& grip = handle.AddComponent<eng::BoxCollider>();
  grip.size = {0.34f, 0.2f, 1.5f};
  WellColliders(w, model, well);
  eng::Node& slot = MakeNode(w, "GlassSlot", &model, {{0, -well.depth + 0.02f, 0}});
  eng::Node& broken = MakeNode(w, "BrokenGlass", &model);
  // The new glass and the broken one are one glass (tools/art/kits.py): the broken
  // pieces wear the new glass's reflection, mapped as it lies across the whole glass.
  const Vec3 glassHome(0, -2.25f, -2.5f);
  eng::Node& newGlass = MakeNode(w, "NewGlass", nullptr, {{-5.5f, glassHome.y, glassHome.z}});
  PlaceModel(w, "kits/mirror_glass", &newGlass);
  newGlass.AddComponent<eng::MeshCollider>().mesh = Block({2 * well.bed, 0.14f, 2 * well.bed});
  BuildFragments(w, broken, mirror, well.outer, ShatteredGlass(PieceRadius(well)), -well.depth, 0.04f,
                 {{1, 1, 1, 1}, 0.06f, MaterialNamed(newGlass, "Glass"), 2 * kGlassRadius});

  eng::Node& scraper = BuildScraper(w, {5.5f, -2.9f, 1}, {0.55f, 0.78f, 0.74f, 1});
  MakeNewPart(newGlass, slot, glassHome, {0, -4.25f - well.depth + 0.02f, 1}, camera);
  AddCarriedShadow(w, newGlass, kGlassRadius);

  FinishRepairLevel<Level_4>(w, camera, {&mirror, &newGlass, &broken, &scraper},
                             {&Level_4::MirrorHandle, &Level_4::MirrorFixed, &Level_4::MirrorBroken},
                             {{0.45f, -3.0f, 2.2f},
                              // The handle lies to the left: that star stands above it.
                              {{-2.0f, 0, 0.85f}, {2.0f, 0, 0}},
                              4,
                              "Scrape the broken glass\nout of the mirror"});
}

}  // namespace content
