// "Level_1" and "Level_3": loose makeup on a tray in front of an open case whose slots
// show a faint outline of the item each one takes.
#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/build.h"
#include "content/level_items.h"
#include "content/level_kit.h"
#include "content/level_scenes.h"
#include "content/meshes.h"
#include "game/levels/landing_sign.h"
#include "game/levels/level_cheers.h"
#include "game/levels/motion.h"
#include "game/levels/pieces.h"
#include "game/levels/sorting_levels.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace content {
namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;
using namespace levels;

constexpr float kTrayTop = kTableTop + 0.62f;  // above the cases' rims, so items glide over them
constexpr float kLiningTop = 0.12f;            // the case floor, above the case's origin
constexpr float kGhostAlpha = 0.32f;
constexpr Color kLandingGlow{0.45f, 0.88f, 0.55f, 0.55f};  // the salon's "near" green

struct Piece {
  const char* name;
  Item item;
  Color color;
  Vec2 home;  // on the tray (x, z), world
  Vec2 slot;  // in the case (x, z), from the case's centre, world axes
};

struct CaseLook {
  Vec3 size;  // width (x), height, depth (z)
  Color shell, lining, lid, mirror;
};

// The tray the items wait on: a raised slab on a foot, with a collider for what falls on it.
void BuildTray(eng::World& w, Vec2 centre, Vec2 size, Color color) {
  eng::Node& tray = MakeNode(w, "ItemTray", nullptr, {{centre.x, kTrayTop, centre.y}});
  MakeShape(w, "Top", &tray, meshes::Box(), color, {{0, -0.05f, 0}, {0, 0, 0}, {size.x, 0.1f, size.y}});
  MakeShape(w, "Rim", &tray, meshes::Box(), Shade(color, 0.9f),
            {{0, -0.03f, -size.y / 2}, {0, 0, 0}, {size.x, 0.08f, 0.06f}});
  MakeShape(
      w, "Foot", &tray, meshes::Box(), Shade(color, 0.8f),
      {{0, -(kTrayTop - kTableTop) / 2, 0.1f}, {0, 0, 0}, {size.x - 0.4f, kTrayTop - kTableTop - 0.1f, size.y - 0.5f}});
  MakeShadowSurface(tray, size);  // also what falls on it lands on
}

constexpr float kWall = 0.09f;

Vec2 LiningHalf(const CaseLook& look) { return {look.size.x / 2 - kWall, look.size.z / 2 - kWall}; }

// The case's shell and lining in the body's frame (origin at the bottom centre, world axes).
void BuildShell(eng::World& w, eng::Node& body, const CaseLook& look) {
  const Vec3 s = look.size;
  const float wall = kWall;
  MakeShape(w, "Bottom", &body, meshes::Box(), look.shell, {{0, 0.05f, 0}, {0, 0, 0}, {s.x, 0.1f, s.z}});
  MakeShape(w, "Lining", &body, meshes::Box(), look.lining,
            {{0, kLiningTop - 0.01f, 0}, {0, 0, 0}, {s.x - 2 * wall, 0.02f, s.z - 2 * wall}});
  // Inside the walls only: a disc lying at the lining's height under a wall would show
  // through the wall's outer face. An item over the wall throws its disc on the table.
  MakeShadowSurface(MakeNode(w, "LiningSurface", &body, {{0, kLiningTop, 0}}), {s.x - 2 * wall, s.z - 2 * wall});
  const float h = s.y, y = s.y / 2;
  MakeShape(w, "WallFront", &body, meshes::Box(), look.shell, {{0, y, -s.z / 2 + wall / 2}, {0, 0, 0}, {s.x, h, wall}});
  MakeShape(w, "WallBack", &body, meshes::Box(), look.shell, {{0, y, s.z / 2 - wall / 2}, {0, 0, 0}, {s.x, h, wall}});
  MakeShape(w, "WallLeft", &body, meshes::Box(), look.shell, {{-s.x / 2 + wall / 2, y, 0}, {0, 0, 0}, {wall, h, s.z}});
  MakeShape(w, "WallRight", &body, meshes::Box(), look.shell, {{s.x / 2 - wall / 2, y, 0}, {0, 0, 0}, {wall, h, s.z}});
  // A gold trim along the rim.
  MakeShape(w, "Trim", &body, meshes::Box(), kGoldMetal,
            {{0, h + 0.01f, -s.z / 2 + wall / 2}, {0, 0, 0}, {s.x + 0.02f, 0.03f, wall + 0.02f}});
}

