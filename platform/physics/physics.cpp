#include "platform/physics/physics.h"

#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <btBulletDynamicsCommon.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <set>
#include <utility>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/context.h"
#include "platform/core/node.h"
#include "platform/core/world.h"

namespace eng {
namespace {

// Contact points closer than this (metres, negative = overlap) count as touching. A body
// resting on the floor jitters around zero; a little slack keeps it from re-entering.
constexpr float kTouchDistance = 0.005f;
// Bullet's default collision margin; shrunk for small shapes, whose corners it would round.
constexpr float kMaxMargin = 0.04f;
constexpr float kMinExtent = 1e-4f;
// A dynamic body slower than these (units and radians a second) for Bullet's 2 s goes
// to sleep: it is neither simulated nor checked against what else sleeps or stands.
constexpr float kSleepLinear = 0.02f;
constexpr float kSleepAngular = 0.05f;
// A pose that differs by less than this (units, and rotation matrix entries) from the
// one the physics holds has not moved: it is that pose, read back through the node.
constexpr float kMoved = 1e-5f;
// Every surface's friction (contacts multiply both sides'): rougher than Bullet's 0.5,
// so a piece shoved off a table's edge skids a little way rather than gliding off.
constexpr float kFriction = 0.9f;

btVector3 ToBt(Vec3 v) { return {v.x, v.y, v.z}; }
Vec3 FromBt(const btVector3& v) { return {v.x(), v.y(), v.z()}; }
btQuaternion ToBt(Quat q) { return {q.x, q.y, q.z, q.w}; }
Quat FromBt(const btQuaternion& q) { return Quat(q.w(), q.x(), q.y(), q.z()); }

float MarginFor(float smallestHalfExtent) { return std::clamp(0.2f * smallestHalfExtent, kMinExtent, kMaxMargin); }

enum class Motion { Static, Kinematic, Dynamic };

// Everything a collider's Bullet object is built from; any change rebuilds it.
struct BuildKey {
  Vec3 size{0};      // box: full size, already scaled
  float radius = 0;  // sphere: already scaled
  const Mesh* mesh = nullptr;
  size_t meshVertices = 0, meshIndices = 0;
  Vec3 scale{1};  // mesh vertices are baked with it
  bool trigger = false;
  Motion motion = Motion::Static;
  float mass = 0;  // dynamic only
  ObjectId owner;  // the RigidBody this collider moves with; null when static
  friend bool operator==(const BuildKey&, const BuildKey&) = default;
};

// The RigidBody a node's colliders move with: its own, else the nearest ancestor's.
RigidBody* OwnerOf(const Node& node) {
  for (const Node* n = &node; n; n = n->parent()) {
    if (auto* rb = n->GetComponent<RigidBody>(); rb && rb->enabled()) return rb;
  }
  return nullptr;
}

// The collider that a dynamic body on this node simulates: the first enabled one.
const Collider* PrimaryCollider(const Node& node) {
  for (auto& c : node.components()) {
    if (auto* col = dynamic_cast<const Collider*>(c.get()); col && col->enabled()) return col;
  }
  return nullptr;
}

Vec3 AbsScale(const Node& node) { return glm::abs(node.lossyScale()); }

}  // namespace

struct Physics::Impl {
  // Whom a collider moves with, looked up again only when a body or collider came, went
  // or was switched on or off (the epoch), or the node's line of ancestors changed: the
  // lookup casts every component of every ancestor.
  struct Lineage {
    uint64_t epoch = 0;           // the physics' epoch it was found in; 0: never
    std::vector<ObjectId> chain;  // the node, then its ancestors
    Ref<RigidBody> owner;
    bool owned = false;    // owner was found (a null Ref then means it is gone)
    bool primary = false;  // the first enabled collider on the owner's own node
  };

