// Physics on Bullet: box, sphere and mesh colliders (enabled and trigger flags),
// rigid bodies (kinematic, or dynamic under gravity), ray casts against layers, and
// trigger-enter and collision-enter events delivered to the behaviours of both nodes.
//
// Colliders follow their node: their pose is taken from the node before each step and
// each ray cast. Dynamic bodies write their pose back to their node after a step.
// Events need at least one of the two nodes to carry a RigidBody, as in common engines.
// Does NOT: joints, continuous collision, or physics materials.
#pragma once

#include <cstdint>
#include <limits>
#include <memory>

#include "platform/core/component.h"
#include "platform/core/math.h"
#include "platform/core/object.h"
#include "platform/render/mesh.h"

namespace eng {

class Node;
class World;

class Collider : public Component {
 public:
  bool isTrigger = false;
  Vec3 center{0};  // local offset
  ~Collider() override;

 protected:
  void OnAttached() override;
  void OnDetaching() override;
  void OnEnabledChanged() override;
  void OnActiveInHierarchyChanged() override;

 private:
  friend class Physics;
  uint32_t body_ = 0;  // the physics world's handle
};

class BoxCollider final : public Collider {
 public:
  Vec3 size{1};
};

class SphereCollider final : public Collider {
 public:
  float radius = 0.5f;
};

class MeshCollider final : public Collider {
 public:
  MeshPtr mesh;
};

class RigidBody final : public Component {
 public:
  bool isKinematic = false;
  bool useGravity = true;
  float mass = 1;
  Vec3 velocity{0};

 protected:
  void OnAttached() override;
  void OnDetaching() override;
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
  [[nodiscard]] static Physics& Current();

  Vec3 gravity{0, -9.81f, 0};

  // The nearest enabled, non-trigger collider on an active node of a layer in mask.
  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance = kInfinity,
               uint32_t layerMask = kDefaultRaycastLayers);
  // One fixed step: sync colliders, simulate, write back, deliver enter events.
  void Step(float dt);

  struct Impl;

 private:
  friend class Collider;
  friend class RigidBody;
  std::unique_ptr<Impl> impl_;
};

}  // namespace eng