void Divider(eng::World& w, eng::Node& body, const CaseLook& look, Vec2 from, Vec2 to) {
  const Vec2 mid = (from + to) * 0.5f, d = to - from;
  const float height = look.size.y * 0.7f;
  MakeShape(w, "Divider", &body, meshes::Box(), Shade(look.lining, 1.08f),
            {{mid.x, kLiningTop + height / 2, mid.y},
             {0, 0, 0},
             {std::max(0.05f, std::abs(d.x)), height, std::max(0.05f, std::abs(d.y))}});
}

struct Sorting {
  eng::Node* container = nullptr;
  eng::Node* seperable = nullptr;
  std::vector<DragObjectWithTouch*> items;
};

// Where an item carried at `height` lies when it is drawn over `point`: the camera
// looks down at a slant, so an item carried above the lining is drawn over a point
// behind where it lies in the ground plane.
Vec3 DrawnOver(const eng::Camera& camera, Vec3 point, float height) {
  const Vec3 s = camera.WorldToScreenPoint(point);
  const eng::Ray r = camera.ScreenPointToRay({s.x, s.y});
  return r.origin + r.direction * ((height - r.origin.y) / r.direction.y);
}

float Ground(Vec3 a, Vec3 b) { return glm::length(Vec2(a.x - b.x, a.z - b.z)); }

// An item's catch: `widest` where its neighbours' outlines are far, else halfway between
// where it lies drawn over its own outline and drawn over the nearest other one, so a
// release over a neighbour's outline never lands it in its own.
float CatchBetween(const eng::Camera& camera, float height, Vec3 own, const std::vector<Vec3>& slots, float widest) {
  const float drawnOverOwn = Ground(DrawnOver(camera, own, height), own);
  float nearestOther = 2 * widest;
  for (const Vec3 other : slots)
    if (other != own) nearestOther = std::min(nearestOther, Ground(DrawnOver(camera, other, height), own));
  return std::min(widest, (drawnOverOwn + nearestOther) / 2);
}

// The slot of each piece (an outline of its item on the lining) and the piece itself on
// the tray, dragged into it. casePlace is where the case rests while the level is played.
// Items shrink a little into their slots (scale), so a shut lid clears them. lining is
// the half size of the case's floor inside its walls.
void BuildPieces(eng::World& w, Sorting& kit, eng::Node& body, Vec3 casePlace, const std::vector<Piece>& pieces,
                 const eng::Camera& camera, float catchDistance, float scale, Vec2 lining) {
  auto slotY = [&](const Piece& p) { return kLiningTop + scale * ItemSize(p.item).y / 2; };
  std::vector<Vec3> slots;
  for (const Piece& p : pieces) slots.push_back(casePlace + Vec3(p.slot.x, slotY(p), p.slot.y));
  for (size_t i = 0; i < pieces.size(); ++i) {
    const Piece& p = pieces[i];
    const Vec3 size = ItemSize(p.item);
    eng::Node& slot =
        MakeNode(w, std::string("Slot") + p.name, &body, {{p.slot.x, slotY(p), p.slot.y}, {0, 0, 0}, Vec3(scale)});
    AddItemShapes(w, slot, p.item, p.color, kGhostAlpha);
    // A soft green pad around the outline, on the lining, lit with it.
    // Kept inside the lining: past the walls it would show on the case's outer faces.
    auto span = [](float centre, float width, float inner) {
      return std::min(width + 0.24f, 2 * (inner - std::abs(centre)) - 0.01f);
    };
    eng::Node& glow =
        MakeShape(w, std::string("Glow") + p.name, &body, meshes::Box(), kLandingGlow,
                  {{p.slot.x, kLiningTop + 0.006f, p.slot.y},
                   {0, 0, 0},
                   {span(p.slot.x, scale * size.x, lining.x), 0.01f, span(p.slot.y, scale * size.z, lining.y)}});
    glow.RequireComponent<eng::MeshRenderer>().castShadows = false;
    const Vec3 home(p.home.x, kTrayTop + size.y / 2, p.home.y);
    eng::Node& item = BuildItem(w, p.name, kit.seperable, p.item, p.color, home);
    auto& drag = item.AddComponent<DragObjectWithTouch>();
    auto& sign = item.AddComponent<LandingSign>();
    sign.outline = &slot;
    sign.glow = &glow;
    AddCarriedShadow(w, item, 0.3f * (size.x + size.z), size.y / 2);
    const FingerMapping finger = FollowFinger(camera, home.y, home, slots[i]);
    drag.TouchOffset = finger.offset;
    drag.ScaleInContainer = Vec3(scale);
    drag.inContainerPosition = &slot;
    drag.TouchInputDirection = finger.direction;
    drag.localInitialPosition = home;
    drag.catchDistance = CatchBetween(camera, home.y, slots[i], slots, catchDistance);
    kit.items.push_back(&drag);
  }
}