  struct Entry {
    Ref<Collider> collider;
    Lineage lineage;
    uint64_t order = 0;  // attach order: the events' deterministic order
    BuildKey key;
    bool built = false;
    Ref<RigidBody> owner;
    // Declared so that the object goes first, then the shape, then the triangles it uses.
    std::unique_ptr<btTriangleMesh> triangles;
    std::unique_ptr<btCollisionShape> shape;
    std::unique_ptr<btCollisionObject> object;  // a btRigidBody when dynamic or kinematic
    bool inWorld = false;
    bool queued = false;  // in the queue of what changed since the last sync

    [[nodiscard]] btRigidBody* dynamicBody() const {
      return key.motion == Motion::Dynamic ? static_cast<btRigidBody*>(object.get()) : nullptr;
    }
    [[nodiscard]] btRigidBody* rigidBody() const {
      return key.motion == Motion::Static ? nullptr : static_cast<btRigidBody*>(object.get());
    }
  };

  // Pairs pass the broad phase only if they could raise an event or push: at least one
  // side moves with a RigidBody, the two do not move with the same one, and two solid
  // colliders need a simulated side (as in common engines, a kinematic body meets
  // static and kinematic ones only through triggers).
  struct PairFilter final : btOverlapFilterCallback {
    explicit PairFilter(const Impl& owner) : impl(owner) {}
    bool needBroadphaseCollision(btBroadphaseProxy* p0, btBroadphaseProxy* p1) const override {
      const BuildKey& a = impl.EntryOf(*static_cast<const btCollisionObject*>(p0->m_clientObject)).key;
      const BuildKey& b = impl.EntryOf(*static_cast<const btCollisionObject*>(p1->m_clientObject)).key;
      const bool anyBody = a.owner.index != 0 || b.owner.index != 0;
      const bool simulated = a.motion == Motion::Dynamic || b.motion == Motion::Dynamic;
      return anyBody && !(a.owner == b.owner) && (simulated || a.trigger || b.trigger);
    }
    const Impl& impl;
  };

  // The nearest solid collider on a layer in the mask.
  struct RayFilter final : btCollisionWorld::ClosestRayResultCallback {
    RayFilter(const Impl& owner, const btVector3& from, const btVector3& to, uint32_t layerMask, bool hitTriggers)
        : ClosestRayResultCallback(from, to), impl(owner), mask(layerMask), triggers(hitTriggers) {
      m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;  // exact for boxes and spheres
    }
    bool needsCollision(btBroadphaseProxy* proxy) const override {
      const Entry& e = impl.EntryOf(*static_cast<const btCollisionObject*>(proxy->m_clientObject));
      if (e.key.trigger && !triggers) return false;
      const Collider* c = e.collider.get();
      if (!c) return false;
      int layer = c->node().layer();
      return layer >= 0 && layer < 32 && (mask >> layer & 1u) != 0;
    }
    const Impl& impl;
    uint32_t mask;
    bool triggers;
  };

  struct Touch {
    std::pair<uint64_t, uint64_t> orders;  // lower first
    Ref<Collider> first, second;           // in that order
    bool trigger = false;
  };

  Impl(Physics& physics, World& scene) : self(physics), world(scene) {
    dynamics.getPairCache()->setOverlapFilterCallback(&filter);
    dynamics.setForceUpdateAllAabbs(false);
  }

  ~Impl() {
    for (uint32_t i = 1; i < bodies.end(); ++i) {
      Entry* e = bodies.At(i);
      if (!e) continue;
      RemoveFromWorld(*e);
      if (Collider* c = e->collider.get()) {
        c->physics_ = nullptr;
        c->body_ = {};
      }
    }
  }

  // A Bullet object's user index is its entry's slot.
  [[nodiscard]] const Entry& EntryOf(const btCollisionObject& o) const {
    return *bodies.At(static_cast<uint32_t>(o.getUserIndex()));
  }
  [[nodiscard]] Entry* EntryOf(const Collider& c) { return c.physics_ == &self ? bodies.Get(c.body_) : nullptr; }

  // --- registration -------------------------------------------------------------------

  void Register(Collider& c) {
    ++epoch;
    c.physics_ = &self;
    Entry e;
    e.collider = &c;
    e.order = nextOrder++;
    c.body_ = bodies.Create(std::move(e));
    // No Bullet object yet: the caller sets size, radius or isTrigger after attaching.
  }

