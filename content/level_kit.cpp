/*
 * Builds the scenery, interface and effects that the level scenes share. BuildLevelCheers takes
 * the camera that BuildLevelStage returns and the LevelUi that BuildLevelUi fills, so it comes
 * after both; BindLevelButtons needs the same LevelUi. Panels and stars are drawn in code as white
 * masks and tinted where they are used. Surfaces and carried shadows meet through one layer:
 * BuildTable and MakeShadowSurface put nodes on it, and AddCarriedShadow searches that layer
 * alone. FollowFinger only computes numbers for a drag and changes nothing in the world.
 */
#include "content/level_kit.h"

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <tuple>
#include <vector>

#include "content/meshes.h"
#include "content/shell.h"
#include "content/sounds.h"
#include "content/ui.h"
#include "game/levels/carried_shadow.h"
#include "game/levels/level_cheers.h"
#include "game/levels/level_events.h"
#include "game/levels/motion.h"
#include "game/salon/play_feedback.h"
#include "platform/audio/audio.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/ui/screen_anchor.h"
#include "platform/ui/ui.h"

namespace content::levels {
namespace {

using eng::Vec2;
using eng::Vec3;

constexpr eng::Color kInk{0.36f, 0.20f, 0.32f, 1};
constexpr eng::Color kPink{0.96f, 0.42f, 0.60f, 1};
constexpr eng::Color kGold{1.0f, 0.80f, 0.25f, 1};
constexpr eng::Color kStarPink{0.98f, 0.55f, 0.70f, 1};

// Adding 0.5 before the cast rounds to the nearest step instead of down: 0.5 becomes 128. The
// clamp keeps the result within a byte.
uint8_t Byte(float v) { return static_cast<uint8_t>(std::clamp(v, 0.0f, 1.0f) * 255 + 0.5f); }

// White pixels whose alpha is coverage(x, y) in [0, 1], sampled 4 x 4 per pixel.
template <class Coverage>
std::shared_ptr<eng::Image> Mask(int w, int h, Coverage inside) {
  auto img = std::make_shared<eng::Image>(w, h);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      int hits = 0;
      // The samples sit at 0.125, 0.375, 0.625 and 0.875 of the pixel on both axes. An edge that
      // covers 8 of the 16 gives alpha 128, which is what smooths the outline.
      for (int sy = 0; sy < 4; ++sy)
        for (int sx = 0; sx < 4; ++sx)
          hits += inside(static_cast<float>(x) + (sx + 0.5f) / 4, static_cast<float>(y) + (sy + 0.5f) / 4) ? 1 : 0;
      uint8_t* p = img->pixel(x, y);
      // White everywhere, even where the alpha is 0, so the tint alone decides the colour and no
      // dark fringe appears when the picture is stretched.
      p[0] = p[1] = p[2] = 255;
      p[3] = Byte(static_cast<float>(hits) / 16);
    }
  return img;
}

// A rounded rectangle at a quarter of its size on screen (UI images are stretched).
std::shared_ptr<eng::Sprite> RoundedSprite(Vec2 screenSize, float screenRadius) {
  // The hint's 840 by 138 panel becomes 210 by 34 pixels, as the cast drops the fraction. The
  // floor of 8 keeps a tiny panel from getting an empty image.
  const int w = std::max(8, static_cast<int>(screenSize.x / 4)), h = std::max(8, static_cast<int>(screenSize.y / 4));
  const float r = screenRadius / 4;
  auto img = Mask(w, h, [&](float x, float y) {
    const float cx = std::clamp(x, r, static_cast<float>(w) - r), cy = std::clamp(y, r, static_cast<float>(h) - r);
    return (x - cx) * (x - cx) + (y - cy) * (y - cy) <= r * r;
  });
  return std::make_shared<eng::Sprite>(eng::Sprite{"rounded", std::move(img)});
}

// A five-pointed star: inside when inside one of the five triangles from the middle out
// to each point, between its two neighbouring notches, or in the inner pentagon.
std::shared_ptr<eng::Sprite> StarSprite() {
  // Drawn on the first call and shared from then on by the level-end stars and the particle
  // bursts, so a caller that changes the picture changes it for both.
  static const auto sprite = [] {
    constexpr int kSize = 64;
    std::vector<Vec2> rim;
    for (int i = 0; i < 10; ++i) {
      // Ten rim points 36 degrees apart, starting at a quarter turn: even ones are the tips, 30.72
      // pixels from the middle, and odd ones the notches, 12.8 pixels out.
      const float a = std::numbers::pi_v<float> * (0.5f + static_cast<float>(i) / 5);
      const float r = (i % 2 == 0 ? 0.48f : 0.2f) * kSize;
      rim.push_back(Vec2(kSize / 2.0f) + r * Vec2(std::cos(a), std::sin(a)));
    }
    const Vec2 c(kSize / 2.0f);
    // A cross product whose sign tells on which side of the line from a to b the point p lies;
    // zero means on the line.
    auto side = [](Vec2 a, Vec2 b, Vec2 p) { return (b.x - a.x) * (p.y - a.y) - (b.y - a.y) * (p.x - a.x); };
    auto img = Mask(kSize, kSize, [&](float x, float y) {
      const Vec2 p(x, y);
      // The star is tested as ten triangles, one from the centre to each rim edge. A sample is
      // inside when the three signs agree, whichever way the triangle winds, and zero counts as
      // inside, so no seam opens between neighbours.
      for (size_t i = 0; i < rim.size(); ++i) {
        const Vec2 a = rim[i], b = rim[(i + 1) % rim.size()];
        const float s0 = side(c, a, p), s1 = side(a, b, p), s2 = side(b, c, p);
        if ((s0 >= 0 && s1 >= 0 && s2 >= 0) || (s0 <= 0 && s1 <= 0 && s2 <= 0)) return true;
      }
      return false;
    });
    return std::make_shared<eng::Sprite>(eng::Sprite{"star", std::move(img)});
  }();
  return sprite;
}

// The position is in canvas units and not relative to the parent: callers that place something on
// a panel add the panel's own centre, as BuildLevelEnd does with at.
eng::Node& UiNode(eng::World& w, std::string name, eng::Node* parent, Vec2 at, Vec2 size) {
  eng::Node& n = MakeNode(w, std::move(name), parent);
  eng::ScreenAnchor::Place(n, Vec3(at, 0));
  n.AddComponent<eng::RectTransform>().size = size;
  return n;
}

eng::Text& Label(eng::Node& n, std::string text, int fontSize, eng::Color color) {
  auto& t = n.AddComponent<eng::Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  t.color = color;
  return t;
}

eng::Node& Panel(eng::World& w, std::string name, eng::Node* parent, Vec2 at, Vec2 size, float radius,
                 eng::Color color) {
  eng::Node& n = UiNode(w, std::move(name), parent, at, size);
  auto& img = n.AddComponent<eng::UiImage>();
  img.sprite = RoundedSprite(size, radius);
  img.color = color;
  return n;
}

// The Button goes on the outer node, which is the lip, and the face with its caption is a child.
// For the 174 high Next button the face is 165 high and raised by 8, so 12.5 units of lip show
// below it.
eng::Button& PillButton(eng::World& w, std::string name, eng::Node* parent, Vec2 at, Vec2 size, std::string caption,
                        int fontSize, eng::Color color) {
  // A darker lip under the pill reads as a pressable button.
  eng::Node& n = Panel(w, std::move(name), parent, at, size, size.y / 2, Shade(color, 0.8f));
  eng::Node& face = Panel(w, "Face", &n, at + Vec2(0, 8), size - Vec2(0, 9), size.y / 2, color);
  Label(face, std::move(caption), fontSize, {1, 1, 1, 1});
  return n.AddComponent<eng::Button>();
}

// Hands back two things: the panel as the result and its button through next, which BuildLevelUi
// stores in the LevelUi.
eng::Node& BuildLevelEnd(eng::World& w, eng::Node& canvas, eng::Button*& next, int level) {
  const Vec2 at(540, 705), size(900, 810);
  eng::Node& panel =
      Panel(w, "LevelEndUI", &canvas, at, size, 72, {1, 0.98f, 0.97f, 1});  // opaque: no tool shows through
  Panel(w, "Ribbon", &panel, at + Vec2(0, 322), {690, 144}, 72, kPink);
  Label(UiNode(w, "Title", &panel, at + Vec2(0, 325), {660, 120}), "Level Complete!", 60, {1, 1, 1, 1});
  for (int i = 0; i < 3; ++i) {
    // The stars stand at x offsets -195, 0 and 195 from the panel's centre; the middle one is 33
    // higher and is 195 wide against 156.
    const float x = (static_cast<float>(i) - 1) * 195, lift = i == 1 ? 33.0f : 0.0f;
    const float s = i == 1 ? 195.0f : 156.0f;
    eng::Node& star = UiNode(w, "Star" + std::to_string(i), &panel, at + Vec2(x, 90 + lift), {s, s});
    auto& img = star.AddComponent<eng::UiImage>();
    img.sprite = StarSprite();
    img.color = kGold;
  }
  Label(UiNode(w, "Praise", &panel, at + Vec2(0, -82), {780, 90}),
        "Kit " + std::to_string(level) + " is as good as new", 42, kInk);
  next = &PillButton(w, "NextButton", &panel, at + Vec2(0, -255), {495, 174}, "Next", 69, kPink);
  // Grows into place when shown.
  auto& grow = panel.AddComponent<Scale>();
  grow.initialScale = Vec3(0.3f);
  grow.targetScale = Vec3(1);
  panel.AddComponent<LevelEndShown>().level = level;
  panel.SetActive(false);
  return panel;
}

}  // namespace