// The case slides in from beyond the table's far end to its place.
void SlideIn(eng::World& w, eng::Node& container, Vec3 place) {
  eng::Node& marker = MakeNode(w, "CasePlace", nullptr, {place});
  auto& move = container.AddComponent<Move>();
  move.targetPosition = &marker;
  move.initialPosition = place + Vec3(0, 0, 7);
  container.SetLocalPosition(move.initialPosition);
}

// A cotton ball's collider: an octahedron (six corners) is round enough to tap and to
// fall, and cheap for the physics, where a smooth sphere's many vertices are not.
eng::MeshPtr Octahedron(float r) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "octahedron";
  m->positions = {{r, 0, 0}, {-r, 0, 0}, {0, r, 0}, {0, -r, 0}, {0, 0, r}, {0, 0, -r}};
  m->normals = m->positions;
  m->indices = {0, 2, 4, 2, 1, 4, 1, 3, 4, 3, 0, 4, 2, 0, 5, 1, 2, 5, 3, 1, 5, 0, 3, 5};
  return m;
}

// A white cotton ball: kinematic and a trigger until tapped.
void CottonBall(eng::World& w, eng::Node& parent, eng::Node& garbage, Vec3 at, float radius, int n) {
  eng::Node& ball = MakeNode(w, "Cotton" + std::to_string(n), &parent, {at});
  AddShape(ball, meshes::Sphere(), {1, 0.99f, 0.98f, 1});
  ball.SetLocalScale(Vec3(2 * radius));
  MakeShape(w, "Fluff", &ball, meshes::Sphere(), {0.97f, 0.95f, 0.97f, 1},
            {{0.22f, 0.15f, -0.1f}, {0, 0, 0}, Vec3(0.7f)});
  auto& body = ball.AddComponent<eng::RigidBody>();
  body.isKinematic = true;
  auto& collider = ball.AddComponent<eng::MeshCollider>();
  collider.mesh = Octahedron(0.55f);  // in the ball's scaled frame
  collider.isTrigger = true;
  ball.AddComponent<FallingObjects>().garbage = &garbage;
}

// How a sorting level ends its build: the case slides in to its place, the final pose
// between two stars, the level's UI, and the level on the camera with its fields set.
struct SortingEnd {
  Vec3 casePlace;
  Vec3 finalAt;
  StarPlaces stars;
  int number;
  const char* hint;
};

template <class L>
void FinishSortingLevel(eng::World& w, eng::Camera& camera, const Sorting& kit, const SortingEnd& end) {
  SlideIn(w, *kit.container, end.casePlace);
  eng::Node& finalPosition = MakeNode(w, "FinalPosition", nullptr, {end.finalAt});
  BuildStars(w, finalPosition.position() + Vec3(0, 0.3f, 0), end.stars);

  const LevelUi ui = BuildLevelUi(w, end.number, end.hint);
  LevelCheers& cheers = BuildLevelCheers(w, ui, camera);
  for (DragObjectWithTouch* item : w.FindObjectsOfType<DragObjectWithTouch>()) cheers.items.emplace_back(item);
  for (FallingObjects* object : w.FindObjectsOfType<FallingObjects>()) cheers.loose.emplace_back(object);
  cheers.endAt = &finalPosition;
  auto& level = camera.node().AddComponent<L>();
  level.HintText = ui.hintText;
  level.Container = kit.container;
  level.SeperableObjects = kit.seperable;
  level.LevelEndUI = ui.levelEnd;
  level.FinalPosition = &finalPosition;
  BindLevelButtons(ui, level);
}

}  // namespace

