// Physics on Bullet: box, sphere and mesh colliders (enabled and trigger flags),
// rigid bodies (kinematic, or dynamic under gravity), ray casts against layers, and
// trigger-enter and collision-enter events delivered to the behaviours of both nodes.
//
// Colliders follow their node: their pose is taken from the node before each step and
// each ray cast. A ray cast takes only what changed since the last sync: the colliders
// whose node's world pose changed (moved, turned or scaled, by itself or an ancestor,
// or re-parented), whose fields were assigned, and everything after a collider or body
// came, went, was switched or changed kind. Dynamic bodies write their pose back to
// their node after a step.
// Events need at least one of the two nodes to carry a RigidBody, as in common engines,
// and two solid colliders need a simulated side: a kinematic body meets static and
// kinematic colliders only through triggers.
//
// Which Bullet object a collider becomes:
//   - no RigidBody on its node or an ancestor: a static object that still follows its
//     node (moving it is allowed, it just never pushes anything);
//   - a kinematic RigidBody, or a RigidBody on an ancestor: a kinematic object. It
//     moves at the velocity its node moved at since the last step (the move over the
//     step's time), so what it runs into is carried along at that speed; one that joins
//     the world (first sync, enabled, active again) starts still, wherever it is;
//   - a dynamic RigidBody on its own node: the first enabled collider of that node is the
//     simulated body; further colliders of the node follow it as kinematic ones.
// Colliders under one RigidBody never collide with each other.
// A MeshCollider is a BVH triangle mesh while it is static or kinematic, and the convex
// hull of its vertices while it is simulated (Bullet cannot simulate a concave mesh
// cheaply); two triangle meshes never touch each other. A collider's Bullet shape is
// rebuilt at the next sync whenever its fields, its node's scale or its mesh (pointer or
// vertex and index counts) change; editing a mesh's vertices in place is not seen, and
// a change of counts alone is seen at the next step.
// Box edges are rounded by Bullet's collision margin, and a simulated hull grows by it:
// at most a fifth of the smallest half-size, and never more than 0.04. Spheres are exact.
// A dynamic body that has been all but still for 2 s sleeps: it is not simulated, and
// not checked against static objects or other sleepers. It wakes when something touches
// it that is awake (a kinematic body always is), when code moves it or sets its
// velocity, and, with every other body, when a collider joins or leaves the world or a
// static one moves.
// Every surface has the same friction (0.9, a little rough).
// Does NOT: joints, continuous collision, or physics materials.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>
#include <utility>

#include "platform/assets/mesh.h"
#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/core/slot_pool.h"

namespace eng {

class Node;
class World;
class Physics;
// A collider's entry in its physics world (a slot of the physics' pool).
struct PhysicsBodyTag;
using PhysicsBodyId = SlotId<PhysicsBodyTag>;

// A field of a collider or body that the physics must hear of when it is assigned: it
// reads as its value (value() where a template wants the type itself).
template <class T, class Owner>
class PhysicsField {
 public:
  PhysicsField(Owner& owner, T value) : owner_(&owner), value_(std::move(value)) {}
  PhysicsField(const PhysicsField&) = delete;
  PhysicsField& operator=(const PhysicsField& other) { return *this = other.value_; }
  PhysicsField& operator=(T value) {
    value_ = std::move(value);
    owner_->FieldChanged();
    return *this;
  }
  template <class U>
  PhysicsField& operator*=(const U& factor) {
    return *this = value_ * factor;
  }
  operator const T&() const noexcept { return value_; }  // NOLINT: reads as the value
  [[nodiscard]] const T& value() const noexcept { return value_; }

 private:
  Owner* owner_;
  T value_;
};

class Collider : public Component {
 public:
  enum class Shape : uint8_t { Box, Sphere, Mesh };
  template <class T>
  using Field = PhysicsField<T, Collider>;
  Field<bool> isTrigger{*this, false};
  Field<Vec3> center{*this, Vec3(0)};  // local offset
  ~Collider() override;
  [[nodiscard]] Shape shape() const noexcept { return shape_; }

 protected:
  explicit Collider(Shape shape) : shape_(shape) {}
  void OnAttached() override;
  void OnDetaching() override;
  void OnEnabledChanged() override;
  void OnActiveInHierarchyChanged() override;
  void OnPoseChanged() override;

 private:
  friend class Physics;
  template <class, class>
  friend class PhysicsField;
  void FieldChanged();
  Shape shape_;  // read at every sync, where a dynamic_cast per collider shows
  PhysicsBodyId body_;
  // The physics that holds body_; it clears this before it goes away, so it never dangles.
  // Null when no physics existed for this node's world at attach time: not simulated.
  Physics* physics_ = nullptr;
};

class BoxCollider final : public Collider {
 public:
  BoxCollider() : Collider(Shape::Box) {}
  Field<Vec3> size{*this, Vec3(1)};
};

class SphereCollider final : public Collider {
 public:
  SphereCollider() : Collider(Shape::Sphere) {}
  Field<float> radius{*this, 0.5f};
};

class MeshCollider final : public Collider {
 public:
  MeshCollider() : Collider(Shape::Mesh) {}
  Field<MeshPtr> mesh{*this, nullptr};
};

// Read by the physics at every sync; a disabled RigidBody counts as absent.
class RigidBody final : public Component {
 public:
  PhysicsField<bool, RigidBody> isKinematic{*this, false};  // follows its node instead of being simulated
  bool useGravity = true;
  float mass = 1;           // kg; must be positive for a dynamic body
  Vec3 velocity{0};         // world units per second; written back after each step
  Vec3 angularVelocity{0};  // radians per second, world axes; written back too

 protected:
  void OnAttached() override;
  void OnDetaching() override;
  void OnEnabledChanged() override;

 private:
  template <class, class>
  friend class PhysicsField;
  void FieldChanged();
  bool attached_ = false;  // on a node: its physics exists
};

struct RaycastHit {
  Ref<Node> node;
  Ref<Collider> collider;
  Vec3 point{0};
  Vec3 normal{0};
  float distance = 0;
};

class Physics {
 public:
  static constexpr int kIgnoreRaycastLayer = 2;
  static constexpr uint32_t kDefaultRaycastLayers = ~(1u << kIgnoreRaycastLayer);
  static constexpr float kInfinity = std::numeric_limits<float>::infinity();

  explicit Physics(World& world);
  ~Physics();
  [[nodiscard]] World& world() const noexcept { return world_; }

  Vec3 gravity{0, -9.81f, 0};

  enum class QueryTriggers { Hit, Ignore };
  // The nearest enabled collider on an active node of a layer in mask; triggers count
  // unless told otherwise (as in common engines: a tap must find a trigger too).
  // direction need not be unit length (a zero one hits nothing); a ray starting inside
  // a convex collider does not hit that collider.
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
               uint32_t layerMask = kDefaultRaycastLayers, QueryTriggers triggers = QueryTriggers::Hit);
  // One fixed step: sync colliders, simulate, write back, deliver enter events.
  // A pair fires once when it starts touching (again after it separates): trigger-enter
  // when either collider is a trigger, collision-enter otherwise, to the enabled
  // behaviours of both colliders' nodes (and of the RigidBody's node when a collider
  // sits below it), in the order the colliders were attached. A pair whose
  // collider was destroyed or disabled by an earlier callback of the same step is skipped.
  void Step(float dt);

 private:
  friend class Collider;
  friend class RigidBody;
  struct Impl;  // Bullet's world and the colliders' entries
  World& world_;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
