/*
 * Lays out, for each customer, the viewpoints and tool positions that suit that customer's face.
 * Registration only stores a builder per customer; when a set is instantiated, the builder loads
 * the model, measures its nose, eyes and beard, and carries those points from head space to seated
 * world space. Cameras and places are then made as offsets from these points, and their creation
 * order fixes the index each is found by.
 */
#include "content/reference_sets.h"

#include <string>

#include "content/build.h"
#include "content/customers.h"
#include "content/salon_layout.h"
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

Vec3 Seated(const eng::Model& customer, Group g) { return SeatedWorld(GroupCentre(customer, static_cast<int>(g))); }

// Replaces the depth, so any z offset added to p beforehand has no effect.
Vec3 OnToolPlane(Vec3 p) { return {p.x, p.y, layout::kToolZ}; }

// Where the beard's patches are, on average (head space): the clipper works level with it.
Vec3 BeardCentre(const eng::Model& customer) {
  const std::vector<Vec3> spots = SpotMarkers(customer, "Beard");
  Vec3 sum(0);
  for (Vec3 s : spots) sum += s;
  // With no markers the fixed point is used, which also avoids dividing by zero; markers at y -0.1
  // and -0.2 average to -0.15.
  return spots.empty() ? Vec3(0, -0.15f, 0.21f) : sum / static_cast<float>(spots.size());
}

eng::Node& BuildReferenceSet(eng::World& w, eng::Node* parent, int i, const eng::Model& customer) {
  const Vec3 head = SeatedWorld(Vec3(0));
  const Vec3 nose = Seated(customer, Group::Nose);
  const Vec3 leftEye = Seated(customer, Group::LeftEye);
  const Vec3 rightEye = Seated(customer, Group::RightEye);

  eng::Node& set = MakeNode(w, "ReferenceSet" + std::to_string(i), parent);
  eng::Node& cameras = MakeNode(w, "Cameras", &set);
  // Opening and EndOfVisit are fixed in the room, while the others move with the measured face.
  // Reordering the entries changes the child indices.
  const CameraShot shots[] = {
      {"Opening", {-0.9f, 2.8f, -6.6f}, {-2.3f, 1.7f, -1.6f}, 60},
      {"Face", head + Vec3(0, -0.09f, -1.5f), head + Vec3(0, -0.1f, 0), 60},
      {"RightEye", rightEye + Vec3(0, -0.04f, -0.8f), rightEye + Vec3(0, -0.03f, 0), 60},
      {"LeftEye", leftEye + Vec3(0, -0.04f, -0.8f), leftEye + Vec3(0, -0.03f, 0), 60},
      {"EndOfVisit", {-2.25f, 2.9f, -6.4f}, {-2.1f, 2.3f, -1.8f}, 60},  // the customer stands
      {"BlackHeadRemover", nose + Vec3(0, -0.02f, -0.95f), nose, 60},
  };
  for (const CameraShot& s : shots) {
    // World positions are passed as local ones, so the parents must add no offset or turn.
    eng::Node& cam = MakeNode(w, s.name, &cameras, {s.position});
    LookAt(cam, s.target);
    cam.AddComponent<eng::VirtualCamera>().fieldOfView = s.fieldOfView;
  }

  eng::Node& places = MakeNode(w, "ToolPlaces", &set);
  // Only the depth of the beard's centre is used; x and y come from the head.
  const float jawZ = SeatedWorld(BeardCentre(customer)).z;
  const Vec3 placesAt[] = {
      OnToolPlane(head + Vec3(0.22f, -0.12f, 0)),    // 0 common rest, highlighter
      OnToolPlane(leftEye + Vec3(0.1f, 0.06f, 0)),   // 1 highlighter, left eye
      OnToolPlane(rightEye + Vec3(-0.1f, 0.06f, 0)), // 2 highlighter, right eye
      OnToolPlane(head + Vec3(0.24f, 0.1f, 0)),      // 3 loop
      OnToolPlane(head + Vec3(0.24f, 0.2f, 0)),      // 4 needle
      OnToolPlane(head + Vec3(0.24f, 0.0f, 0)),      // 5 spray bottle
      OnToolPlane(head + Vec3(0.24f, 0.25f, 0)),     // 6 blackhead strip
      OnToolPlane(nose + Vec3(0.12f, -0.08f, 0)),    // 7 blackhead remover
      {head.x + 0.25f, head.y - 0.2f, jawZ},         // 8 clipper, level with the beard
  };
  int n = 0;
  for (Vec3 p : placesAt) MakeNode(w, "Place" + std::to_string(n++), &places, {p});
  return set;
}

}  // namespace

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
