// "Level_5": an open briefcase on the table, its two halves side by side, and a tray of
// makeup in pairs. Two alike in the two halves fly away; two different go back.
#include <string>
#include <vector>

#include "content/build.h"
#include "content/level_items.h"
#include "content/level_kit.h"
#include "content/level_scenes.h"
#include "content/meshes.h"
#include "game/levels/briefcase_level.h"
#include "game/levels/level_cheers.h"
#include "game/levels/motion.h"
#include "game/levels/pair_flourish.h"
#include "game/levels/pieces.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

namespace content {
namespace {

using eng::Color;
using eng::Vec2;
using eng::Vec3;
using namespace levels;

constexpr float kTrayTop = kTableTop + 0.62f;
constexpr float kCaseHeight = 0.3f;
constexpr Vec3 kHalfSize{2.3f, kCaseHeight, 2.1f};
// kHalfSize is the full size of one half, so with centres at x 1.3 and a width of 2.3 the inner
// edges stand 1.3 - 1.15 = 0.15 from the middle, which leaves a gap of 0.3 for the hinge. A z of
// 1.05 is half the depth of 2.1, so the case's edge nearest the tray lies at z 0, clear of the
// tray's own edge at -2.05 + 0.95 = -1.1.
constexpr float kHalfX = 1.3f, kHalfZ = 1.05f;
// Where a placed item stands: on the pad in the middle of a half.
constexpr float kStandY = kTableTop + 0.14f + 0.31f;

struct Pair {
  const char* name;
  Item item;
  Color color;
};

// side must be -1 (left) or 1 (right): multiplying x by it mirrors one layout, so that Outer stays
// away from the hinge. With -1, Outer stands at -(1.15 - 0.05) = -1.1 and Inner at 1.1. Heights
// count from the briefcase's origin, which is level with the table top.
void BuildHalf(eng::World& w, eng::Node& briefcase, float side, Color leather, Color lining) {
  eng::Node& half = MakeNode(w, side < 0 ? "LeftHalf" : "RightHalf", &briefcase, {{side * kHalfX, 0, 0}});
  const float wall = 0.1f;
  MakeShape(w, "Bottom", &half, meshes::Box(), leather, {{0, 0.05f, 0}, {0, 0, 0}, {kHalfSize.x, 0.1f, kHalfSize.z}});
  MakeShape(w, "Lining", &half, meshes::Box(), lining,
            {{0, 0.11f, 0}, {0, 0, 0}, {kHalfSize.x - 2 * wall, 0.02f, kHalfSize.z - 2 * wall}});
  const float y = kCaseHeight / 2;
  MakeShape(w, "Front", &half, meshes::Box(), leather,
            {{0, y, -kHalfSize.z / 2 + wall / 2}, {0, 0, 0}, {kHalfSize.x, kCaseHeight, wall}});
  MakeShape(w, "Back", &half, meshes::Box(), leather,
            {{0, y, kHalfSize.z / 2 - wall / 2}, {0, 0, 0}, {kHalfSize.x, kCaseHeight, wall}});
  MakeShape(w, "Outer", &half, meshes::Box(), leather,
            {{side * (kHalfSize.x / 2 - wall / 2), y, 0}, {0, 0, 0}, {wall, kCaseHeight, kHalfSize.z}});
  MakeShape(w, "Inner", &half, meshes::Box(), leather,
            {{-side * (kHalfSize.x / 2 - wall / 2), y, 0}, {0, 0, 0}, {wall, kCaseHeight, kHalfSize.z}});
  // Level with the top of the lining (0.11 plus half of 0.02) and as large as the floor inside the
  // walls, 2.1 by 1.9. Change the lining's height or the wall's thickness and this has to follow.
  MakeShadowSurface(MakeNode(w, "LiningSurface", &half, {{0, 0.12f, 0}}),
                    {kHalfSize.x - 2 * wall, kHalfSize.z - 2 * wall});
  // The pad a placed item stands on, with a ring that says "here".
  MakeShape(w, "Pad", &half, meshes::Cylinder(), Shade(lining, 1.08f), {{0, 0.13f, 0}, {0, 0, 0}, {0.9f, 0.03f, 0.9f}});
  // Wider than the pad and set a little lower, so that only a rim 0.05 wide shows around it.
  MakeShape(w, "Ring", &half, meshes::Cylinder(), kGoldMetal, {{0, 0.125f, 0}, {0, 0, 0}, {1.0f, 0.02f, 1.0f}});
  MakeShape(w, "Latch", &half, meshes::Box(), kGoldMetal,
            {{side * 0.7f, y + 0.02f, -kHalfSize.z / 2}, {0, 0, 0}, {0.3f, 0.16f, 0.06f}});
}

}  // namespace

void BuildLevel5Scene(eng::World& w) {
  const Color table{0.84f, 0.90f, 0.99f, 1};
  eng::Camera& camera = BuildLevelStage(w, kTableTop, table);

  const Color leather{0.36f, 0.55f, 0.70f, 1}, lining{0.98f, 0.88f, 0.80f, 1};
  const Vec3 place(0, kTableTop, kHalfZ);
  eng::Node& briefcase = MakeNode(w, "Briefcase", nullptr, {place});
  BuildHalf(w, briefcase, -1, leather, lining);
  BuildHalf(w, briefcase, 1, leather, lining);
  // The turn of 90 about x lays the cylinder's long axis along z, down the gap between the halves.
  MakeShape(w, "Hinge", &briefcase, meshes::Cylinder(), kGoldMetal,
            {{0, 0.1f, 0}, {90, 0, 0}, {0.12f, kHalfSize.z - 0.2f, 0.12f}});
  MakeShape(w, "Handle", &briefcase, meshes::Box(), Shade(leather, 0.8f),
            {{-kHalfX, 0.06f, -kHalfSize.z / 2 - 0.18f}, {0, 0, 0}, {0.9f, 0.12f, 0.2f}});
  // A root node, because a marker under the briefcase would travel with it and never be reached.
  eng::Node& marker = MakeNode(w, "BriefcasePlace", nullptr, {place});
  auto& move = briefcase.AddComponent<Move>();
  move.targetPosition = &marker;
  move.initialPosition = place + Vec3(0, 0, 7);
  // The case was built at its final place; moving its node takes both halves, the hinge and the
  // handle along to the starting point, 7 further along z.
  briefcase.SetLocalPosition(move.initialPosition);

  // The halves are markers of their own, not under the briefcase: the last pair still
  // flies away from them after the briefcase has gone.
  eng::Node& left = MakeNode(w, "LeftContainer", nullptr, {{-kHalfX, kStandY, kHalfZ}});
  eng::Node& right = MakeNode(w, "RightContainer", nullptr, {{kHalfX, kStandY, kHalfZ}});

  // The tray the pairs wait on.
  eng::Node& stand = MakeNode(w, "ItemTray", nullptr, {{0, kTrayTop, -2.05f}});
  MakeShape(w, "Top", &stand, meshes::Box(), {1, 0.98f, 0.96f, 1}, {{0, -0.05f, 0}, {0, 0, 0}, {3.9f, 0.1f, 1.9f}});
  MakeShadowSurface(stand, {3.9f, 1.9f});
  MakeShape(w, "Foot", &stand, meshes::Box(), {0.86f, 0.84f, 0.9f, 1},
            {{0, -0.31f, 0.1f}, {0, 0, 0}, {3.5f, 0.52f, 1.4f}});

  const Pair pairs[] = {{"Perfume", Item::Perfume, {0.98f, 0.62f, 0.78f, 1}},
                        {"RedPolish", Item::NailPolish, {0.88f, 0.16f, 0.26f, 1}},
                        {"MintPolish", Item::NailPolish, {0.36f, 0.80f, 0.66f, 1}}};
  // Two rows, each pair split between them.
  const Vec2 spots[] = {{-1.25f, -1.55f}, {0, -1.55f}, {1.25f, -1.55f}, {-1.25f, -2.5f}, {0, -2.5f}, {1.25f, -2.5f}};
  // Indices into pairs, each used twice: the first row holds perfume, red, mint and the second
  // mint, perfume, red, so twins never share a column.
  const int order[] = {0, 1, 2, 2, 0, 1};
  eng::Node& items = MakeNode(w, "Items", nullptr);
  // Added before the items because each of them keeps a pointer to it; its own fields are filled
  // in at the end, once the nodes they name exist.
  auto& level = camera.node().AddComponent<Level_5>();
  for (int i = 0; i < 6; ++i) {
    const Pair& p = pairs[order[i]];
    // The height adds half the item's size because its node is at its centre: this rests its base
    // on the tray.
    const Vec3 home(spots[i].x, kTrayTop + ItemSize(p.item).y / 2, spots[i].y);
    eng::Node& item = BuildItem(w, p.name, &items, p.item, p.color, home);
    auto& drag = item.AddComponent<DragObjectsLevel_5>();
    const Vec3 size = ItemSize(p.item);
    AddCarriedShadow(w, item, 0.3f * (size.x + size.z), size.y / 2);
    // The mapping is worked out from the item's home to one half, both at the item's own height.
    // Items right of the middle use the right half; the others, including those at x 0, use the
    // left.
    const FingerMapping finger =
        FollowFinger(camera, home.y, home, Vec3(home.x > 0 ? kHalfX : -kHalfX, home.y, kHalfZ));
    drag.TouchInputDirection = finger.direction;
    drag.localInitialPosition = home;
    drag.TouchOffset = finger.offset;
    drag.ScaleInContainer = Vec3(1.08f);
    drag.Lvl5 = &level;
  }

  const Vec3 starsAt(0, kTableTop + 1.6f, 3.0f);
  BuildStars(w, starsAt, StarsBeside(2.0f));
  auto& flourish = MakeNode(w, "PairFlourish", nullptr).AddComponent<PairFlourish>();
  flourish.level = &level;
  flourish.leftBurst = &BuildStarBurst(w, "LeftBurst", camera, 2.2f);
  flourish.rightBurst = &BuildStarBurst(w, "RightBurst", camera, 2.2f);
  const LevelUi ui = BuildLevelUi(w, 5, "Match the pairs: put two alike\nin the two halves");
  LevelCheers& cheers = BuildLevelCheers(w, ui, camera);
  // Has to run after the loop above, since it gathers the items by searching the world for their
  // drag components.
  for (DragObjectsLevel_5* item : w.FindObjectsOfType<DragObjectsLevel_5>()) cheers.halves.emplace_back(item);
  cheers.flourish = &flourish;
  // Halfway between the two containers: x -1.3 and 1.3 cancel to 0, at the height and depth they
  // share.
  cheers.pairAt = &MakeNode(w, "PairCheer", nullptr, {(left.position() + right.position()) * 0.5f});
  cheers.endAt = &MakeNode(w, "EndCheer", nullptr, {starsAt});
  level.LeftContainer = &left;
  level.RightContainer = &right;
  level.items = &items;
  level.LevelEndUI = ui.levelEnd;
  level.Briefcase = &briefcase;
  level.HintText = ui.hintText;
  BindLevelButtons(ui, level);
}

}  // namespace content