void BuildLevel1Scene(eng::World& w) {
  eng::Camera& camera = BuildLevelStage(w, kTableTop, {0.97f, 0.87f, 0.88f, 1});
  BuildMat(w, nullptr, kTableTop, {0, 0.75f}, {4.6f, 2.8f}, {0.99f, 0.93f, 0.94f, 1});

  const CaseLook look{{3.0f, 0.45f, 1.9f},
                      {0.99f, 0.95f, 0.96f, 1},
                      {0.93f, 0.60f, 0.70f, 1},
                      {0.96f, 0.56f, 0.68f, 1},
                      {0.80f, 0.90f, 0.97f, 1}};
  const Vec3 casePlace(0, kTableTop, 0.75f);
  Sorting kit;
  // The case's hinge runs across the screen at its back edge: the case is turned a
  // quarter (its own z axis, about which the lid closes, lies along the world's x).
  eng::Node& container = MakeNode(w, "MakeupCase", nullptr, {casePlace, {0, 90, 0}});
  kit.container = &container;
  eng::Node& hinge = MakeNode(w, "Lid", &container, {{-look.size.z / 2, look.size.y, 0}, {0, 0, 200}});
  MakeShape(w, "Cover", &hinge, meshes::Box(), look.lid,
            {{0.05f, -look.size.z / 2, 0}, {0, 0, 0}, {0.1f, look.size.z, look.size.x}});
  MakeShape(w, "Mirror", &hinge, meshes::Box(), look.mirror,
            {{-0.004f, -look.size.z / 2, 0}, {0, 0, 0}, {0.01f, look.size.z - 0.3f, look.size.x - 0.3f}});
  MakeShape(w, "Clasp", &hinge, meshes::Box(), kGoldMetal,
            {{0.1f, -look.size.z + 0.05f, 0}, {0, 0, 0}, {0.05f, 0.12f, 0.4f}});
  eng::Node& body = MakeNode(w, "Body", &container, {{0, 0, 0}, {0, -90, 0}});
  BuildShell(w, body, look);
  Divider(w, body, look, {-1.42f, 0}, {1.42f, 0});
  Divider(w, body, look, {0.22f, 0.05f}, {0.22f, 0.86f});
  Divider(w, body, look, {-0.5f, -0.86f}, {-0.5f, -0.05f});
  Divider(w, body, look, {0.62f, -0.86f}, {0.62f, -0.05f});

  kit.seperable = &MakeNode(w, "SeperableObjects", nullptr);
  // The brush is child 0, buried under the cotton: a finger on it presses the cotton
  // lying over it until the cotton is tapped away, in whatever order the player goes
  // (its collider stays on, so tapping all the cotton first cannot strand it).
  const std::vector<Piece> pieces = {
      {"Brush", Item::Brush, {0.98f, 0.55f, 0.66f, 1}, {0.75f, -2.45f}, {-0.62f, 0.45f}},
      {"Lipstick", Item::Lipstick, {0.85f, 0.12f, 0.32f, 1}, {-1.15f, -1.55f}, {-0.95f, -0.45f}},
      {"Mascara", Item::Mascara, {0.50f, 0.24f, 0.62f, 1}, {0.55f, -1.5f}, {0.06f, -0.45f}},
      {"Powder", Item::Powder, {0.99f, 0.84f, 0.74f, 1}, {-1.2f, -2.55f}, {1.04f, -0.45f}},
      {"Palette", Item::Palette, {0.92f, 0.48f, 0.60f, 1}, {-0.2f, -2.5f}, {0.84f, 0.45f}},
  };
  BuildTray(w, {0, -2.0f}, {3.9f, 1.9f}, {0.99f, 0.97f, 0.95f, 1});
  BuildPieces(w, kit, body, casePlace, pieces, camera, 0.6f, 0.97f, LiningHalf(look));  // catches up to 0.6

  eng::Node& garbage = MakeNode(w, "Garbage", nullptr);
  garbage.SetActive(false);  // what is tapped away is gone
  eng::Node& clutter = MakeNode(w, "Clutter", nullptr);
  const Vec3 brush(0.75f, kTrayTop + 0.12f, -2.45f);
  const Vec3 balls[] = {{-0.3f, 0.2f, 0.02f}, {0.2f, 0.22f, -0.05f}, {0.62f, 0.18f, 0.05f}, {-0.02f, 0.42f, 0.0f}};
  const float radii[] = {0.2f, 0.22f, 0.19f, 0.2f};
  for (int i = 0; i < 4; ++i) CottonBall(w, clutter, garbage, brush + balls[i], radii[i], i);

  FinishSortingLevel<Level_1>(w, camera, kit,
                              {casePlace,
                               {0, kTableTop + 0.4f, 2.7f},
                               StarsBeside(2.05f),
                               1,
                               "Sort the makeup into the case,\nthen tap the cotton away"});
}

