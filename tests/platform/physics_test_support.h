// The physics tests' fixture: a scene of named nodes with box colliders, and a journal of
// every physics and pointer callback they hear.
#pragma once

#include <functional>
#include <string>

#include "platform/physics/physics.h"
#include "tests/platform/core_probe.h"

namespace physicstest {

using eng::Vec3;

// Writes every physics and pointer callback into a journal as "node:Callback other".
class Contacts : public eng::Behaviour {
  ENG_BEHAVIOUR(Contacts)
 public:
  coretest::Journal* journal = nullptr;
  std::function<void(Contacts&, eng::Node&)> onEnter;
  std::function<void(Contacts&)> onPointer;
  void OnTriggerEnter(eng::Node& other) override { Enter("OnTriggerEnter", other); }
  void OnCollisionEnter(eng::Node& other) override { Enter("OnCollisionEnter", other); }
  void OnPointerDown() override { Pointer("Down"); }
  void OnPointerHeld() override { Pointer("Held"); }
  void OnPointerUp() override { Pointer("Up"); }
  void OnPointerClick() override { Pointer("Click"); }

 private:
  void Enter(const char* what, eng::Node& other) {
    if (journal) journal->push_back(node().name() + ":" + what + " " + other.name());
    if (onEnter) onEnter(*this, other);
  }
  void Pointer(const char* what) {
    if (journal) journal->push_back(node().name() + ":" + what);
    if (onPointer) onPointer(*this);
  }
};

class PhysicsTest : public coretest::CoreTest {
 public:  // the case tables build their scenes through these
  using coretest::CoreTest::engine;
  using coretest::CoreTest::world;
  eng::Physics& physics = engine.physics();

  eng::Node& Node(const std::string& name, Vec3 at = Vec3(0), eng::Node* parent = nullptr) {
    eng::Node& n = world.CreateNode(name, parent);
    n.SetPosition(at);
    return n;
  }
  eng::BoxCollider& Box(eng::Node& n, Vec3 size = Vec3(1), bool trigger = false) {
    auto& c = n.AddComponent<eng::BoxCollider>();
    c.size = size;
    c.isTrigger = trigger;
    return c;
  }
  Contacts& Listen(eng::Node& n) {
    auto& c = n.AddComponent<Contacts>();
    c.journal = &journal;
    return c;
  }
  // The journal without the frame markers.
  [[nodiscard]] coretest::Journal Events() const {
    coretest::Journal out;
    for (auto& e : journal)
      if (!e.starts_with("frame ")) out.push_back(e);
    return out;
  }
  // The hit node's name, or "" for a miss.
  std::string Hit(Vec3 from, Vec3 dir, float* distance = nullptr,
                  eng::Physics::QueryTriggers triggers = eng::Physics::QueryTriggers::Hit) {
    eng::RaycastHit hit;
    if (!physics.Raycast(from, dir, hit, eng::Physics::kInfinity, eng::Physics::kDefaultRaycastLayers, triggers))
      return "";
    if (distance) *distance = hit.distance;
    return hit.node ? hit.node->name() : "?";
  }
};

}  // namespace physicstest
