#include "content/customers.h"

#include <memory>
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
#include "platform/render/model_skin.h"
#include "platform/render/model_template.h"

namespace content {
namespace {

using eng::Color;
using eng::Vec3;

constexpr Color kGold{0.95f, 0.78f, 0.25f, 1};
constexpr Color kMarker{0.15f, 0.65f, 0.95f, 1};
constexpr Color kDirt{0.45f, 0.33f, 0.20f, 1};
constexpr Color kBlackHead{0.12f, 0.10f, 0.08f, 1};

constexpr const char* kGroupNames[kGroups] = {"RightEar", "LeftEar", "Nose", "LeftEye", "RightEye", "Lip"};
constexpr int kBeardPatches = 6;

// A marker's place relative to the head centre (model axes); the markers are root
// nodes of the model, in model space with the customer seated.
Vec3 HeadSpace(const eng::ModelNode& marker) { return marker.position - Vec3(0, layout::kHeadHeight, 0); }

// Head-space places of the markers prefix_0, prefix_1, ... in order.
std::vector<Vec3> Markers(const eng::Model& model, const std::string& prefix) {
  std::vector<Vec3> out;
  for (int k = 0;; ++k) {
    const int n = model.FindNode(prefix + "_" + std::to_string(k));
    if (n < 0) break;
    out.push_back(HeadSpace(model.nodes[n]));
  }
  return out;
}

// Moves the node built for model node `name` under a new parent, keeping its pose.
eng::Node* Adopt(const std::vector<eng::Node*>& built, const eng::Model& model, const char* name, eng::Node& parent) {
  const int n = model.FindNode(name);
  eng::Node* node = n >= 0 ? built[n] : nullptr;
  if (node) node->SetParent(&parent);
  return node;
}

struct Rig {
  eng::Node* headCentre = nullptr;
  std::vector<eng::Node*> built;
};

// The model's rig (skeleton, skinned body, the head's parts on the head bone) under the
// customer's node; the head's parts move to "Head", which follows the head bone.
Rig BuildRig(eng::World& w, eng::Node& model, int i, const eng::Model& file) {
  Rig rig;
  const int root = file.FindNode("Rig");
  if (root < 0) {
    eng::World::ReportSetupError(&model, "customer model " + CustomerModelPath(i) + " has no node 'Rig'");
    return rig;
  }
  eng::Node& built = eng::InstantiateModel(w, file, &model, root);
  rig.built = eng::BuiltNodes(built, file, root);
  eng::BindSkins(file, rig.built);
  const int centre = file.FindNode("HeadCentre");
  if (centre >= 0) rig.headCentre = rig.built[centre];
  return rig;
}

eng::Node& BuildHead(eng::World& w, eng::Node& model, const eng::Model& file, const Rig& rig) {
  eng::Node& head = MakeNode(w, "Head", &model, {{0, layout::kHeadHeight, 0}});
  for (const char* part : {"HeadSkin", "Lips", "Brows", "EyeWhites", "Hair"}) Adopt(rig.built, file, part, head);
  return head;
}

eng::SkinnedMesh* BuildEyes(eng::World& w, eng::Node& model, int i, const eng::Model& file, const Rig& rig) {
  // The lids: blend shape 0 closes them.
  eng::Node* eyes = Adopt(rig.built, file, "Eyes", model);
  if (!eyes || !eyes->GetComponent<eng::SkinnedMesh>()) {
    eng::World::ReportSetupError(&model, "customer model " + CustomerModelPath(i) + " has no blinking 'Eyes'");
    eyes = &MakeNode(w, "Eyes", &model, {{0, layout::kHeadHeight, 0}});
    eyes->AddComponent<eng::SkinnedMesh>().mesh = meshes::Eyes();
  }
  eyes->AddComponent<EyeMovement>();
  return eyes->GetComponent<eng::SkinnedMesh>();
}

void BuildAnimator(eng::Node& model, const eng::ModelPtr& file, const Rig& rig) {
  auto& animator = model.AddComponent<eng::Animator>();
  animator.parameters = {"sit", "stand", "Male", "Female"};
  // Standing up raises the event that branches into the man's or the woman's walk out.
  animator.clips = {
      {"sit", {}, "Sit"}, {"stand", {{0.6f, "Stand"}}, "Stand"}, {"Male", {}, "Male"}, {"Female", {}, "Female"}};
  for (const char* name : {"Walk", "Sit", "Stand", "Male", "Female", "Seated"})
    animator.motions.push_back(eng::BindMotion(file, name, rig.built, std::string_view(name) == "Walk"));
  animator.entryMotion = "Walk";
  model.AddComponent<AnimationEvents>();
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

eng::Node& BuildPinPoints(eng::World& w, eng::Node& model, const eng::Model& file) {
  eng::Node& root = MakeNode(w, "PinPoints", &model, {{0, layout::kHeadHeight, 0}});
  for (int g = 0; g < kGroups; ++g) {
    Vec3 centre = GroupCentre(file, g);
    eng::Node& group = MakeNode(w, kGroupNames[g], &root, {centre});
    group.AddComponent<ToolRotaionValue>().rotationValue = ToolAnglesFor(g);
    group.AddComponent<PinPoints>().placedRotation = ToolAnglesFor(g);
    const std::vector<Vec3> points = GroupPoints(file, g);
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

eng::Node& BuildDust(eng::World& w, eng::Node& model, const eng::Model& file) {
  eng::Node& root = MakeNode(w, "Dust", &model, {{0, layout::kHeadHeight, 0}});
  int n = 0;
  for (Vec3 s : Markers(file, "Dust")) {
    eng::Node& patch = MakeNode(w, "DustPatch" + std::to_string(n++), &root, {s});
    // The patch's own scale is what the washing shrinks; its dirt is drawn to the face.
    const float f = layout::kFaceSize;
    MakeShape(w, "Dirt", &patch, meshes::Sphere(), kDirt, {{0, 0, 0}, {0, 0, 0}, {0.085f * f, 0.065f * f, 0.012f}});
    patch.SetActive(false);
  }
  return root;
}

// Child 0 is what stays after a shave (a man's stubble); child 1 the patches the
// clipper cuts, each a box collider carrying its tuft of the model's beard.
eng::Node& BuildBeard(eng::World& w, eng::Node& model, const eng::Model& file, const Rig& rig) {
  eng::Node& beard = MakeNode(w, "Beard", &model, {{0, layout::kHeadHeight, 0}});
  eng::Node& stubble = MakeNode(w, "Stubble", &beard);
  Adopt(rig.built, file, "Stubble", stubble);
  eng::Node& patches = MakeNode(w, "Patches", &beard);
  const std::vector<Vec3> spots = Markers(file, "Beard");
  for (size_t n = 0; n < spots.size() && n < kBeardPatches; ++n) {
    eng::Node& patch = MakeNode(w, "BeardPatch" + std::to_string(n), &patches, {spots[n]});
    patch.AddComponent<eng::BoxCollider>().size = {0.05f, 0.05f, 0.06f};
    if (eng::Node* tuft = Adopt(rig.built, file, ("BeardPatch" + std::to_string(n)).c_str(), patch))
      tuft->SetName("Hair");
  }
  patches.SetActive(false);
  return beard;
}

eng::Node& BuildBlackHeads(eng::World& w, eng::Node& model, const eng::Model& file) {
  eng::Node& root = MakeNode(w, "BlackHeads", &model, {{0, layout::kHeadHeight, 0}});
  int n = 0;
  for (Vec3 s : Markers(file, "BlackHead")) {
    eng::Node& spot = MakeShape(w, "BlackHead" + std::to_string(n++), &root, meshes::Ball(0.007f), kBlackHead, {s});
    spot.SetActive(false);
  }
  return root;
}

eng::Node& BuildStripPlaces(eng::World& w, eng::Node& model, const eng::Model& file) {
  eng::Node& root = MakeNode(w, "StripPlaces", &model, {{0, layout::kHeadHeight, 0}});
  struct Place {
    const char* name;
    Vec3 outline;
  };
  const Place places[] = {{"NoseStrip", {0.09f, 0.035f, 0.004f}},
                          {"ForeheadStrip", {0.16f, 0.045f, 0.004f}},
                          {"ChinStrip", {0.1f, 0.04f, 0.004f}}};
  const std::vector<Vec3> spots = Markers(file, "Strip");
  for (size_t k = 0; k < std::size(places) && k < spots.size(); ++k) {
    eng::Node& place = MakeNode(w, places[k].name, &root, {spots[k]});
    MakeNode(w, "Anchor", &place);  // child 0: where the strip is laid
    // Drawn to the face's size, as the strip laid on it is.
    const Vec3 outline = places[k].outline * Vec3(layout::kFaceSize, layout::kFaceSize, 1);
    MakeShape(w, "Outline", &place, meshes::Box(), {1, 1, 1, 0.5f}, {{0, 0, 0}, {0, 0, 0}, outline});
    place.SetActive(false);
  }
  // The forehead strip is wider than the tool's piece.
  root.child(1).AddComponent<Scaler>().Scale = {1.6f, 1.1f, 1};
  return root;
}

}  // namespace

std::string CustomerModelPath(int customer) { return "customers/customer" + std::to_string(customer); }

std::vector<Vec3> GroupPoints(const eng::Model& customer, int group) {
  return group >= 0 && group < kGroups ? Markers(customer, std::string("Pin_") + kGroupNames[group])
                                       : std::vector<Vec3>{};
}

std::vector<Vec3> SpotMarkers(const eng::Model& customer, const std::string& prefix) {
  return Markers(customer, prefix);
}

Vec3 GroupCentre(const eng::Model& customer, int group) {
  const std::vector<Vec3> pts = GroupPoints(customer, group);
  Vec3 sum(0);
  for (Vec3 p : pts) sum += p;
  return pts.empty() ? sum : sum / static_cast<float>(pts.size());
}

eng::ModelPtr CustomerModel(eng::ModelLibrary& library, eng::Context& context, int customer) {
  if (eng::ModelPtr model = library.Load(context, CustomerModelPath(customer))) return model;
  static const eng::ModelPtr empty = std::make_shared<const eng::Model>();
  return empty;
}

Vec3 PhotoHead() {
  // The stand clip ends with the hips risen by kStandRise and the body over the feet,
  // kStandForward ahead of the seat; the staging then steps kStepAway further.
  constexpr float kStandRise = 0.575f, kStandForward = 0.62f, kStepAway = 0.16f;
  return SeatedWorld({0, kStandRise, kStandForward + kStepAway});
}

Vec3 SeatedWorld(Vec3 headSpace) {
  // Yaw 180 turns model +x to world -x and model +z to world -z.
  return layout::kSeat + Vec3(0, layout::kHeadHeight, 0) + Vec3(-headSpace.x, headSpace.y, -headSpace.z);
}

std::vector<eng::Node*> BuildCustomerNodes(eng::World& world, eng::Node& parent) {
  std::vector<eng::Node*> out;
  for (int i = 0; i < layout::kCustomers; ++i) {
    eng::Node& model =
        MakeNode(world, "Customer" + std::to_string(i), &parent, {layout::kStart, {0, layout::kStartYaw, 0}});
    model.SetActive(false);
    out.push_back(&model);
  }
  return out;
}

CustomerParts BuildCustomer(eng::World& world, eng::Node& model, int i, const eng::ModelPtr& file) {
  Rig rig = BuildRig(world, model, i, *file);
  BuildAnimator(model, file, rig);
  CustomerParts parts;
  parts.model = &model;
  eng::Node& head = BuildHead(world, model, *file, rig);
  parts.eyes = BuildEyes(world, model, i, *file, rig);
  parts.pinPoints = &BuildPinPoints(world, model, *file);
  parts.dust = &BuildDust(world, model, *file);
  parts.beard = &BuildBeard(world, model, *file, rig);
  parts.blackHeads = &BuildBlackHeads(world, model, *file);
  parts.strips = &BuildStripPlaces(world, model, *file);
  // Everything on the face rides on the head bone.
  if (rig.headCentre) {
    auto& animator = model.RequireComponent<eng::Animator>();
    for (eng::Node* n :
         {&head, &parts.eyes->node(), parts.pinPoints, parts.dust, parts.beard, parts.blackHeads, parts.strips})
      animator.Attach(*n, *rig.headCentre);
  }
  return parts;
}

}  // namespace content
