// Ray casts against N static boxes: the engine's Physics::Raycast against a bare Bullet
// collision world holding the same boxes (btCollisionWorld::rayTest with the closest-hit
// callback), so the engine's own cost per ray shows as the difference. The same seeded
// rays run through both; hits counts how many of them found a box, to see both did the
// same work.
#include <BulletCollision/NarrowPhaseCollision/btRaycastCallback.h>
#include <benchmark/benchmark.h>
#include <btBulletCollisionCommon.h>

#include <cmath>
#include <memory>
#include <random>
#include <vector>

#include "platform/physics/physics.h"
#include "platform/runtime/engine.h"

namespace {

using eng::Vec3;

struct Box {
  Vec3 at;
  Vec3 size;
};

// Boxes on a square grid in the x-z plane, sizes and heights seeded.
std::vector<Box> Boxes(int n) {
  std::mt19937 rng(17);
  std::uniform_real_distribution<float> size(0.3f, 0.9f), height(-0.5f, 0.5f);
  const int side = static_cast<int>(std::ceil(std::sqrt(static_cast<float>(n))));
  std::vector<Box> boxes;
  for (int i = 0; i < n; ++i) {
    boxes.push_back(
        {{static_cast<float>(i % side), height(rng), static_cast<float>(i / side)}, {size(rng), size(rng), size(rng)}});
  }
  return boxes;
}

struct Ray {
  Vec3 from, dir;
};

// Rays from above the grid pointing down and a little sideways: most hit a box.
std::vector<Ray> Rays(int n, int count) {
  std::mt19937 rng(29);
  const float side = std::ceil(std::sqrt(static_cast<float>(n)));
  std::uniform_real_distribution<float> across(0, side), tilt(-0.3f, 0.3f);
  std::vector<Ray> rays;
  for (int i = 0; i < count; ++i) rays.push_back({{across(rng), 10, across(rng)}, {tilt(rng), -1, tilt(rng)}});
  return rays;
}

constexpr int kRays = 1024;

// The engine's ray cast after a warm-up ray (which builds every Bullet object).
void BM_EngineRaycast(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::Node& root = world.CreateNode("Boxes");
  for (const Box& b : Boxes(n)) {
    eng::Node& node = world.CreateNode("Box", &root);
    node.SetPosition(b.at);
    node.AddComponent<eng::BoxCollider>().size = b.size;
  }
  const auto rays = Rays(n, kRays);
  eng::RaycastHit hit;
  int hits = 0;  // once over the rays, untimed: the first one builds every Bullet object
  for (const Ray& r : rays) hits += engine.physics().Raycast(r.from, r.dir, hit) ? 1 : 0;
  size_t i = 0;
  for (auto _ : state) {
    const Ray& r = rays[i++ % rays.size()];
    benchmark::DoNotOptimize(engine.physics().Raycast(r.from, r.dir, hit));
  }
  state.counters["hits"] = hits;
}
BENCHMARK(BM_EngineRaycast)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// The same after one box of N moved since the last ray: the cost of following a move.
void BM_EngineRaycastAfterAMove(benchmark::State& state) {
  const int n = static_cast<int>(state.range(0));
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::Node& root = world.CreateNode("Boxes");
  std::vector<eng::Node*> nodes;
  for (const Box& b : Boxes(n)) {
    eng::Node& node = world.CreateNode("Box", &root);
    node.SetPosition(b.at);
    node.AddComponent<eng::BoxCollider>().size = b.size;
    nodes.push_back(&node);
  }
  const auto rays = Rays(n, kRays);
  eng::RaycastHit hit;
  engine.physics().Raycast(rays[0].from, rays[0].dir, hit);
  size_t i = 0;
  for (auto _ : state) {
    eng::Node& moved = *nodes[i * 7919 % nodes.size()];
    moved.SetLocalPosition(moved.localPosition() + Vec3(0, (i & 1) ? 0.01f : -0.01f, 0));
    const Ray& r = rays[i++ % rays.size()];
    benchmark::DoNotOptimize(engine.physics().Raycast(r.from, r.dir, hit));
  }
}
BENCHMARK(BM_EngineRaycastAfterAMove)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

// Plain Bullet: a collision world (no dynamics), the same boxes, the same rays; with
// Bullet's default ray test against convex shapes, or the GJK one the engine uses (it
// keeps to the shape where the default strays by up to a quarter of a unit here).
void BM_BulletRaycast(benchmark::State& state, bool gjk) {
  const int n = static_cast<int>(state.range(0));
  btDefaultCollisionConfiguration config;
  btCollisionDispatcher dispatcher(&config);
  btDbvtBroadphase broadphase;
  btCollisionWorld collisions(&dispatcher, &broadphase, &config);
  std::vector<std::unique_ptr<btBoxShape>> shapes;
  std::vector<std::unique_ptr<btCollisionObject>> objects;
  for (const Box& b : Boxes(n)) {
    shapes.push_back(std::make_unique<btBoxShape>(btVector3(b.size.x, b.size.y, b.size.z) * 0.5f));
    auto o = std::make_unique<btCollisionObject>();
    o->setCollisionShape(shapes.back().get());
    o->setWorldTransform(btTransform(btQuaternion::getIdentity(), btVector3(b.at.x, b.at.y, b.at.z)));
    collisions.addCollisionObject(o.get());
    objects.push_back(std::move(o));
  }
  collisions.updateAabbs();
  const auto rays = Rays(n, kRays);
  auto cast = [&](const Ray& r) {
    const btVector3 from(r.from.x, r.from.y, r.from.z);
    const Vec3 end = r.from + glm::normalize(r.dir) * 30.0f;
    const btVector3 to(end.x, end.y, end.z);
    btCollisionWorld::ClosestRayResultCallback result(from, to);
    if (gjk) result.m_flags |= btTriangleRaycastCallback::kF_UseGjkConvexCastRaytest;
    collisions.rayTest(from, to, result);
    return result.hasHit();
  };
  int hits = 0;
  for (const Ray& r : rays) hits += cast(r) ? 1 : 0;
  size_t i = 0;
  for (auto _ : state) benchmark::DoNotOptimize(cast(rays[i++ % rays.size()]));
  state.counters["hits"] = hits;
}
BENCHMARK_CAPTURE(BM_BulletRaycast, default_test, false)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_BulletRaycast, gjk_test, true)->Arg(1000)->Arg(10000)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
