// What the five bonus-level scenes share: the camera over the dressing table, the table
// itself (the node named "Floor"), the level's UI (hint, title, in-play bar, level-end
// panel), spinning stars, and the finger mapping of draggable items.
#pragma once

#include <string>

#include "content/build.h"
#include "platform/assets/image.h"
#include "platform/core/math.h"

namespace eng {
class Button;
class Camera;
class ParticleSystem;
}  // namespace eng

class LevelCheers;

namespace content::levels {

// Layers: the surfaces the scraper's blade rides on, and the loose things above them
// (fragments, the scraper) that the blade's probe must not take for a surface.
inline constexpr int kSurfaceLayer = 10;
inline constexpr int kLooseLayer = 8;

// The table top's height in the sorting levels and the briefcase.
inline constexpr float kTableTop = -4.2f;

// Where the level's camera stands and how far it looks down (degrees).
struct CameraPose {
  eng::Vec3 position;
  float pitch;
};
// The sorting levels and the briefcase look down at the table from the player's side (-z).
inline constexpr CameraPose kTableCamera{{0, 2.6f, -4.3f}, 58};
// The repair levels look straight down from nearly over the kit: the new part is
// carried well above its slot, and only from over the slot does a part drawn over its
// slot also lie over it in the ground plane, where the snap is measured.
inline constexpr CameraPose kRepairCamera{{0, 6.4f, -0.5f}, 90};

eng::Node& BuildLevelCamera(eng::World& w, eng::Color background, const CameraPose& pose);
// The table: a wide box whose top is at y = top, named "Floor", on the surface layer.
eng::Node& BuildTable(eng::World& w, float top, eng::Color color);
// What every level scene starts with: the music and ads nodes (made once per run), the
// camera over the table and the table itself, both in the table's colour. Returns the camera.
eng::Camera& BuildLevelStage(eng::World& w, float tableTop, eng::Color table, const CameraPose& pose = kTableCamera);
// A soft mat under the kit, a little above the table.
eng::Node& BuildMat(eng::World& w, eng::Node* parent, float top, eng::Vec2 centre, eng::Vec2 size, eng::Color color);

struct LevelUi {
  eng::Node* canvas = nullptr;
  eng::Node* hintText = nullptr;  // the label, with its backing
  eng::Node* playBar = nullptr;   // child 2 of the canvas: hidden when the level ends
  eng::Node* levelEnd = nullptr;  // the level-end panel, inactive
  eng::Button* next = nullptr;    // on the level-end panel
  eng::Button* skip = nullptr;    // on the in-play bar
};
// Canvas children: 0 the hint, 1 the level's title, 2 the in-play bar, 3 the panel. The
// title and Skip share the bottom edge under the hint: the top is the banner's and the
// kit's, whose lid and final pose rise towards it.
LevelUi BuildLevelUi(eng::World& w, int level, const std::string& hint);
// The answers to a level's steps, as a visit's steps get them (a word badge on the
// level's canvas, a burst of stars, a pop, a refusal), and what watches the steps: the
// scene tells it which pieces and places to watch. The level-end panel is watched.
LevelCheers& BuildLevelCheers(eng::World& w, const LevelUi& ui, const eng::Camera& camera);
// Next and Skip both call the level's Next.
void BindLevelButtons(const LevelUi& ui, eng::Behaviour& level);

// Two gold stars spinning on either side of where the finished kit lands, each at its
// own place (world units from the kit's final position), clear of every part of the kit.
struct StarPlaces {
  eng::Vec3 left, right;
  float scale = 1;  // smaller where the room beside the kit is short
};
// The usual places: level with the kit, `spread` to either side.
StarPlaces StarsBeside(float spread);
void BuildStars(eng::World& w, eng::Vec3 centre, const StarPlaces& places);

// A burst of gold and pink stars facing the camera, for Emit (PairFlourish) or a short
// play; `reach` in world units a second.
eng::ParticleSystem& BuildStarBurst(eng::World& w, const char* name, const eng::Camera& camera, float reach);

// A soft round shadow that lies under `part` while it is carried (radius in world units
// with the part just above the surface), on the surfaces of the levels' layer; `bottom`
// is how far the part's lowest point lies below its origin.
void AddCarriedShadow(eng::World& w, eng::Node& part, float radius, float bottom = 0);

// Makes `node` a surface a carried shadow lies on: a flat box whose top face, at the
// node's origin, is `size` wide (x) and deep (z).
void MakeShadowSurface(eng::Node& node, eng::Vec2 size);

// The fields of a draggable item (TouchInputDirection, TouchOffset) that make an item at
// this height follow the finger on its way between two points, where the drag's fixed
// depth of 6 in front of the camera would otherwise move it faster or slower than the
// finger.
struct FingerMapping {
  eng::Vec2 direction{1};
  eng::Vec3 offset{0};
};
FingerMapping FollowFinger(const eng::Camera& camera, float height, eng::Vec3 from, eng::Vec3 to);

// A tinted copy of a colour (k < 1 darker, k > 1 lighter), same alpha.
eng::Color Shade(eng::Color c, float k);
eng::Color WithAlpha(eng::Color c, float a);

}  // namespace content::levels