void BuildLevel3Scene(eng::World& w) {
  eng::Camera& camera = BuildLevelStage(w, kTableTop, {0.88f, 0.86f, 0.97f, 1});
  BuildMat(w, nullptr, kTableTop, {0, 0.7f}, {4.6f, 2.6f}, {0.95f, 0.94f, 0.99f, 1});

  const CaseLook look{{3.3f, 0.62f, 1.7f},
                      {0.55f, 0.42f, 0.72f, 1},
                      {0.97f, 0.90f, 0.95f, 1},
                      {0.60f, 0.46f, 0.78f, 1},
                      {0.82f, 0.90f, 0.98f, 1}};
  const Vec3 casePlace(0, kTableTop, 0.7f);
  Sorting kit;
  eng::Node& container = MakeNode(w, "TrainCase", nullptr, {casePlace});
  kit.container = &container;
  // Hinged at the back: the lid leans back a little past upright behind the case, its
  // mirror to the player.
  eng::Node& hinge = MakeNode(w, "Lid", &container, {{0, look.size.y, look.size.z / 2}, {105, 0, 0}});
  MakeShape(w, "Cover", &hinge, meshes::Box(), look.lid,
            {{0, 0.05f, -look.size.z / 2}, {0, 0, 0}, {look.size.x, 0.1f, look.size.z}});
  MakeShape(w, "Mirror", &hinge, meshes::Box(), look.mirror,
            {{0, -0.004f, -look.size.z / 2}, {0, 0, 0}, {look.size.x - 0.3f, 0.01f, look.size.z - 0.3f}});
  MakeShape(w, "Handle", &hinge, meshes::Box(), kGoldMetal,
            {{0, 0.13f, -look.size.z / 2}, {0, 0, 0}, {0.7f, 0.06f, 0.12f}});
  eng::Node& body = MakeNode(w, "Body", &container);
  BuildShell(w, body, look);
  Divider(w, body, look, {-1.6f, -0.3f}, {1.6f, -0.3f});

  kit.seperable = &MakeNode(w, "SeperableObjects", nullptr);
  const std::vector<Piece> pieces = {
      {"CoralPolish", Item::NailPolish, {0.98f, 0.45f, 0.40f, 1}, {-1.35f, -1.55f}, {-1.2f, 0.3f}},
      {"LilacPolish", Item::NailPolish, {0.70f, 0.50f, 0.92f, 1}, {0.45f, -2.5f}, {-0.4f, 0.3f}},
      {"TealPolish", Item::NailPolish, {0.25f, 0.70f, 0.72f, 1}, {1.4f, -1.6f}, {0.4f, 0.3f}},
      {"Perfume", Item::Perfume, {0.98f, 0.72f, 0.82f, 1}, {-0.5f, -2.45f}, {1.2f, 0.3f}},
      {"Eyeliner", Item::Pencil, {0.20f, 0.16f, 0.30f, 1}, {0.0f, -1.5f}, {0.0f, -0.55f}},
  };
  // Each well wears its bottle's colour in a ring.
  for (const Piece& p : pieces) {
    if (p.item == Item::Pencil) continue;
    MakeShape(w, "Ring", &body, meshes::Cylinder(), Shade(p.color, 1.05f),
              {{p.slot.x, kLiningTop + 0.005f, p.slot.y}, {0, 0, 0}, {0.62f, 0.01f, 0.62f}});
  }
  BuildTray(w, {0, -2.0f}, {3.9f, 1.8f}, {0.97f, 0.96f, 1.0f, 1});
  // A polish carried over the case is drawn well above where it lies in the ground plane:
  // a catch of up to 0.66 takes it drawn over its outline.
  BuildPieces(w, kit, body, casePlace, pieces, camera, 0.66f, 0.76f, LiningHalf(look));

  FinishSortingLevel<Level_3>(w, camera, kit,
                              {casePlace,
                               {0, kTableTop + 1.0f, 2.4f},
                               // A little smaller, out by the screen's edges: the case is nearly
                               // as wide as the screen.
                               {{-2.2f, 0, 0}, {2.2f, 0, 0}, 0.8f},
                               3,
                               "Put each polish in its colour"});
}

}  // namespace content