  void Unregister(Collider& c) {
    ++epoch;
    if (Entry* e = EntryOf(c)) Release(c.body_, *e);
    c.physics_ = nullptr;
    c.body_ = {};
  }

  void Release(PhysicsBodyId id, Entry& e) {
    LeaveWorld(e);
    bodies.Destroy(id);  // its Bullet object, shape and triangles go with it
  }

  // --- keeping Bullet in step with the components -------------------------------------

  void SyncAll() {
    for (uint32_t i = 1; i < bodies.end(); ++i) {
      Entry* e = bodies.At(i);
      if (!e) continue;
      if (Collider* c = e->collider.get()) {
        Sync(*e, *c);
      } else {
        Release(bodies.IdAt(i), *e);  // destroyed without detaching; only its Bullet object is left
      }
    }
    for (PhysicsBodyId id : queued) {
      if (Entry* e = bodies.Get(id)) e->queued = false;
    }
    queued.clear();
    syncedEpoch = epoch;
  }

  // A collider whose node moved or whose fields were assigned: synced at the next ray
  // cast or step.
  void Queue(PhysicsBodyId id) {
    Entry* e = bodies.Get(id);
    if (!e || e->queued) return;
    e->queued = true;
    queued.push_back(id);
  }

  // What a ray needs: after something came, went or switched, everything (whom each
  // collider moves with may have changed); otherwise only what changed since.
  void SyncForRay() {
    if (syncedEpoch != epoch) {
      SyncAll();
      dynamics.updateAabbs();
      return;
    }
    for (PhysicsBodyId id : queued) {
      Entry* e = bodies.Get(id);
      if (!e) continue;  // gone since it was queued
      e->queued = false;
      if (Collider* c = e->collider.get()) {
        Sync(*e, *c);
        // A step refreshes the bounds of what moves; a static object's follow it in TakePose.
        if (e->inWorld && e->key.motion != Motion::Static) dynamics.updateSingleAabb(e->object.get());
      } else {
        Release(id, *e);
      }
    }
    queued.clear();
  }

  // Rebuilds the object if its fields changed, takes the node's pose, and puts it in or
  // out of the world by the collider's enabled and active state.
  void Sync(Entry& e, Collider& c) {
    // Computing the node's world pose is what makes its next change heard.
    static_cast<void>(c.node().localToWorld());
    if (!c.isActiveAndEnabled()) {
      LeaveWorld(e);  // rebuilt, if it changed, once it is back
      return;
    }
    BuildKey key = KeyOf(e, c);
    if (!e.built || !(key == e.key)) Rebuild(e, c, key);
    bool wanted = e.object && c.isActiveAndEnabled();
    if (wanted) {
      TakePose(e, c);
      if (!e.inWorld) AddToWorld(e);
      if (btRigidBody* body = e.dynamicBody()) TakeMotion(*body, *e.owner);
    } else {
      LeaveWorld(e);
    }
  }

  static bool SameChain(const std::vector<ObjectId>& chain, const Node& node) {
    size_t i = 0;
    for (const Node* n = &node; n; n = n->parent(), ++i)
      if (i >= chain.size() || !(chain[i] == n->id())) return false;
    return i == chain.size();
  }

  const Lineage& LineageOf(Entry& e, const Collider& c) const {
    Lineage& l = e.lineage;
    const Node& node = c.node();
    if (l.epoch == epoch && !(l.owned && !l.owner) && SameChain(l.chain, node)) return l;
    l.chain.clear();
    for (const Node* n = &node; n; n = n->parent()) l.chain.push_back(n->id());
    RigidBody* rb = OwnerOf(node);
    l.owner = rb;
    l.owned = rb != nullptr;
    l.primary = rb && &rb->node() == &node && PrimaryCollider(node) == &c;
    l.epoch = epoch;
    return l;
  }