// Channels stop at 1, so lightening a strong colour can shift its hue: kPink at 1.12 has its red
// cut from 1.075 to 1 while green and blue still rise.
eng::Color Shade(eng::Color c, float k) {
  return {std::min(1.0f, c.r * k), std::min(1.0f, c.g * k), std::min(1.0f, c.b * k), c.a};
}
eng::Color WithAlpha(eng::Color c, float a) { return {c.r, c.g, c.b, a}; }

eng::Node& BuildLevelCamera(eng::World& w, eng::Color background, const CameraPose& pose) {
  eng::Node& cam = MakeNode(w, "Main Camera", nullptr, {pose.position, {pose.pitch, 0, 0}});
  cam.SetTag("MainCamera");
  auto& camera = cam.AddComponent<eng::Camera>();
  camera.background = background;
  camera.fieldOfView = 60;
  return cam;
}

eng::Node& BuildTable(eng::World& w, float top, eng::Color color) {
  constexpr float kThickness = 0.4f;
  // The box is centred on its node, so the node goes half a thickness below the wanted top: a top
  // of -4.2 puts the centre at -4.4.
  eng::Node& floor = MakeShape(w, "Floor", nullptr, meshes::Box(), color,
                               {{0, top - kThickness / 2, 2}, {0, 0, 0}, {30, kThickness, 30}});
  floor.SetLayer(kSurfaceLayer);
  floor.AddComponent<eng::BoxCollider>();
  return floor;
}

