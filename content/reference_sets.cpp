#include "content/reference_sets.h"

#include <algorithm>
#include <cmath>
#include <initializer_list>
#include <string>
#include <vector>

#include "content/build.h"
#include "content/customers.h"
#include "content/salon_layout.h"
#include "game/salon/work_framing.h"
#include "game/tools/pointer_drag.h"
#include "platform/core/template.h"
#include "platform/core/world.h"
#include "platform/render/camera.h"

namespace content {
namespace {

using eng::Vec3;

struct CameraShot {
  const char* name;
  Vec3 position;
  Vec3 target;
  float fieldOfView;
};

// A camera a tool is dragged under: straight along +z, centred on `centre`, as far from
// the depth `workZ` as shows one unit as drag::kPixelsPerUnit pointer pixels there.
CameraShot WorkShot(const char* name, Vec3 centre, float workZ) {
  const Vec3 at(centre.x, centre.y, workZ - WorkCameraDistance());
  return {name, at, at + Vec3(0, 0, 1), layout::kWorkFieldOfView};
}

Vec3 Seated(const eng::Model& customer, Group g) { return SeatedWorld(GroupCentre(customer, static_cast<int>(g))); }

// Where a head-space position is once the customer has turned to show `group`: a left
// turn (yaw 90) for group 0, a right turn (yaw 270) for group 1, else the seated front.
Vec3 Shown(int group, Vec3 headSpace) {
  const Vec3 head = SeatedWorld(Vec3(0));
  if (group == static_cast<int>(Group::RightEar)) return head + Vec3(headSpace.z, headSpace.y, -headSpace.x);
  if (group == static_cast<int>(Group::LeftEar)) return head + Vec3(-headSpace.z, headSpace.y, headSpace.x);
  return SeatedWorld(headSpace);
}

// The depth a tool works at in front of the nearest of its targets.
float InFrontOf(const std::vector<Vec3>& worldTargets, float clearance = layout::kToolClearance) {
  float z = SeatedWorld(Vec3(0)).z;
  for (Vec3 p : worldTargets) z = std::min(z, p.z);
  return z - clearance;
}

std::vector<Vec3> GroupsShown(const eng::Model& customer, std::initializer_list<Group> groups) {
  std::vector<Vec3> out;
  for (Group g : groups)
    for (Vec3 p : GroupPoints(customer, static_cast<int>(g))) out.push_back(Shown(static_cast<int>(g), p));
  return out;
}

std::vector<Vec3> SpotsSeated(const eng::Model& customer, const std::string& prefix, size_t first = 99) {
  std::vector<Vec3> out;
  for (Vec3 s : SpotMarkers(customer, prefix))
    if (out.size() < first) out.push_back(SeatedWorld(s));
  return out;
}

// The tufts stand out of the skin, so the clipper rides further out.
constexpr float kClipperClearance = 0.03f;
// The highlighter's ray starts at its tip and finds nothing it starts inside: the tip stays
// clear of a hovered point's ball (radius 0.021).
constexpr float kHighlighterClearance = 0.03f;
// The face view's centre below the head's centre: the face's points clear of the hint
// and the stroke meter at the top, its chin well above the bottom edge.
constexpr float kFaceViewDrop = 0.02f;
// Each tool waits this far to the right of the view's centre, clear of the face's middle.
constexpr float kRestAside = 0.1f;
constexpr float kNibAside = 0.05f;
// How far above the screen's bottom edge the rack's pieces reach at the lowest (units).
constexpr float kRackBottomMargin = 0.02f;

eng::Node& BuildReferenceSet(eng::World& w, eng::Node* parent, int i, const eng::Model& customer) {
  const Vec3 head = SeatedWorld(Vec3(0));
  const Vec3 nose = Seated(customer, Group::Nose);
  const Vec3 leftEye = Seated(customer, Group::LeftEye);
  const Vec3 rightEye = Seated(customer, Group::RightEye);

  // The depths the tools work at, each in front of what it works on.
  const float pierceZ = InFrontOf(GroupsShown(customer, {Group::Nose, Group::Lip, Group::RightEar, Group::LeftEar}),
                                  kHighlighterClearance);
  const float loopZ = InFrontOf(GroupsShown(customer, {Group::Nose, Group::Lip, Group::LeftEye, Group::RightEye}));
  const float eyeZ = InFrontOf(GroupsShown(customer, {Group::LeftEye, Group::RightEye}), kHighlighterClearance);
  const float earZ = InFrontOf(GroupsShown(customer, {Group::RightEar, Group::LeftEar}));
  const float dustZ = InFrontOf(SpotsSeated(customer, "Dust", 4));  // the draw takes one of the first four
  const float stripZ = InFrontOf(SpotsSeated(customer, "Strip"));
  const float removerZ = InFrontOf(SpotsSeated(customer, "BlackHead"));
  const float beardZ = InFrontOf(SpotsSeated(customer, "Beard"), kClipperClearance);

  eng::Node& set = MakeNode(w, "ReferenceSet" + std::to_string(i), parent);
  eng::Node& cameras = MakeNode(w, "Cameras", &set);
  const CameraShot shots[] = {
      {"Opening", {-0.9f, 2.8f, -6.6f}, {-2.3f, 1.7f, -1.6f}, 60},
      // The face view serves tools at several depths: 1:1 halfway between the nearest and the farthest.
      WorkShot("Face", head - Vec3(0, kFaceViewDrop, 0),
               (std::min({pierceZ, loopZ, earZ, dustZ, stripZ, beardZ}) +
                std::max({pierceZ, loopZ, earZ, dustZ, stripZ, beardZ})) /
                   2),
      WorkShot("RightEye", rightEye, eyeZ),
      WorkShot("LeftEye", leftEye, eyeZ),
      {"EndOfVisit", {-2.25f, 2.9f, -6.4f}, {-2.1f, 2.3f, -1.8f}, 60},  // the customer stands
      WorkShot("BlackHeadRemover", nose, removerZ),
  };
  for (const CameraShot& s : shots) {
    eng::Node& cam = MakeNode(w, s.name, &cameras, {s.position});
    LookAt(cam, s.target);
    cam.AddComponent<eng::VirtualCamera>().fieldOfView = s.fieldOfView;
  }
  // The face view leans for a task's spot and stands low for the rack's pieces.
  auto& framing = cameras.child(1).AddComponent<WorkFraming>();
  framing.rackReach = layout::kRackPiecesReach;
  framing.bottomRoom = layout::kScreen.y * 0.5f / drag::kPixelsPerUnit - kRackBottomMargin;

  // Each tool waits to the right of what it works on, inside its camera's view, clear of
  // the hint above and of the rack's pieces below.
  eng::Node& places = MakeNode(w, "ToolPlaces", &set);
  // The highlighter leans out to the right of its nib, so it waits nearer the middle.
  const float right = head.x + kRestAside, nibRight = head.x + kNibAside;
  const Vec3 placesAt[] = {
      {nibRight, head.y - 0.1f, pierceZ},                  // 0 common rest, highlighter
      {leftEye.x + kNibAside, leftEye.y - 0.1f, eyeZ},     // 1 highlighter, left eye: over the cheek,
      {rightEye.x - kRestAside, rightEye.y - 0.1f, eyeZ},  // 2 and right eye: clear of the brow's points
      {right, head.y + 0.02f, loopZ},                      // 3 loop
      {right, head.y + 0.05f, earZ},                       // 4 needle
      {right, head.y - 0.02f, dustZ},                      // 5 spray bottle, hanging below its nozzle
      {head.x + 0.08f, head.y + 0.05f, stripZ},            // 6 blackhead strip, as wide as the forehead's
      {nose.x + 0.09f, nose.y - 0.06f, removerZ},          // 7 blackhead remover
      {right + 0.03f, head.y - 0.14f, beardZ},             // 8 clipper, beside the beard, its body below
  };
  int n = 0;
  for (Vec3 p : placesAt) MakeNode(w, "Place" + std::to_string(n++), &places, {p});
  return set;
}

}  // namespace

float WorkCameraDistance() {
  const float halfHeight = layout::kScreen.y * 0.5f;
  return halfHeight / (drag::kPixelsPerUnit * std::tan(glm::radians(layout::kWorkFieldOfView * 0.5f)));
}

void RegisterReferenceSets(eng::World& world, const std::shared_ptr<eng::ModelLibrary>& models) {
  for (int i = 0; i < layout::kCustomers; ++i) {
    const std::string path = "ReferenceTransforms/" + std::to_string(i);
    // The lambda holds its own copies of i and the shared pointer, so the library outlives this
    // call. The model pointer lasts until BuildReferenceSet returns, and the set keeps only
    // computed positions.
    world.RegisterTemplate(path, eng::Template(path, [i, models](eng::World& w, eng::Node* parent) -> eng::Node& {
                             return BuildReferenceSet(w, parent, i, *CustomerModel(*models, w.context(), i));
                           }));
  }
}

}  // namespace content