  BuildKey KeyOf(Entry& e, const Collider& c) const {
    BuildKey k;
    const Node& node = c.node();
    Vec3 scale = AbsScale(node);
    if (c.shape() == Collider::Shape::Box) {
      k.size = glm::abs(static_cast<const BoxCollider&>(c).size.value()) * scale;
    } else if (c.shape() == Collider::Shape::Sphere) {
      k.radius = std::abs(static_cast<const SphereCollider&>(c).radius) * std::max({scale.x, scale.y, scale.z});
    } else {
      k.mesh = static_cast<const MeshCollider&>(c).mesh.value().get();
      k.meshVertices = k.mesh ? k.mesh->positions.size() : 0;
      k.meshIndices = k.mesh ? k.mesh->indices.size() : 0;
      k.scale = scale;
    }
    k.trigger = c.isTrigger;
    const Lineage& line = LineageOf(e, c);
    if (RigidBody* rb = line.owner.get()) {
      k.owner = rb->id();
      bool simulated = !rb->isKinematic && line.primary;
      k.motion = simulated ? Motion::Dynamic : Motion::Kinematic;
      if (simulated) k.mass = rb->mass;
    }
    return k;
  }

  void Rebuild(Entry& e, Collider& c, const BuildKey& key) {
    LeaveWorldKeepingPairs(e);
    e.object.reset();
    e.shape.reset();
    e.triangles.reset();
    e.key = key;
    e.built = true;
    e.owner = nullptr;
    if (key.owner.index != 0) e.owner = e.lineage.owner;
    BuildShape(e, c);
    if (!e.shape) return;

    if (key.motion == Motion::Dynamic) {
      float mass = key.mass;
      if (!(mass > 0)) {
        World::ReportSetupError(&c.node(), "RigidBody mass must be positive; using 1");
        mass = 1;
      }
      btVector3 inertia(0, 0, 0);
      e.shape->calculateLocalInertia(mass, inertia);
      btRigidBody::btRigidBodyConstructionInfo info(mass, nullptr, e.shape.get(), inertia);
      auto body = std::make_unique<btRigidBody>(info);
      // Gravity is set per body (useGravity); the world's setGravity must not reset it.
      body->setFlags(body->getFlags() | BT_DISABLE_WORLD_GRAVITY);
      e.object = std::move(body);
    } else if (key.motion == Motion::Kinematic) {
      // A body of no mass that the world moves: before each step Bullet takes its
      // velocity from where it was at the last step to where its node put it, and
      // contacts hand that velocity on to what it pushes.
      btRigidBody::btRigidBodyConstructionInfo info(0, nullptr, e.shape.get());
      auto body = std::make_unique<btRigidBody>(info);
      body->setCollisionFlags((body->getCollisionFlags() & ~btCollisionObject::CF_STATIC_OBJECT) |
                              btCollisionObject::CF_KINEMATIC_OBJECT);
      e.object = std::move(body);
    } else {
      e.object = std::make_unique<btCollisionObject>();
      e.object->setCollisionShape(e.shape.get());
      e.object->setCollisionFlags(btCollisionObject::CF_STATIC_OBJECT);
    }
    if (key.trigger) {
      e.object->setCollisionFlags(e.object->getCollisionFlags() | btCollisionObject::CF_NO_CONTACT_RESPONSE);
    }
    e.object->setFriction(kFriction);
    e.object->setUserIndex(static_cast<int>(c.body_.index));
    // Kinematic bodies never sleep, so whatever they touch wakes; static objects always
    // sleep, so a sleeping body is not checked against them.
    if (btRigidBody* body = e.dynamicBody()) {
      body->setSleepingThresholds(kSleepLinear, kSleepAngular);
    } else {
      e.object->forceActivationState(key.motion == Motion::Kinematic ? DISABLE_DEACTIVATION : ISLAND_SLEEPING);
    }
  }