eng::Camera& BuildLevelStage(eng::World& w, float tableTop, eng::Color table, const CameraPose& pose) {
  EnsureMusicNode(w);
  BuildAdsBootstrap(w);
  eng::Node& camNode = BuildLevelCamera(w, table, pose);
  BuildTable(w, tableTop, table);
  return *camNode.GetComponent<eng::Camera>();
}

eng::Node& BuildMat(eng::World& w, eng::Node* parent, float top, Vec2 centre, Vec2 size, eng::Color color) {
  eng::Node& mat = MakeNode(w, "Mat", parent, {{centre.x, top, centre.y}});
  // The round ends lie along x, so the mat has to be at least as wide as it is deep. A 6 by 4 mat
  // has r = 2, a middle part 2 long and ends centred 1 to either side. The pieces are 0.01 thick
  // and raised by half that, so they rest on top without sinking in.
  const float r = std::min(size.x, size.y) * 0.5f;
  // A stadium: a box between two round ends.
  MakeShape(w, "Middle", &mat, meshes::Box(), color, {{0, 0.005f, 0}, {0, 0, 0}, {size.x - 2 * r, 0.01f, size.y}});
  for (float side : {-1.0f, 1.0f})
    MakeShape(w, "End", &mat, meshes::Cylinder(), color,
              {{side * (size.x * 0.5f - r), 0.005f, 0}, {0, 0, 0}, {2 * r, 0.01f, 2 * r}});
  return mat;
}

