#include "content/customers.h"

#include <algorithm>
#include <cmath>
#include <string>

#include "content/build.h"
#include "content/meshes.h"
#include "content/salon_layout.h"
#include "game/salon/character_selection.h"
#include "game/tools/grooming.h"
#include "game/tools/needle.h"
#include "platform/animation/animator.h"
#include "platform/physics/physics.h"
#include "platform/render/drawables.h"

namespace content {
namespace {

using eng::Color;
using eng::Vec3;

float RadiusOf(int customer) { return layout::kCustomerLooks[customer].headRadius; }

// A point on the head's surface at (x, y), lifted a little off the skin.
Vec3 OnFace(float r, float x, float y, float lift = 0.006f) {
  float z = std::sqrt(std::max(r * r - x * x - y * y, 0.0f));
  return {x, y, z + lift};
}

Color Darker(Color c, float f) { return {c.r * f, c.g * f, c.b * f, c.a}; }

constexpr Color kGold{0.95f, 0.78f, 0.25f, 1};
constexpr Color kMarker{0.15f, 0.65f, 0.95f, 1};
constexpr Color kDirt{0.45f, 0.33f, 0.20f, 1};
constexpr Color kBlackHead{0.12f, 0.10f, 0.08f, 1};

void BuildBody(eng::World& w, eng::Node& model, int i) {
  const auto& look = layout::kCustomerLooks[i];
  const float r = look.headRadius, h = layout::kHeadHeight;
  MakeShape(w, "Body", &model, meshes::Box(), look.shirt, {{0, 1.25f, 0}, {0, 0, 0}, {0.78f, 1.25f, 0.45f}});
  MakeShape(w, "Legs", &model, meshes::Box(), Darker(look.shirt, 0.5f), {{0, 0.3f, 0.3f}, {0, 0, 0}, {0.62f, 0.3f, 0.95f}});
  MakeShape(w, "Neck", &model, meshes::Cylinder(), look.skin, {{0, 1.95f, 0}, {0, 0, 0}, {0.2f, 0.3f, 0.2f}});
  MakeShape(w, "Head", &model, meshes::Sphere(), look.skin, {{0, h, 0}, {0, 0, 0}, Vec3(2 * r)});
  MakeShape(w, "Hair", &model, meshes::Sphere(), look.hair,
            {{0, h + 0.07f, -0.04f}, {0, 0, 0}, {2 * r + 0.03f, 1.7f * r, 2 * r}});
  if (look.longHair)
    MakeShape(w, "LongHair", &model, meshes::Box(), look.hair, {{0, h - 0.2f, -0.16f}, {0, 0, 0}, {2 * r + 0.05f, 0.55f, 0.14f}});
  MakeShape(w, "NoseTip", &model, meshes::Sphere(), Darker(look.skin, 0.95f),
            {Vec3(0, h, 0) + OnFace(r, 0, -0.03f, 0.0f), {0, 0, 0}, Vec3(0.07f)});
  MakeShape(w, "Mouth", &model, meshes::Box(), {0.75f, 0.30f, 0.32f, 1},
            {Vec3(0, h, 0) + OnFace(r, 0, -0.13f, 0.0f), {0, 0, 0}, {0.1f, 0.02f, 0.02f}});
  for (float side : {-1.0f, 1.0f})
    MakeShape(w, side < 0 ? "LeftEarShape" : "RightEarShape", &model, meshes::Sphere(), Darker(look.skin, 0.92f),
              {{side * r, h - 0.02f, 0}, {0, 0, 0}, {0.05f, 0.16f, 0.1f}});
}

eng::SkinnedMesh* BuildEyes(eng::World& w, eng::Node& model, int i) {
  const float r = RadiusOf(i);
  eng::Node& eyes = MakeNode(w, "Eyes", &model, {Vec3(0, layout::kHeadHeight, 0) + OnFace(r, 0, 0.06f, 0.0f), {0, 0, 0}, Vec3(0.075f)});
  auto& mesh = eyes.AddComponent<eng::SkinnedMesh>();
  mesh.mesh = meshes::Eyes();
  mesh.color = {0.12f, 0.18f, 0.25f, 1};
  eyes.AddComponent<EyeMovement>();
  return &mesh;
}

void BuildAnimator(eng::Node& model) {
  auto& animator = model.AddComponent<eng::Animator>();
  animator.parameters = {"sit", "stand", "Male", "Female"};
  // Standing up raises the event that branches into the man's or the woman's walk.
  animator.clips = {{"sit", {}}, {"stand", {{0.6f, "Stand"}}}, {"Male", {}}, {"Female", {}}};
  model.AddComponent<AnimationEvents>();
}

// Head-space positions of every group's points, one list per group.
const std::vector<Vec3>& PointsOf(int customer, int group) {
  static std::vector<std::vector<Vec3>> table[layout::kCustomers];
  auto& groups = table[customer];
  if (groups.empty()) {
    const float r = RadiusOf(customer);
    groups.resize(kGroups);
    for (float y : {-0.09f, -0.03f, 0.04f}) {
      float z = y < -0.06f ? 0.02f : 0.04f;
      groups[static_cast<int>(Group::RightEar)].push_back({r + 0.012f, y, z});
      groups[static_cast<int>(Group::LeftEar)].push_back({-r - 0.012f, y, z});
    }
    groups[static_cast<int>(Group::Nose)] = {OnFace(r, -0.03f, -0.04f, 0.03f), OnFace(r, 0.03f, -0.04f, 0.03f)};
    groups[static_cast<int>(Group::LeftEye)] = {OnFace(r, -0.085f, 0.125f), OnFace(r, -0.135f, 0.1f)};
    groups[static_cast<int>(Group::RightEye)] = {OnFace(r, 0.085f, 0.125f), OnFace(r, 0.135f, 0.1f)};
    groups[static_cast<int>(Group::Lip)] = {OnFace(r, -0.04f, -0.135f), OnFace(r, 0.04f, -0.135f),
                                            OnFace(r, 0.0f, -0.16f)};
  }
  return groups[group];
}

// The needle's or loop's angles for a group: its down axis points into the head.
Vec3 ToolAnglesFor(int group) {
  switch (static_cast<Group>(group)) {
    case Group::RightEar:
    case Group::LeftEar: return {285, 0, 0};
    case Group::LeftEye:
    case Group::RightEye: return {280, 0, 10};
    default: return {290, 0, 0};
  }
}

eng::Node& BuildPinPoints(eng::World& w, eng::Node& model, int i) {
  eng::Node& root = MakeNode(w, "PinPoints", &model, {{0, layout::kHeadHeight, 0}});
  static const char* kNames[kGroups] = {"RightEar", "LeftEar", "Nose", "LeftEye", "RightEye", "Lip"};
  for (int g = 0; g < kGroups; ++g) {
    Vec3 centre = GroupCentre(i, g);
    eng::Node& group = MakeNode(w, kNames[g], &root, {centre});
    group.AddComponent<ToolRotaionValue>().rotationValue = ToolAnglesFor(g);
    group.AddComponent<PinPoints>().placedRotation = ToolAnglesFor(g);
    const auto& points = PointsOf(i, g);
    for (size_t p = 0; p < points.size(); ++p) {
      eng::Node& point = MakeShape(w, "Point" + std::to_string(p), &group, meshes::Ball(0.03f), kMarker,
                                   {points[p] - centre, {0, 0, 0}, Vec3(0.5f)});
      point.SetTag("PinPoint");
      point.AddComponent<eng::SphereCollider>().radius = 0.03f;
      eng::Node& attachment = MakeShape(w, "Attachment", &point, meshes::Ball(0.022f), kGold);
      attachment.SetActive(false);
    }
    group.SetActive(false);
  }
  return root;
}

eng::Node& BuildDust(eng::World& w, eng::Node& model, int i) {
  const float r = RadiusOf(i);
  eng::Node& root = MakeNode(w, "Dust", &model, {{0, layout::kHeadHeight, 0}});
  const Vec3 spots[] = {OnFace(r, -0.12f, -0.06f), OnFace(r, 0.12f, -0.06f), OnFace(r, 0.0f, 0.17f),
                        OnFace(r, -0.07f, -0.17f), OnFace(r, 0.07f, -0.17f)};
  int n = 0;
  for (Vec3 s : spots) {
    eng::Node& patch = MakeNode(w, "DustPatch" + std::to_string(n++), &root, {s});
    MakeShape(w, "Dirt", &patch, meshes::Sphere(), kDirt, {{0, 0, 0}, {0, 0, 0}, {0.085f, 0.065f, 0.012f}});
    patch.SetActive(false);
  }
  return root;
}

eng::Node& BuildBeard(eng::World& w, eng::Node& model, int i) {
  const auto& look = layout::kCustomerLooks[i];
  const float r = look.headRadius;
  const bool male = i >= 3;
  eng::Node& beard = MakeNode(w, "Beard", &model, {{0, layout::kHeadHeight, 0}});
  eng::Node& stubble = MakeNode(w, "Stubble", &beard);
  if (male)
    MakeShape(w, "Shadow", &stubble, meshes::Sphere(), Darker(look.hair, 0.8f),
              {OnFace(r, 0, -0.19f, -0.07f), {0, 0, 0}, {2 * r * 0.75f, r * 0.4f, r * 0.9f}});
  eng::Node& patches = MakeNode(w, "Patches", &beard);
  const Vec3 spots[] = {OnFace(r, -0.15f, -0.11f), OnFace(r, 0.15f, -0.11f), OnFace(r, -0.09f, -0.18f),
                        OnFace(r, 0.09f, -0.18f),  OnFace(r, -0.03f, -0.215f), OnFace(r, 0.03f, -0.215f)};
  int n = 0;
  for (Vec3 s : spots) {
    eng::Node& patch = MakeNode(w, "BeardPatch" + std::to_string(n++), &patches, {s});
    patch.AddComponent<eng::BoxCollider>().size = {0.05f, 0.05f, 0.06f};
    MakeShape(w, "Hair", &patch, meshes::Box(), Darker(look.hair, 0.7f), {{0, 0, 0}, {0, 0, 0}, {0.055f, 0.05f, 0.02f}});
  }
  patches.SetActive(false);
  return beard;
}

eng::Node& BuildBlackHeads(eng::World& w, eng::Node& model, int i) {
  const float r = RadiusOf(i);
  eng::Node& root = MakeNode(w, "BlackHeads", &model, {{0, layout::kHeadHeight, 0}});
  const Vec3 spots[] = {OnFace(r, -0.022f, -0.025f, 0.028f), OnFace(r, 0.022f, -0.025f, 0.028f),
                        OnFace(r, -0.1f, -0.04f), OnFace(r, 0.1f, -0.04f)};
  int n = 0;
  for (Vec3 s : spots) {
    eng::Node& spot = MakeShape(w, "BlackHead" + std::to_string(n++), &root, meshes::Ball(0.007f), kBlackHead, {s});
    spot.SetActive(false);
  }
  return root;
}

eng::Node& BuildStripPlaces(eng::World& w, eng::Node& model, int i) {
  const float r = RadiusOf(i);
  eng::Node& root = MakeNode(w, "StripPlaces", &model, {{0, layout::kHeadHeight, 0}});
  struct Place {
    const char* name;
    Vec3 at;
    Vec3 outline;
  };
  const Place places[] = {{"NoseStrip", OnFace(r, 0, -0.02f, 0.035f), {0.09f, 0.035f, 0.004f}},
                          {"ForeheadStrip", OnFace(r, 0, 0.19f), {0.16f, 0.045f, 0.004f}},
                          {"ChinStrip", OnFace(r, 0, -0.2f), {0.1f, 0.04f, 0.004f}}};
  for (const Place& p : places) {
    eng::Node& place = MakeNode(w, p.name, &root, {p.at});
    MakeNode(w, "Anchor", &place);  // child 0: where the strip is laid
    MakeShape(w, "Outline", &place, meshes::Box(), {1, 1, 1, 0.5f}, {{0, 0, 0}, {0, 0, 0}, p.outline});
    place.SetActive(false);
  }
  // The forehead strip is wider than the tool's piece.
  root.child(1).AddComponent<Scaler>().Scale = {1.6f, 1.1f, 1};
  return root;
}

}  // namespace

std::vector<Vec3> GroupPoints(int customer, int group) { return PointsOf(customer, group); }

Vec3 GroupCentre(int customer, int group) {
  const auto& pts = PointsOf(customer, group);
  Vec3 sum(0);
  for (Vec3 p : pts) sum += p;
  return sum / static_cast<float>(pts.size());
}

Vec3 SeatedWorld(Vec3 headSpace) {
  // Yaw 180 turns model +x to world -x and model +z to world -z.
  return layout::kSeat + Vec3(0, layout::kHeadHeight, 0) + Vec3(-headSpace.x, headSpace.y, -headSpace.z);
}

std::vector<CustomerParts> BuildCustomers(eng::World& world, eng::Node& parent) {
  std::vector<CustomerParts> out;
  for (int i = 0; i < layout::kCustomers; ++i) {
    eng::Node& model = MakeNode(world, "Customer" + std::to_string(i), &parent,
                                {layout::kStart, {0, layout::kStartYaw, 0}});
    BuildAnimator(model);
    BuildBody(world, model, i);
    CustomerParts parts;
    parts.model = &model;
    parts.eyes = BuildEyes(world, model, i);
    parts.pinPoints = &BuildPinPoints(world, model, i);
    parts.dust = &BuildDust(world, model, i);
    parts.beard = &BuildBeard(world, model, i);
    parts.blackHeads = &BuildBlackHeads(world, model, i);
    parts.strips = &BuildStripPlaces(world, model, i);
    model.SetActive(false);
    out.push_back(parts);
  }
  return out;
}

}  // namespace content