  void BuildShape(Entry& e, const Collider& c) {
    const BuildKey& k = e.key;
    if (c.shape() == Collider::Shape::Box) {
      Vec3 half = glm::max(k.size * 0.5f, Vec3(kMinExtent));
      auto box = std::make_unique<btBoxShape>(ToBt(half));
      box->setMargin(MarginFor(std::min({half.x, half.y, half.z})));  // keeps the extents
      e.shape = std::move(box);
    } else if (c.shape() == Collider::Shape::Sphere) {
      e.shape = std::make_unique<btSphereShape>(std::max(k.radius, kMinExtent));
    } else {
      BuildMeshShape(e, static_cast<const MeshCollider&>(c));
    }
  }

  void BuildMeshShape(Entry& e, const MeshCollider& c) {
    const Mesh* mesh = c.mesh.value().get();
    const Node& node = c.node();
    if (!mesh) {
      World::ReportSetupError(&node, "MeshCollider has no mesh");
      return;
    }
    const auto& pos = mesh->positions;
    const auto& idx = mesh->indices;
    if (idx.size() < 3 || pos.empty()) {
      World::ReportSetupError(&node, "MeshCollider's mesh '" + mesh->name + "' has no triangles");
      return;
    }
    if (*std::max_element(idx.begin(), idx.end()) >= pos.size()) {
      World::ReportSetupError(&node, "MeshCollider's mesh '" + mesh->name + "' has an index past its vertices");
      return;
    }
    Vec3 s = e.key.scale;
    if (e.key.motion == Motion::Dynamic) {
      auto hull = std::make_unique<btConvexHullShape>();
      for (Vec3 p : pos) hull->addPoint(ToBt(p * s), false);
      hull->recalcLocalAabb();
      btVector3 lo, hi;
      hull->getAabb(btTransform::getIdentity(), lo, hi);
      btVector3 extent = (hi - lo) * 0.5f;
      hull->setMargin(MarginFor(std::min({extent.x(), extent.y(), extent.z()})));
      e.shape = std::move(hull);
      return;
    }
    e.triangles = std::make_unique<btTriangleMesh>();
    for (size_t i = 0; i + 2 < idx.size(); i += 3) {
      e.triangles->addTriangle(ToBt(pos[idx[i]] * s), ToBt(pos[idx[i + 1]] * s), ToBt(pos[idx[i + 2]] * s));
    }
    e.shape = std::make_unique<btBvhTriangleMeshShape>(e.triangles.get(), true);
  }

  // The node's pose, moved by the collider's scaled centre.
  static btTransform PoseOf(const Collider& c) {
    const Node& n = c.node();
    Quat r = n.rotation();
    Vec3 p = n.position() + r * (c.center.value() * n.lossyScale());
    return btTransform(ToBt(r), ToBt(p));
  }

  static bool Moved(const btTransform& from, const btTransform& to) {
    auto far = [](const btVector3& a, const btVector3& b) {
      const btVector3 d = (a - b).absolute();
      return d.x() > kMoved || d.y() > kMoved || d.z() > kMoved;
    };
    const btMatrix3x3 &a = from.getBasis(), &b = to.getBasis();
    return far(from.getOrigin(), to.getOrigin()) || far(a[0], b[0]) || far(a[1], b[1]) || far(a[2], b[2]);
  }

  // A body that code moves wakes; a static object that moves wakes every body, since
  // sleeping ones are not checked against it.
  void TakePose(Entry& e, const Collider& c) {
    btTransform t = PoseOf(c);
    if (btRigidBody* body = e.dynamicBody()) {
      if (Moved(body->getCenterOfMassTransform(), t)) body->activate();
      body->setCenterOfMassTransform(t);
    } else {
      const bool movedStatic = e.key.motion == Motion::Static && e.inWorld && Moved(e.object->getWorldTransform(), t);
      e.object->setWorldTransform(t);
      // Only what is awake has its bounds refreshed each step: a static object's follow it here.
      if (movedStatic) {
        wakeAll = true;
        dynamics.updateSingleAabb(e.object.get());
      }
    }
  }

  void TakeMotion(btRigidBody& body, const RigidBody& rb) {
    const btVector3 v = ToBt(rb.velocity), w = ToBt(rb.angularVelocity);
    const btVector3 g = rb.useGravity ? ToBt(self.gravity) : btVector3(0, 0, 0);
    if (v != body.getLinearVelocity() || w != body.getAngularVelocity() || g != body.getGravity()) body.activate();
    body.setLinearVelocity(v);
    body.setAngularVelocity(w);
    body.setGravity(g);
  }