// The canvas's children are numbered by the order they are made in here, so a node added between
// these four moves the play bar and the panel away from the places the header gives.
LevelUi BuildLevelUi(eng::World& w, int level, const std::string& hint) {
  LevelUi ui;
  eng::Node& canvas = MakeNode(w, "Canvas", nullptr);
  canvas.AddComponent<eng::Canvas>().renderMode = eng::Canvas::RenderMode::ScreenSpaceOverlay;
  ui.canvas = &canvas;

  // The hint sits low, by the player's thumb, under the tray and over the in-play bar.
  eng::Node& hintNode = Panel(w, "HintText", &canvas, {540, 267}, {840, 138}, 45, {0.30f, 0.16f, 0.28f, 0.72f});
  Label(hintNode, hint, 39, {1, 1, 1, 1});
  eng::ScreenAnchor::Pin(hintNode, eng::ScreenAnchor::Edge::Bottom);
  ui.hintText = &hintNode;

  // In line with Skip, across the bottom from it.
  eng::Node& title = Panel(w, "LevelTitle", &canvas, {192, 101}, {300, 81}, 40, {1, 1, 1, 0.85f});
  Label(title, "LEVEL " + std::to_string(level), 42, kPink);
  eng::ScreenAnchor::Pin(title, eng::ScreenAnchor::Edge::Bottom);

  // Skip hangs under its own bar node, so hiding the bar takes the button with it.
  eng::Node& bar = MakeNode(w, "PlayBar", &canvas);
  ui.skip = &PillButton(w, "SkipButton", &bar, {948, 93}, {240, 144}, "Skip", 42, {0.62f, 0.52f, 0.78f, 1});
  eng::ScreenAnchor::Pin(bar, eng::ScreenAnchor::Edge::Bottom);
  ui.playBar = &bar;

  // BuildLevelEnd also fills ui.next, so that pointer is null until this line has run.
  ui.levelEnd = &BuildLevelEnd(w, canvas, ui.next, level);
  return ui;
}

LevelCheers& BuildLevelCheers(eng::World& w, const LevelUi& ui, const eng::Camera& camera) {
  // Last on the canvas: over the level-end panel too.
  PlayFeedback& feedback = BuildFeedbackBadgeAndSounds(w, *ui.canvas, "LevelCheers");
  eng::Node& root = feedback.node();
  eng::ParticleSystem& sparkle = BuildStarBurst(w, "Sparkle", camera, 1.6f);
  // BuildStarBurst leaves the emission to its caller. Here nothing streams out, and a play gives a
  // single burst of twelve stars.
  sparkle.rate = 0;
  sparkle.burstOnPlay = 12;
  sparkle.size = 0.28f;
  feedback.sparkle = &sparkle;
  auto& cheers = root.AddComponent<LevelCheers>();
  cheers.levelEnd = ui.levelEnd;
  return cheers;
}

// Needs a LevelUi that BuildLevelUi has filled, since both button pointers are dereferenced.
void BindLevelButtons(const LevelUi& ui, eng::Behaviour& level) {
  BindClick(*ui.next, level, "Next");
  BindClick(*ui.skip, level, "Next");
}

StarPlaces StarsBeside(float spread) { return {{-spread, 0, 0}, {spread, 0, 0}}; }