  // What sleeps is not checked against what came or went: everything wakes.
  void WakeAllIfAsked() {
    if (!wakeAll) return;
    wakeAll = false;
    for (uint32_t i = 1; i < bodies.end(); ++i) {
      Entry* e = bodies.At(i);
      if (!e || !e->inWorld) continue;
      if (btRigidBody* body = e->dynamicBody()) body->activate();
    }
  }

  void AddToWorld(Entry& e) {
    // Everyone in one group: the pair filter decides which pairs are checked.
    constexpr int kGroup = btBroadphaseProxy::DefaultFilter;
    constexpr int kMask = btBroadphaseProxy::AllFilter;
    if (btRigidBody* body = e.rigidBody()) {
      // Wherever it comes in, it comes in still: its first step measures no jump.
      body->setInterpolationWorldTransform(body->getWorldTransform());
      dynamics.addRigidBody(body, kGroup, kMask);
    } else {
      dynamics.addCollisionObject(e.object.get(), kGroup, kMask);
    }
    e.inWorld = true;
    wakeAll = true;
  }

  // Out of the world for a rebuild: still touching what it touched.
  void LeaveWorldKeepingPairs(Entry& e) { RemoveFromWorld(e); }

  // Out of the world for good (disabled, inactive, gone): its pairs end, so touching
  // again later is a new entry.
  void LeaveWorld(Entry& e) {
    RemoveFromWorld(e);
    std::erase_if(touching, [&](const auto& p) { return p.first == e.order || p.second == e.order; });
  }

  void RemoveFromWorld(Entry& e) {
    if (!e.inWorld) return;
    if (btRigidBody* body = e.rigidBody()) {
      dynamics.removeRigidBody(body);
    } else {
      dynamics.removeCollisionObject(e.object.get());
    }
    e.inWorld = false;
    wakeAll = true;
  }

  // --- stepping -----------------------------------------------------------------------

  void WriteBack() {
    for (uint32_t i = 1; i < bodies.end(); ++i) {
      Entry* slot = bodies.At(i);
      if (!slot || !slot->inWorld) continue;
      btRigidBody* body = slot->dynamicBody();
      Collider* c = slot->collider.get();
      RigidBody* rb = slot->owner.get();
      if (!body || !c || !rb) continue;
      rb->velocity = FromBt(body->getLinearVelocity());
      rb->angularVelocity = FromBt(body->getAngularVelocity());
      if (!body->isActive()) continue;  // asleep: where it was
      Node& n = c->node();
      const btTransform& t = body->getWorldTransform();
      Quat r = glm::normalize(FromBt(t.getRotation()));
      n.SetRotation(r);
      n.SetPosition(FromBt(t.getOrigin()) - r * (c->center.value() * n.lossyScale()));
    }
  }

  // The pairs touching now that were not touching after the last step, in attach order.
  std::vector<Touch> NewTouches() {
    std::vector<Touch> now;
    const int manifolds = dispatcher.getNumManifolds();
    for (int i = 0; i < manifolds; ++i) {
      const btPersistentManifold* m = dispatcher.getManifoldByIndexInternal(i);
      if (!IsTouching(*m)) continue;
      const Entry* a = &EntryOf(*m->getBody0());
      const Entry* b = &EntryOf(*m->getBody1());
      if (b->order < a->order) std::swap(a, b);
      now.push_back({{a->order, b->order}, a->collider, b->collider, a->key.trigger || b->key.trigger});
    }
    std::sort(now.begin(), now.end(), [](const Touch& x, const Touch& y) { return x.orders < y.orders; });
    now.erase(std::unique(now.begin(), now.end(), [](const Touch& x, const Touch& y) { return x.orders == y.orders; }),
              now.end());

    std::vector<Touch> fresh;
    std::set<std::pair<uint64_t, uint64_t>> next;
    for (auto& t : now) {
      next.insert(t.orders);
      if (!touching.contains(t.orders)) fresh.push_back(t);
    }
    touching = std::move(next);
    return fresh;
  }

  static bool IsTouching(const btPersistentManifold& m) {
    for (int j = 0; j < m.getNumContacts(); ++j) {
      if (m.getContactPoint(j).getDistance() <= kTouchDistance) return true;
    }
    return false;
  }

  // Callbacks may destroy nodes, disable colliders or re-parent: everything is resolved
  // again from its Ref right before each call.
  void Deliver(const std::vector<Touch>& touches) {
    for (const Touch& t : touches) {
      Collider* a = t.first.get();
      Collider* b = t.second.get();
      if (!a || !b || !a->isActiveAndEnabled() || !b->isActiveAndEnabled()) continue;
      Ref<Node> na = &a->node();
      Ref<Node> nb = &b->node();
      // The body's node hears its children's contacts too, once per pair.
      Ref<Node> ba = BodyNodeOf(*a), bb = BodyNodeOf(*b);
      Notify(na, nb, t.trigger);
      if (ba && ba != na) Notify(ba, nb, t.trigger);
      Notify(nb, na, t.trigger);
      if (bb && bb != nb) Notify(bb, na, t.trigger);
    }
  }

  static Ref<Node> BodyNodeOf(const Collider& c) {
    RigidBody* rb = OwnerOf(c.node());
    return rb ? Ref<Node>(&rb->node()) : Ref<Node>();
  }

  void Notify(const Ref<Node>& to, const Ref<Node>& other, bool trigger) {
    Node* n = to.get();
    if (!n) return;
    std::vector<Ref<Behaviour>> receivers;
    for (auto& c : n->components()) {
      if (auto* b = dynamic_cast<Behaviour*>(c.get())) receivers.emplace_back(b);
    }
    const char* phase = trigger ? "OnTriggerEnter" : "OnCollisionEnter";
    for (auto& r : receivers) {
      Behaviour* b = r.get();
      if (!b || !b->isActiveAndEnabled()) continue;
      Node* o = other.get();
      if (!o) return;
      world.Guard(b, phase, [&] {
        if (trigger) {
          b->OnTriggerEnter(*o);
        } else {
          b->OnCollisionEnter(*o);
        }
      });
    }
  }

  // --- ray casts ----------------------------------------------------------------------

  bool Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t mask, bool triggers) {
    float len = glm::length(direction);
    if (!(len > 0) || !std::isfinite(len) || !(maxDistance > 0)) return false;
    Vec3 dir = direction / len;
    SyncForRay();
    if (dynamics.getNumCollisionObjects() == 0) return false;

    // Bullet measures hits as a fraction of the ray, in floats: an "unlimited" ray is cut
    // where it leaves the bounds of everything, so the fraction keeps its precision.
    float length = std::min(maxDistance, ReachFrom(origin) + 1.0f);
    btVector3 from = ToBt(origin);
    btVector3 to = ToBt(origin + dir * length);
    RayFilter result(*this, from, to, mask, triggers);
    dynamics.rayTest(from, to, result);
    if (!result.hasHit()) return false;

    const Entry& e = EntryOf(*result.m_collisionObject);
    hit.collider = e.collider;
    hit.node = e.collider ? Ref<Node>(&e.collider->node()) : Ref<Node>();
    hit.distance = result.m_closestHitFraction * length;
    hit.point = origin + dir * hit.distance;
    hit.normal = glm::normalize(FromBt(result.m_hitNormalWorld));
    return true;
  }

  // The farthest any collider's bounds reach from p.
  float ReachFrom(Vec3 p) const {
    btVector3 lo, hi;
    broadphase.getBroadphaseAabb(lo, hi);
    Vec3 a = FromBt(lo), b = FromBt(hi);
    Vec3 far = glm::max(glm::abs(p - a), glm::abs(p - b));
    return glm::length(far);
  }