void BuildStars(eng::World& w, Vec3 centre, const StarPlaces& places) {
  // Both stars share this one mesh; their size differs from it only through the node's scale.
  eng::MeshPtr star = meshes::Star(0.42f, 0.19f, 0.16f);
  for (auto [name, at, side] :
       {std::tuple{"StarLeft", places.left, -1.0f}, std::tuple{"StarRight", places.right, 1.0f}}) {
    // Both lean by the same 20 degrees but turn 30 degrees in opposite directions, so the pair is
    // mirrored about the kit.
    eng::Node& n = MakeShape(w, name, nullptr, star, kGold, {centre + at, {-20, side * 30, 0}, Vec3(places.scale)});
    n.AddComponent<Rotate>();
  }
}

namespace {
// A disc of radius 1 in the xz plane, dark in the middle and fading out to its rim.
eng::MeshPtr SoftDisc() {
  static const eng::MeshPtr disc = [] {
    auto m = std::make_shared<eng::Mesh>();
    m->name = "soft disc";
    constexpr int kSegments = 24;
    // Radius and alpha of three rings with 24 vertices each. The first has radius 0, so its
    // vertices coincide in the middle; that spends a few empty triangles but lets one loop join
    // both pairs of rings. The vertices are white, and the darkness comes from the colour given to
    // the shape.
    const struct { float r, alpha; } rings[] = {{0, 1}, {0.45f, 0.8f}, {1, 0}};
    for (const auto& ring : rings)
      for (int s = 0; s < kSegments; ++s) {
        const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(s) / kSegments;
        m->positions.push_back({ring.r * std::cos(a), 0, ring.r * std::sin(a)});
        m->normals.push_back({0, 1, 0});
        m->colors.push_back({1, 1, 1, ring.alpha});
      }
    for (uint32_t ring = 0; ring + 1 < std::size(rings); ++ring)
      for (uint32_t s = 0; s < kSegments; ++s) {
        // The modulo closes the circle. In the outer band the last segment, s = 23, has in = 24
        // and out = 48, and joins vertices 47 and 71 back to 24 and 48.
        const uint32_t n = (s + 1) % kSegments, in = ring * kSegments, out = in + kSegments;
        m->indices.insert(m->indices.end(), {in + s, out + s, out + n, in + s, out + n, in + n});
      }
    return m;
  }();
  return disc;
}
}  // namespace

eng::ParticleSystem& BuildStarBurst(eng::World& w, const char* name, const eng::Camera& camera, float reach) {
  eng::Node& n = MakeNode(w, name, nullptr);
  // Copied once, so a camera that turns later does not take the burst with it.
  n.SetRotation(camera.node().rotation());  // the burst spreads in the screen's plane
  auto& burst = n.AddComponent<eng::ParticleSystem>();
  burst.sprite = StarSprite()->image;
  burst.colors = {kGold, kStarPink};
  burst.size = 0.3f;
  burst.speed = 0;
  burst.spread = reach;
  burst.lifetime = 0.6f;
  burst.gravity = 1.5f;
  burst.fadeSeconds = 0.25f;
  return burst;
}

void AddCarriedShadow(eng::World& w, eng::Node& part, float radius, float bottom) {
  // The disc is a root node and not a child of the part, so the part's own turning and scaling do
  // not carry over to it. CarriedShadow reaches it through the pointer set below.
  eng::Node& disc = MakeShape(w, part.name() + "Shadow", nullptr, SoftDisc(), {0.30f, 0.22f, 0.20f, 0.4f});
  disc.RequireComponent<eng::MeshRenderer>().castShadows = false;
  auto& shadow = part.AddComponent<CarriedShadow>();
  shadow.disc = &disc;
  // A mask with one bit for each layer: layer 10 gives 1024. Loose things on layer 8 are therefore
  // not taken for a surface.
  shadow.surfaceLayers = 1u << kSurfaceLayer;
  shadow.radius = radius;
  shadow.darkness = 0.4f;
  shadow.highest = 3;  // the parts wait about 2 over the table: still growing there
  shadow.bottom = bottom;
}