  Physics& self;
  World& world;
  PairFilter filter{*this};
  // Small pools: a salon has tens of colliders, and Bullet's default pools cost 4 MB at
  // start-up. Past the pools it allocates as usual.
  static btDefaultCollisionConstructionInfo SmallPools() {
    btDefaultCollisionConstructionInfo info;
    info.m_defaultMaxPersistentManifoldPoolSize = 256;
    info.m_defaultMaxCollisionAlgorithmPoolSize = 256;
    return info;
  }
  btDefaultCollisionConfiguration config{SmallPools()};
  btCollisionDispatcher dispatcher{&config};
  btDbvtBroadphase broadphase;
  btSequentialImpulseConstraintSolver solver;
  btDiscreteDynamicsWorld dynamics{&dispatcher, &broadphase, &solver, &config};
  SlotPool<Entry, PhysicsBodyId> bodies;  // a collider's body_ is its entry's id
  uint64_t nextOrder = 1;
  bool wakeAll = false;                              // something came, went or moved since the last step
  uint64_t epoch = 1;                                // counts bodies and colliders coming, going, switching
  uint64_t syncedEpoch = 0;                          // the epoch of the last sync of everything
  std::vector<PhysicsBodyId> queued;                 // what changed since then
  std::set<std::pair<uint64_t, uint64_t>> touching;  // attach orders, after the last step
};

// --- Physics ----------------------------------------------------------------------------

Physics::Physics(World& world) : world_(world), impl_(std::make_unique<Impl>(*this, world)) {}

Physics::~Physics() { impl_.reset(); }

bool Physics::Raycast(Vec3 origin, Vec3 direction, RaycastHit& hit, float maxDistance, uint32_t layerMask,
                      QueryTriggers triggers) {
  return impl_->Raycast(origin, direction, hit, maxDistance, layerMask, triggers == QueryTriggers::Hit);
}

void Physics::Step(float dt) {
  if (!(dt > 0)) return;
  impl_->SyncAll();
  impl_->WakeAllIfAsked();
  if (impl_->dynamics.getNumCollisionObjects() == 0) {
    impl_->touching.clear();  // nothing to simulate; an empty step costs more than the game
    return;
  }
  impl_->dynamics.setGravity(ToBt(gravity));
  impl_->dynamics.stepSimulation(dt, 0);  // exactly one step of dt
  impl_->WriteBack();
  impl_->Deliver(impl_->NewTouches());
}

// --- components -------------------------------------------------------------------------

Collider::~Collider() {
  if (physics_) physics_->impl_->Unregister(*this);
}

void Collider::OnAttached() {
  // The physics of this node's engine simulates it.
  ctx().physics().impl_->Register(*this);
  WatchPose();
}

void Collider::OnPoseChanged() {
  if (physics_) physics_->impl_->Queue(body_);
}

void Collider::FieldChanged() {
  if (physics_) physics_->impl_->Queue(body_);
}

void Collider::OnDetaching() {
  if (physics_) physics_->impl_->Unregister(*this);
}

// Leaving takes effect at once, so its pairs end and touching again is a new entry.
// Coming back waits for the next sync, when the caller has set every field.
void Collider::OnEnabledChanged() {
  if (!physics_) return;
  ++physics_->impl_->epoch;  // the first enabled collider of a body may be another now
  if (isActiveAndEnabled()) return;
  if (auto* e = physics_->impl_->EntryOf(*this)) physics_->impl_->LeaveWorld(*e);
}

void Collider::OnActiveInHierarchyChanged() { OnEnabledChanged(); }

// A RigidBody is read at every sync (motion, mass, velocity); which colliders it owns is
// looked up again after one comes, goes or is switched.
void RigidBody::OnAttached() {
  attached_ = true;
  ++ctx().physics().impl_->epoch;
}
void RigidBody::OnDetaching() {
  attached_ = false;
  ++ctx().physics().impl_->epoch;
}
void RigidBody::OnEnabledChanged() { ++ctx().physics().impl_->epoch; }
// Kinematic or not decides what its colliders are built as.
void RigidBody::FieldChanged() {
  if (attached_) ++ctx().physics().impl_->epoch;
}

}  // namespace eng