void MakeShadowSurface(eng::Node& node, eng::Vec2 size) {
  node.SetLayer(kSurfaceLayer);
  auto& box = node.AddComponent<eng::BoxCollider>();
  box.size = {size.x, 0.05f, size.y};
  // Half the thickness down, so the box spans -0.05 to 0 and its top face meets the node's origin.
  // The two numbers have to change together.
  box.center = {0, -0.025f, 0};
}

// Works out a scale for the pointer and a shift in the world, such that the point at depth 6 under
// the scaled pointer, plus the shift, lies under the finger at the item's height.
FingerMapping FollowFinger(const eng::Camera& camera, float height, Vec3 from, Vec3 to) {
  // Where the finger's ray meets the item's own height, and where the drag's fixed
  // depth puts it: both per screen axis (x moves x, y moves z for a camera that does not
  // turn sideways), the second affine in the pointer.
  auto onPlane = [&](Vec2 px) {
    const eng::Ray r = camera.ScreenPointToRay(px);
    // Distance along the ray to the plane: from y = 2.6 down to -4.2 with a direction y of -0.85,
    // t is 8. The ray must not run level, or this divides by zero.
    const float t = (height - r.origin.y) / r.direction.y;
    const Vec3 p = r.origin + r.direction * t;
    return Vec2(p.x, p.z);
  };
  auto atDepth = [&](Vec2 px) {
    const Vec3 p = camera.ScreenToWorldPoint({px.x, px.y, 6});
    return Vec2(p.x, p.z);
  };
  auto screen = [&](Vec3 p) {
    // The item's height replaces the point's own y, so only x and z of from and to matter.
    const Vec3 s = camera.WorldToScreenPoint({p.x, height, p.z});
    return Vec2(s.x, s.y);
  };
  const Vec2 a = screen(from), b = screen(to), mid = (a + b) * 0.5f;
  // World units per pixel at the fixed depth. One pixel is step enough, because that mapping is
  // affine and its rate is the same across the screen.
  const Vec2 slope(atDepth(mid + Vec2(1, 0)).x - atDepth(mid).x, atDepth(mid + Vec2(0, 1)).y - atDepth(mid).y);
  FingerMapping m;
  // Exact at both ends of the way along an axis the item really travels, else matching
  // the finger's pace in the middle (a sideways shift of the screen point that is only
  // perspective says nothing about the pace).
  auto fit = [](float pa, float pb, float wa, float wb, float rate, float depthRate) {
    // Going from -1 to 2 in the world over 400 pixels gives k = 0.0075; with a depth rate of 0.005
    // the pointer is scaled by 1.5. The two thresholds also keep a nearly straight drag from
    // dividing by a screen distance close to zero.
    const float k = std::abs(wb - wa) > 0.5f && std::abs(pb - pa) > 20 ? (wb - wa) / (pb - pa) : rate;
    return k / depthRate;
  };
  constexpr float kStep = 20;
  // Measured over 40 pixels centred on the middle of the way, since perspective makes the pace on
  // the plane vary across the screen. In rateZ the y of the result holds the world z.
  const float rateX = (onPlane(mid + Vec2(kStep, 0)).x - onPlane(mid - Vec2(kStep, 0)).x) / (2 * kStep);
  const float rateZ = (onPlane(mid + Vec2(0, kStep)).y - onPlane(mid - Vec2(0, kStep)).y) / (2 * kStep);
  const Vec2 wa = onPlane(a), wb = onPlane(b);
  m.direction.x = fit(a.x, b.x, wa.x, wb.x, rateX, slope.x);
  m.direction.y = fit(a.y, b.y, wa.y, wb.y, rateZ, slope.y);
  // The offset puts the finger's spot on the way's first end (both, where fitted).
  const Vec2 got = atDepth(a * m.direction);
  m.offset = {wa.x - got.x, 0, wa.y - got.y};
  return m;
}

}  // namespace content::levels
