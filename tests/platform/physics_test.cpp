// Physics on Bullet: ray casts against box, sphere and mesh colliders, colliders that
// follow their node, rigid bodies under gravity, trigger-enter and collision-enter
// events, and the uniformly random rotation.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "platform/physics/physics.h"
#include "tests/platform/physics_test_support.h"

namespace physicstest {
namespace {

using eng::Vec3;

// A closed box mesh of the given size, centred on the origin.
eng::MeshPtr BoxMesh(Vec3 size) {
  auto m = std::make_shared<eng::Mesh>();
  m->name = "box";
  Vec3 h = size * 0.5f;
  for (int i = 0; i < 8; ++i) m->positions.push_back({i & 1 ? h.x : -h.x, i & 2 ? h.y : -h.y, i & 4 ? h.z : -h.z});
  // Each row walks round one side of the box. All six are wound the same way, with the cross
  // product of the first two edges pointing into the box, so a changed row should keep that
  // direction.
  const uint32_t faces[6][4] = {{0, 1, 3, 2}, {4, 6, 7, 5}, {0, 4, 5, 1}, {2, 3, 7, 6}, {0, 2, 6, 4}, {1, 5, 7, 3}};
  // Each four-cornered side becomes two triangles that share the diagonal from f[0] to f[2], which
  // gives 12 triangles and 36 indices in all.
  for (auto& f : faces) m->indices.insert(m->indices.end(), {f[0], f[1], f[2], f[0], f[2], f[3]});
  return m;
}

// ---- ray casts ------------------------------------------------------------------------

struct RayCase {
  const char* label;
  // Runs inside the test body, after the fixture is set up. The table holds functions rather than
  // nodes because each case needs its own fresh world.
  std::function<void(PhysicsTest&)> build;  // puts something in front of the origin along +z
  Vec3 from;
  Vec3 dir;
  std::string node;  // expected hit; "" for none
  float distance;
  float tolerance = 0.01f;  // a box's edges are rounded by its collision margin
};

// Declared ahead of the fixture so that gtest finds it when it prints a parameter. Without it
// gtest falls back to dumping the raw bytes of the struct.
void PrintTo(const RayCase& c, std::ostream* os);
class Rays : public PhysicsTest, public ::testing::WithParamInterface<RayCase> {};

TEST_P(Rays, HitTheNearestColliderOnTheDefaultLayers) {
  const RayCase& c = GetParam();
  c.build(*this);
  // Starts at a value no hit can give, so a cast that reports a node but leaves the distance unset
  // fails the check below. For an expected miss the distance is not looked at.
  float d = -1;
  EXPECT_EQ(Hit(c.from, c.dir, &d), c.node);
  if (!c.node.empty()) {
    EXPECT_NEAR(d, c.distance, c.tolerance);
  }
}

void PrintTo(const RayCase& c, std::ostream* os) { *os << c.label; }

const RayCase kRays[] = {
    {"Box",
     [](PhysicsTest& t) {
       // No size is given, and the box is then one unit across: its near face is at 5 - 0.5 = 4.5.
       t.Box(t.Node("B", {0, 0, 5}));
     },
     Vec3(0),
     {0, 0, 1},
     "B",
     4.5f},
    {"Sphere",
     [](PhysicsTest& t) {
       t.Node("S", {0, 0, 5}).AddComponent<eng::SphereCollider>().radius = 1;
     },
     Vec3(0),
     {0, 0, 1},
     "S",
     4},
    {"Mesh",
     [](PhysicsTest& t) {
       t.Node("M", {0, 0, 5}).AddComponent<eng::MeshCollider>().mesh = BoxMesh({2, 2, 2});
     },
     Vec3(0),
     {0, 0, 1},
     "M",
     4},
    {"ScaledBoxWithCentre",
     [](PhysicsTest& t) {
       // The scale applies to both size and centre. The box grows to 2 units and its centre moves
       // from z 5 to 5 - 0.5 * 2 = 4, so the near face is at 4 - 1 = 3.
       eng::Node& n = t.Node("B", {0, 0, 5});
       n.SetLocalScale(Vec3(2));
       t.Box(n).center = {0, 0, -0.5f};  // scaled: 1 unit nearer
     },
     Vec3(0),
     {0, 0, 1},
     "B",
     3},
    {"TurnedBox",
     [](PhysicsTest& t) {
       eng::Node& n = t.Node("B", {0, 0, 5});
       // Turned by 45 degrees, the box shows the ray an upright edge instead of a face. That edge
       // is half a diagonal from the centre, sqrt(0.5) or about 0.707, so the hit is near 4.293.
       // The wider tolerance allows for the rounded edge.
       n.SetEulerAngles({0, 45, 0});
       t.Box(n);
     },
     Vec3(0),
     {0, 0, 1},
     "B",
     5 - std::sqrt(0.5f),
     0.02f},
    {"NearestOfTwo",
     [](PhysicsTest& t) {
       // The far box is made first, so an answer that followed the order of creation instead of
       // the distance would name the wrong node.
       t.Box(t.Node("Far", {0, 0, 8}));
       t.Box(t.Node("Near", {0, 0, 3}));
     },
     Vec3(0),
     {0, 0, 1},
     "Near",
     2.5f},
    {"DirectionNotUnit",
     [](PhysicsTest& t) {
       // The direction is 7 long, yet the distance is still 4.5 world units. It is not counted in
       // multiples of the vector, which would give 4.5 / 7.
       t.Box(t.Node("B", {0, 0, 5}));
     },
     Vec3(0),
     {0, 0, 7},
     "B",
     4.5f},
    {"DiagonalRay",
     [](PhysicsTest& t) {
       // The ray runs along the diagonal and meets the box at its upright edge at (2.5, 0, 2.5),
       // which is 2.5 * sqrt(2), about 3.54, from the origin.
       t.Box(t.Node("B", {3, 0, 3}));
     },
     Vec3(0),
     {1, 0, 1},
     "B",
     (3 - 0.5f) * std::sqrt(2.0f),
     0.02f},
    {"BehindTheOrigin",
     [](PhysicsTest& t) {
       t.Box(t.Node("B", {0, 0, -5}));
     },
     Vec3(0),
     {0, 0, 1},
     "",
     0},
    {"ZeroDirection",
     [](PhysicsTest& t) {
       // A direction of length zero cannot be normalised. The box ahead shows that the cast
       // reports a miss instead of picking a direction.
       t.Box(t.Node("B", {0, 0, 5}));
     },
     Vec3(0), Vec3(0), "", 0},
    {"FromInsideABox",
     [](PhysicsTest& t) {
       // This box reaches from -1 to 1 on each axis and so holds the start of the ray. Neither its
       // near side, which is behind, nor its far side at z 1 counts as a hit, and the ray goes on
       // to the next box.
       t.Box(t.Node("Around"), Vec3(2));
       t.Box(t.Node("Ahead", {0, 0, 5}));
     },
     Vec3(0),
     {0, 0, 1},
     "Ahead",
     4.5f},
    {"DisabledCollider",
     [](PhysicsTest& t) {
       // A switched-off collider must neither be hit nor block: the ray passes through z 3 and
       // stops at 6 - 0.5 = 5.5.
       t.Box(t.Node("Off", {0, 0, 3})).SetEnabled(false);
       t.Box(t.Node("On", {0, 0, 6}));
     },
     Vec3(0),
     {0, 0, 1},
     "On",
     5.5f},
    {"InactiveNode",
     [](PhysicsTest& t) {
       eng::Node& n = t.Node("Hidden", {0, 0, 3});
       t.Box(n);
       n.SetActive(false);
     },
     Vec3(0),
     {0, 0, 1},
     "",
     0},
    {"IgnoreRaycastLayer",
     [](PhysicsTest& t) {
       eng::Node& n = t.Node("Ignored", {0, 0, 3});
       // The layer is set before the collider is added. The cast uses the default layers, which
       // leave this one out, so the ray reaches the box behind it.
       n.SetLayer(eng::Physics::kIgnoreRaycastLayer);
       t.Box(n);
       t.Box(t.Node("Seen", {0, 0, 6}));
     },
     Vec3(0),
     {0, 0, 1},
     "Seen",
     5.5f},
    {"PlacedJewelleryLayer9",
     [](PhysicsTest& t) {
       eng::Node& n = t.Node("Piece", {0, 0, 3});
       // Unlike the ignored layer in the case before, a layer with another number is part of the
       // default mask, and the box is hit at 3 - 0.5 = 2.5.
       n.SetLayer(9);
       t.Box(n);
     },
     Vec3(0),
     {0, 0, 1},
     "Piece",
     2.5f},
    {"TriggerIsHit",
     [](PhysicsTest& t) {
       t.Box(t.Node("T", {0, 0, 5}), Vec3(1), true);
     },
     Vec3(0),
     {0, 0, 1},
     "T",
     4.5f},
    {"ColliderOnAChildHitsTheChild",
     [](PhysicsTest& t) {
       eng::Node& p = t.Node("Parent", {0, 0, 5});
       // Positions given to Node are world positions even under a parent. If this one were local,
       // the child would be at z 10 and the distance 9.5. The hit names the node that owns the
       // collider, not its parent.
       t.Box(t.Node("Child", {0, 0, 5}, &p));
     },
     Vec3(0),
     {0, 0, 1},
     "Child",
     4.5f},
};

INSTANTIATE_TEST_SUITE_P(Cases, Rays, ::testing::ValuesIn(kRays),
                         [](const auto& test) { return std::string(test.param.label); });

// The near face of the trigger is at 2.5, so a length of 2.0 falls short of it and 2.6 just
// reaches it. With triggers ignored the same ray goes through to the solid box behind.
TEST_F(PhysicsTest, RayCanIgnoreTriggersAndStopsAtItsLength) {
  Box(Node("T", {0, 0, 3}), Vec3(1), true);
  Box(Node("Solid", {0, 0, 6}));
  float d = 0;
  EXPECT_EQ(Hit(Vec3(0), {0, 0, 1}, &d, eng::Physics::QueryTriggers::Ignore), "Solid");
  eng::RaycastHit hit;
  EXPECT_FALSE(physics.Raycast(Vec3(0), {0, 0, 1}, hit, 2.0f));
  EXPECT_TRUE(physics.Raycast(Vec3(0), {0, 0, 1}, hit, 2.6f));
  EXPECT_EQ(hit.node->name(), "T");
  EXPECT_NEAR(hit.point.z, 2.5f, 1e-3f);
  // The normal points out of the face that was hit, back toward the start of the ray, so it is -1
  // along z.
  EXPECT_NEAR(hit.normal.z, -1, 1e-3f);
  EXPECT_EQ(hit.collider.get(), world.Find("T")->GetComponent<eng::BoxCollider>());
  EXPECT_FALSE(physics.Raycast(Vec3(0), {0, 0, 1}, hit, 5.0f, 1u << 4));  // other layers only
}

TEST_F(PhysicsTest, CollidersFollowTheirNodeWhenCodeMovesIt) {
  eng::Node& parent = Node("Rack");
  eng::Node& piece = Node("Piece", {0, 0, 0}, &parent);
  Box(piece, Vec3(0.5f));
  EXPECT_EQ(Hit({0, 0, -5}, {0, 0, 1}), "Piece");
  for (int i = 1; i <= 10; ++i) {
    parent.SetPosition({0.3f * i, 0, 0});  // moved by code each frame
    Frame();
    float x = 0.3f * i;
    EXPECT_EQ(Hit({x, 0, -5}, {0, 0, 1}), "Piece") << i;
    EXPECT_EQ(Hit({x - 0.5f, 0, -5}, {0, 0, 1}), "") << i;
  }
  // A scale change rebuilds the shape.
  float before = 0, after = 0;
  Hit({3, 0, -5}, {0, 0, 1}, &before);
  // At scale 1 the near face is at z -0.25 and the hit at 4.75. At scale 4 the box is 2 units
  // across, the face is at -1 and the hit at 4, hence a difference of 0.75. No frame runs between,
  // so the ray itself must pick up the change.
  piece.SetLocalScale(Vec3(4));
  Hit({3, 0, -5}, {0, 0, 1}, &after);
  EXPECT_NEAR(before - after, 0.75f, 1e-3f);
  // Size edited in place is seen too.
  piece.GetComponent<eng::BoxCollider>()->size = Vec3(1);
  // Size 1 under scale 4 is 4 units across: the face is at z -2, the hit at 3, and the difference
  // from the first ray 4.75 - 3 = 1.75.
  Hit({3, 0, -5}, {0, 0, 1}, &after);
  EXPECT_NEAR(before - after, 1.75f, 1e-3f);
}

// A ray cast takes only what changed since the last one; each case changes one thing
// after a first ray has synced everything, and the next ray must see it.
struct ChangeCase {
  const char* label;
  // Changes the scene: a box "B" on a root "Holder" at z 5, in front of the origin.
  std::function<void(PhysicsTest&, eng::Node& holder, eng::Node& box)> change;
  std::string node;  // the hit afterwards; "" for none
  float distance;
  eng::Physics::QueryTriggers triggers = eng::Physics::QueryTriggers::Hit;
  Vec3 from{0};  // where the second ray starts, along +z
};

void PrintTo(const ChangeCase& c, std::ostream* os);
class RaysAfterAChange : public PhysicsTest, public ::testing::WithParamInterface<ChangeCase> {};

// The first cast is part of the setup: it brings the physics side up to date, so that the second
// can only be right if the single change is noticed. The asserts on it stop a case whose starting
// state is already wrong.
TEST_P(RaysAfterAChange, SeeTheNewPose) {
  const ChangeCase& c = GetParam();
  eng::Node& holder = Node("Holder", {0, 0, 5});
  eng::Node& box = Node("B", {0, 0, 5}, &holder);
  Box(box);
  // The wall spans 40 by 40 units with its face at 19.5, behind the box. A ray that no longer
  // meets the box lands here, which tells a box that has gone from a cast that failed outright.
  Box(Node("Wall", {0, 0, 20}), {40, 40, 1});
  float d = -1;
  ASSERT_EQ(Hit(Vec3(0), {0, 0, 1}, &d), "B");
  ASSERT_NEAR(d, 4.5f, 0.01f);
  c.change(*this, holder, box);
  d = -1;
  EXPECT_EQ(Hit(c.from, {0, 0, 1}, &d, c.triggers), c.node);
  if (!c.node.empty()) {
    EXPECT_NEAR(d, c.distance, 0.02f);
  }
}

void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.label; }

using H = eng::Node;
// Every case starts with the box at z 5, hit at 4.5. Cases that expect "Wall" at 19.5 check that
// the old place is empty; those that expect "B" check that the new place is filled.
const ChangeCase kChanges[] = {
    {"NodeMovedAway",
     [](PhysicsTest&, H&, H& b) {
       b.SetPosition({3, 0, 5});
     },
     "Wall", 19.5f},
    {"NodeMovedAside",
     [](PhysicsTest&, H&, H& b) {
       // Same move as in the case before, but the second ray starts at x 3. It proves that the box
       // arrived there, not just that it left the middle.
       b.SetPosition({3, 0, 5});
     },
     "B",
     4.5f,
     eng::Physics::QueryTriggers::Hit,
     {3, 0, 0}},
    {"NodeMovedNearer",
     [](PhysicsTest&, H&, H& b) {
       b.SetPosition({0, 0, 2});
     },
     "B", 1.5f},
    {"NodeMovedTwice",
     [](PhysicsTest& t, H&, H& b) {
       b.SetPosition({0, 0, 3});
       // The cast between the moves takes in the first one. The second must then be noticed
       // afresh, so a change mark that is set only once would leave the box at 3 instead of 8.
       EXPECT_EQ(t.Hit(Vec3(0), {0, 0, 1}), "B");
       b.SetPosition({0, 0, 8});
     },
     "B", 7.5f},
    {"RootMovedTwice",
     [](PhysicsTest& t, H&, H&) {
       // A node with no parent, moved once along the ray and once out of it. When it ends at x 2
       // it uncovers the box behind, which has not moved and is hit at 4.5 again.
       eng::Node& root = t.Node("Root", {0, 0, 3});
       t.Box(root, Vec3(0.2f));
       EXPECT_EQ(t.Hit(Vec3(0), {0, 0, 1}), "Root");
       root.SetPosition({0, 0, 3.5f});
       EXPECT_EQ(t.Hit(Vec3(0), {0, 0, 1}), "Root");
       root.SetPosition({2, 0, 3.5f});
     },
     "B", 4.5f},
    {"ParentMoved",
     [](PhysicsTest&, H& h, H&) {
       h.SetPosition({0, 0, 6});
     },
     "B", 5.5f},
    {"ParentMovedAside",
     [](PhysicsTest&, H& h, H&) {
       h.SetPosition({-3, 0, 5});
     },
     "Wall", 19.5f},
    {"ParentTurned",
     [](PhysicsTest&, H& h, H&) {
       // The box sits at the holder's own origin, so turning the holder does not shift it but
       // turns it in place. An edge faces the ray at 5 - 0.707, about 4.293.
       h.SetEulerAngles({0, 45, 0});
     },
     "B", 5 - std::sqrt(0.5f)},
    {"NodeScaled", [](PhysicsTest&, H&, H& b) { b.SetLocalScale(Vec3(3)); }, "B", 3.5f},
    {"ParentScaled", [](PhysicsTest&, H& h, H&) { h.SetLocalScale(Vec3(0.5f)); }, "B", 4.75f},
    {"Reparented",
     [](PhysicsTest& t, H&, H& b) {
       eng::Node& other = t.Node("Other", {0, 0, 0});
       // The false keeps the local pose, which is zero, so the box jumps from z 5 to the new
       // parent at z 0. Moving that parent to 3 afterwards carries it along, and the hit is at
       // 2.5.
       b.SetParent(&other, false);  // its local pose kept: at the new parent's origin
       other.SetPosition({0, 0, 3});
     },
     "B", 2.5f},
    {"NodeDeactivated", [](PhysicsTest&, H&, H& b) { b.SetActive(false); }, "Wall", 19.5f},
    {"ParentDeactivated", [](PhysicsTest&, H& h, H&) { h.SetActive(false); }, "Wall", 19.5f},
    {"MovedWhileInactive",
     [](PhysicsTest& t, H& h, H& b) {
       h.SetActive(false);
       EXPECT_EQ(t.Hit(Vec3(0), {0, 0, 1}), "Wall");
       // Moved while its parent is off, so the cast on the next line must still see the wall.
       // Switching the parent on again has to bring the box back at z 2, not at the z 5 where it
       // was last hit.
       b.SetPosition({0, 0, 2});
       EXPECT_EQ(t.Hit(Vec3(0), {0, 0, 1}), "Wall");
       h.SetActive(true);
     },
     "B", 1.5f},
    {"ColliderDisabled", [](PhysicsTest&, H&, H& b) { b.GetComponent<eng::BoxCollider>()->SetEnabled(false); }, "Wall",
     19.5f},
    {"CentreMoved",
     [](PhysicsTest&, H&, H& b) {
       b.GetComponent<eng::BoxCollider>()->center = {0, 0, 1};
     },
     "B", 5.5f},
    {"SizeGrown", [](PhysicsTest&, H&, H& b) { b.GetComponent<eng::BoxCollider>()->size *= 2.0f; }, "B", 4},
    {"MadeATrigger", [](PhysicsTest&, H&, H& b) { b.GetComponent<eng::BoxCollider>()->isTrigger = true; }, "Wall",
     19.5f, eng::Physics::QueryTriggers::Ignore},
    {"KinematicBodyMoved",
     [](PhysicsTest& t, H&, H& b) {
       b.AddComponent<eng::RigidBody>().isKinematic = true;
       EXPECT_EQ(t.Hit(Vec3(0), {0, 0, 1}), "B");
       b.SetPosition({3, 0, 5});  // aside: only its bounds tell the ray where it is now
     },
     "B",
     4.5f,
     eng::Physics::QueryTriggers::Hit,
     {3, 0, 0}},
    {"DynamicBodyMovedByCode",
     [](PhysicsTest& t, H&, H& b) {
       // Gravity is off, so the body has no reason to leave where code put it. No step runs before
       // the second ray: a position set by code must count for a dynamic body too.
       b.AddComponent<eng::RigidBody>().useGravity = false;
       EXPECT_EQ(t.Hit(Vec3(0), {0, 0, 1}), "B");
       b.SetPosition({3, 0, 5});
     },
     "B",
     4.5f,
     eng::Physics::QueryTriggers::Hit,
     {3, 0, 0}},
    {"MovedThenStepped",
     [](PhysicsTest& t, H&, H& b) {
       b.SetPosition({0, 0, 9});
       // The step comes after the move and must not put the box back where it was. The ray then
       // finds it at 9 - 0.5 = 8.5.
       t.physics.Step(0.02f);
     },
     "B", 8.5f},
    {"AnotherNodeMoved",
     [](PhysicsTest& t, H&, H&) {
       // The box has not changed at all, but the wall now stands in front of it, with its face at
       // 3 - 0.5 = 2.5.
       t.world.Find("Wall")->SetPosition({0, 0, 3});
     },
     "Wall", 2.5f},
};

INSTANTIATE_TEST_SUITE_P(Cases, RaysAfterAChange, ::testing::ValuesIn(kChanges),
                         [](const auto& test) { return std::string(test.param.label); });

// Rays with nothing changed in between give the answers they gave before, hit by hit.
TEST_F(PhysicsTest, RaysAfterNoChangeGiveTheSameAnswers) {
  // The seed is fixed, and values in braces are drawn from left to right, so each run with the
  // same library builds the same scene.
  std::mt19937 rng(5);
  std::uniform_real_distribution<float> at(-4, 4), tilt(-0.4f, 0.4f);
  for (int i = 0; i < 40; ++i) {
    eng::Node& n = Node("N" + std::to_string(i), {at(rng), at(rng), 6 + at(rng)});
    n.SetEulerAngles({at(rng) * 20, at(rng) * 20, 0});
    // Sizes run from 0.5 to 0.9 in a cycle of five, and every seventh box is a trigger, so the
    // rays meet a mixture of shapes.
    Box(n, Vec3(0.5f + 0.1f * static_cast<float>(i % 5)), i % 7 == 0);
  }
  Node("Unwatched", {0, 0, 1});
  // Compared exactly, with no tolerance: when nothing has moved, the same ray must give the same
  // bits. A miss is stored as an empty name, which keeps the answers lined up with the rays.
  struct Answer {
    std::string node;
    Vec3 point, normal;
    bool operator==(const Answer&) const = default;
  };
  std::vector<Vec3> dirs;
  for (int i = 0; i < 200; ++i) dirs.push_back({tilt(rng), tilt(rng), 1});
  auto cast = [&] {
    std::vector<Answer> out;
    for (Vec3 d : dirs) {
      eng::RaycastHit hit;
      if (physics.Raycast(Vec3(0), d, hit)) {
        out.push_back({hit.node->name(), hit.point, hit.normal});
      } else {
        out.push_back({});
      }
    }
    return out;
  };
  const auto first = cast();
  // Guards against an empty proof: if most rays missed, two equal lists would say little. More
  // than 50 of the 200 must hit something.
  EXPECT_GT(std::count_if(first.begin(), first.end(), [](const Answer& a) { return !a.node.empty(); }), 50);
  EXPECT_EQ(cast(), first);
  // Moving a node without a collider, then stepping a world that holds no rigid body, are both
  // events that might disturb stored poses. Neither may alter a single answer.
  world.Find("Unwatched")->SetPosition({1, 1, 1});  // a node without a collider
  physics.Step(0.02f);
  EXPECT_EQ(cast(), first);
}

// A body the step moved is where the step left it for the next ray.
TEST_F(PhysicsTest, ARayAfterAStepSeesWhereTheBodyFell) {
  eng::Node& ball = Node("Ball", {0, 5, 5});
  ball.AddComponent<eng::SphereCollider>().radius = 0.5f;
  ball.AddComponent<eng::RigidBody>();
  EXPECT_EQ(Hit({0, 5, 0}, {0, 0, 1}), "Ball");
  for (int i = 0; i < 50; ++i) physics.Step(0.02f);  // about 4.9 down in 1 s
  const float y = ball.position().y;
  // Stops the test if the ball has hardly fallen. Below 1, its top is under 1.5, well clear of the
  // ray cast at the old height of 5.
  ASSERT_LT(y, 1.0f);
  EXPECT_EQ(Hit({0, 5, 0}, {0, 0, 1}), "");
  float d = 0;
  EXPECT_EQ(Hit({0, y, 0}, {0, 0, 1}, &d), "Ball");
  EXPECT_NEAR(d, 4.5f, 0.01f);
}

TEST_F(PhysicsTest, AColliderGoneWithItsNodeIsNoLongerHit) {
  eng::Node& a = Node("A", {0, 0, 3});
  Box(a);
  Box(Node("B", {0, 0, 6}));
  // Takes effect at once, so the ray that follows has no frame in between. Destroy, used further
  // down, is deferred, which is why that half runs a frame before it casts.
  world.DestroyImmediate(a);
  EXPECT_EQ(Hit(Vec3(0), {0, 0, 1}), "B");
  eng::Node& c = Node("C", {0, 0, 2});
  Box(c);
  world.Destroy(c);
  Frame();
  EXPECT_EQ(Hit(Vec3(0), {0, 0, 1}), "B");
}

// ---- rigid bodies ---------------------------------------------------------------------

struct BodyCase {
  const char* label;
  bool kinematic;
  bool useGravity;
  bool bodyEnabled;
  // Half of g times the time squared, about 4.9, for a body that falls, and 0 for one that must
  // stay where it is.
  float expectedDrop;  // after 1 s
};

class Bodies : public PhysicsTest, public ::testing::WithParamInterface<BodyCase> {};

TEST_P(Bodies, FallUnderGravityOnlyWhenSimulated) {
  const BodyCase& c = GetParam();
  eng::Node& n = Node("Body", {0, 10, 0});
  n.AddComponent<eng::SphereCollider>().radius = 0.25f;
  auto& rb = n.AddComponent<eng::RigidBody>();
  rb.isKinematic = c.kinematic;
  rb.useGravity = c.useGravity;
  rb.SetEnabled(c.bodyEnabled);
  engine.RunFrames(50, 0.02f);  // 50 fixed steps
  // The fall is summed in 50 steps, not solved exactly. With the speed updated before the position
  // in each step it comes to about 5.0 instead of 4.905, which the tolerance of 0.15 covers.
  EXPECT_NEAR(10 - n.position().y, c.expectedDrop, 0.15f);
  EXPECT_NEAR(n.position().x, 0, 1e-4f);
  // Only a falling body has a speed to check: after 1 s it is g times 1, so about 9.81 downward.
  if (c.expectedDrop > 0) {
    EXPECT_NEAR(rb.velocity.y, -9.81f, 0.3f);
  }
}

INSTANTIATE_TEST_SUITE_P(Kinds, Bodies,
                         ::testing::Values(BodyCase{"Dynamic", false, true, true, 0.5f * 9.81f},
                                           BodyCase{"Kinematic", true, true, true, 0},
                                           BodyCase{"NoGravity", false, false, true, 0},
                                           BodyCase{"DisabledBody", false, true, false, 0}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(PhysicsTest, AKinematicBodyMadeDynamicFallsAndLandsOnTheFloor) {
  // A loose object in a bonus level: a kinematic trigger until tapped, then a solid body.
  Box(Node("Floor", {0, -0.5f, 0}), {10, 1, 10});
  eng::Node& obj = Node("Object", {0, 2, 0});
  auto& mc = obj.AddComponent<eng::MeshCollider>();
  mc.mesh = BoxMesh(Vec3(0.5f));
  mc.isTrigger = true;
  auto& rb = obj.AddComponent<eng::RigidBody>();
  rb.isKinematic = true;
  Listen(obj);
  engine.RunFrames(30, 0.02f);
  // Compared exactly: 30 frames of gravity must not shift a kinematic body at all.
  EXPECT_EQ(obj.position(), Vec3(0, 2, 0));
  // Both flags change between two frames, so no step sees the object half changed. As a dynamic
  // trigger it would have nothing to land on.
  rb.isKinematic = false;
  mc.isTrigger = false;
  engine.RunFrames(150, 0.02f);
  EXPECT_NEAR(obj.position().y, 0.25f, 0.05f);  // resting on the floor
  // One event for the whole run: nothing while it hung clear of the floor, one on landing, and no
  // more while it rests there. The floor has no listener, so only the object's side appears.
  EXPECT_EQ(Events(), (coretest::Journal{"Object:OnCollisionEnter Floor"}));
}

// The scraper in a repair level: dragged by the finger, it shoves fragments out of the
// pan. A kinematic body moves at the speed its node moved by, so what it runs into is
// carried along at that speed instead of being left behind or passed through.
struct PushCase {
  const char* label;
  float speed;  // units per second
};

class Pushes : public PhysicsTest, public ::testing::WithParamInterface<PushCase> {};

TEST_P(Pushes, AKinematicBodyMovedByCodeCarriesADynamicOneAhead) {
  const float speed = GetParam().speed;
  // The floor is one unit thick and centred at -0.5, so its top is at y 0. A fragment 0.3 high
  // therefore rests with its centre at 0.15.
  Box(Node("Floor", {0, -0.5f, 0}), {20, 1, 20});
  eng::Node& fragment = Node("Fragment", {0, 0.15f, 0});
  Box(fragment, Vec3(0.3f));
  auto& body = fragment.AddComponent<eng::RigidBody>();
  eng::Node& scraper = Node("Scraper", {-1, 0.2f, 0});
  Box(scraper, {0.1f, 0.4f, 1});
  scraper.AddComponent<eng::RigidBody>().isKinematic = true;
  Listen(fragment);
  engine.RunFrames(20, 0.02f);  // settled on the floor
  EXPECT_NEAR(fragment.position().x, 0, 1e-3f);
  const float stride = 1.6f + 0.2f;  // to the fragment and 1.6 on
  // Rounded up to whole frames, so the blade covers at least the stride. At speed 4 it moves 0.08
  // a frame, and 1.8 / 0.08 = 22.5 gives 23 frames.
  const int steps = static_cast<int>(std::ceil(stride / (speed * 0.02f)));
  for (int i = 0; i < steps; ++i) {
    // The node is moved before the frame runs, by just what the speed covers in one fixed step.
    // That distance over that time is the speed the blade should pass on to the fragment.
    scraper.SetPosition(scraper.position() + Vec3(speed * 0.02f, 0, 0));
    engine.Frame(0.02f);
  }
  // Ahead of the blade (half of each box apart, or a little more after the first
  // knock), not flung away, and moving with it.
  const float gap = fragment.position().x - scraper.position().x;
  // Touching, the centres are 0.05 + 0.15 = 0.2 apart. Less than 0.19 would mean that the blade
  // has sunk in or gone through, and a negative gap that the fragment is behind it.
  EXPECT_GT(gap, 0.19f) << "pushed ahead, not passed through";
  EXPECT_LT(gap, 0.4f);
  EXPECT_NEAR(body.velocity.x, speed, 0.1f * speed);
  EXPECT_NEAR(fragment.position().y, 0.15f, 0.05f) << "still on the floor";
  // The blade stays against the fragment for many frames, or meets it again after a knock, yet the
  // contact may be reported only once.
  EXPECT_EQ(CountOf("Fragment:OnCollisionEnter Scraper"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Speeds, Pushes,
                         ::testing::Values(PushCase{"Slow", 1.5f}, PushCase{"Brisk", 4}, PushCase{"Fast", 7}),
                         [](const auto& test) { return std::string(test.param.label); });

// A kinematic body that comes back somewhere else (switched off, moved, switched on)
// has not moved at the speed of that jump: it does not fling what it now touches.
struct ReturnCase {
  const char* label;
  bool byCollider;  // switched off and on by its collider, else by its node
};

class Returns : public PhysicsTest, public ::testing::WithParamInterface<ReturnCase> {};

TEST_P(Returns, AKinematicBodyBackInTheWorldAfterAJumpCarriesNoSpeed) {
  Box(Node("Floor", {0, -0.5f, 0}), {20, 1, 20});
  eng::Node& fragment = Node("Fragment", {0, 0.15f, 0});
  Box(fragment, Vec3(0.3f));
  auto& body = fragment.AddComponent<eng::RigidBody>();
  eng::Node& scraper = Node("Scraper", {-5, 0.2f, 0});
  auto& blade = Box(scraper, {0.1f, 0.4f, 1});
  scraper.AddComponent<eng::RigidBody>().isKinematic = true;
  engine.RunFrames(20, 0.02f);
  // Either way takes the body out of the world, but by a different switch: the collider's own
  // flag, or the active state of the whole node. Both must forget the old position.
  auto setOn = [&](bool on) {
    if (GetParam().byCollider) {
      blade.SetEnabled(on);
    } else {
      scraper.SetActive(on);
    }
  };
  setOn(false);
  // One frame passes while the blade is off, so the physics side sees it leave. The move comes
  // next and the switching on last; in any other order this would be an ordinary move.
  engine.Frame(0.02f);
  // From x -5 this is a jump of 4.81. Taken as motion within one step of 0.02 s it would be about
  // 240 units per second, enough to throw the fragment far away. The overlap with the fragment is
  // only 0.2 - 0.19 = 0.01.
  scraper.SetPosition({-0.19f, 0.2f, 0});  // just touching the fragment's side
  setOn(true);
  engine.RunFrames(25, 0.02f);
  EXPECT_NEAR(fragment.position().x, 0, 0.02f);
  EXPECT_LT(glm::length(body.velocity), 0.05f);
}

INSTANTIATE_TEST_SUITE_P(Ways, Returns, ::testing::Values(ReturnCase{"Collider", true}, ReturnCase{"Node", false}),
                         [](const auto& test) { return std::string(test.param.label); });

// A body left at rest for a few seconds sleeps; each of these wakes it, and it moves.
struct WakeCase {
  const char* label;
  // Makes the one change that should wake the body. It may run frames of its own, as the blade
  // does; the second before the check starts once it returns.
  std::function<void(PhysicsTest&, eng::Node& floor, eng::Node& body)> wake;
  Vec3 expected;  // where the body is 1 s later
  float tolerance;
};

class Wakes : public PhysicsTest, public ::testing::WithParamInterface<WakeCase> {};

TEST_P(Wakes, ASleepingBodyWakesWhenItsWorldChanges) {
  const WakeCase& c = GetParam();
  eng::Node& floor = Node("Floor", {0, -0.5f, 0});
  Box(floor, {10, 1, 10});
  Box(Node("Wall", {3, 0.5f, 3}), Vec3(0.5f));  // static, out of the way
  eng::Node& body = Node("Shard", {0, 0.1f, 0});
  Box(body, Vec3(0.2f));
  body.AddComponent<eng::RigidBody>();
  // Long enough for the body to fall asleep. A sleeping body is skipped by the simulation, so a
  // change that fails to wake it would leave it hanging at y 0.1.
  engine.RunFrames(200, 0.02f);  // 4 s at rest
  c.wake(*this, floor, body);
  engine.RunFrames(50, 0.02f);
  const Vec3 at = body.position();
  EXPECT_LT(glm::length(at - c.expected), c.tolerance) << at.x << ", " << at.y << ", " << at.z;
}

// A kinematic blade that has stood long enough for the body beside it to sleep.
void PushWithABlade(PhysicsTest& t, eng::Node&, eng::Node&) {
  eng::Node& blade = t.Node("Blade", {-0.5f, 0.2f, 0});
  t.Box(blade, {0.1f, 0.4f, 1});
  blade.AddComponent<eng::RigidBody>().isKinematic = true;
  t.engine.RunFrames(200, 0.02f);
  for (int i = 0; i < 25; ++i) {
    blade.SetPosition(blade.position() + Vec3(0.04f, 0, 0));
    t.engine.Frame(0.02f);
  }
}

// About 4.9, so a body that loses its floor should end near 0.1 - 4.9 = -4.8.
constexpr float kFall = 0.5f * 9.81f;  // in 1 s

INSTANTIATE_TEST_SUITE_P(Ways, Wakes,
                         ::testing::Values(WakeCase{"FloorDisabled",
                                                    [](PhysicsTest&, eng::Node& floor, eng::Node&) {
                                                      floor.GetComponent<eng::BoxCollider>()->SetEnabled(false);
                                                    },
                                                    {0, 0.1f - kFall, 0},
                                                    0.1f},
                                           WakeCase{"FloorGone",
                                                    [](PhysicsTest& fixture, eng::Node& floor, eng::Node&) {
                                                      // Destroy is deferred, so the floor is still there
                                                      // when this returns and goes during the frames that
                                                      // follow.
                                                      fixture.world.Destroy(floor);
                                                    },
                                                    {0, 0.1f - kFall, 0},
                                                    0.1f},
                                           WakeCase{"FloorMovedDown",
                                                    [](PhysicsTest&, eng::Node& floor, eng::Node&) {
                                                      // The top of the floor drops from 0 to -2 and the
                                                      // body comes to rest half its height above it, at
                                                      // -1.9. A fall of 2 takes about 0.64 s, so it has
                                                      // landed before the check.
                                                      floor.SetPosition({0, -2.5f, 0});
                                                    },
                                                    {0, -1.9f, 0},
                                                    0.05f},
                                           WakeCase{"LiftedByCode",
                                                    [](PhysicsTest&, eng::Node&, eng::Node& body) {
                                                      // A drop of one unit takes about 0.45 s, so after 1
                                                      // s the body is back on the floor. One that stayed
                                                      // asleep would still hang at 1.1.
                                                      body.SetPosition({0, 1.1f, 0});
                                                    },
                                                    {0, 0.1f, 0},
                                                    0.05f},
                                           WakeCase{"VelocitySet",
                                                    [](PhysicsTest&, eng::Node&, eng::Node& body) {
                                                      // Friction stops the body after roughly 0.25 units.
                                                      // The blade case below ends with the same slide:
                                                      // blade at 0.5, centres 0.15 apart, and 0.25 more
                                                      // once the blade has stopped, which makes 0.9.
                                                      body.GetComponent<eng::RigidBody>()->velocity = {2, 0, 0};
                                                    },
                                                    {0.25f, 0.1f, 0},
                                                    0.15f},
                                           WakeCase{"PushedByAKinematicBlade", PushWithABlade, {0.9f, 0.1f, 0}, 0.15f}),
                         [](const auto& test) { return std::string(test.param.label); });

// What a collider moves with follows the scene as it changes after the first steps:
// bodies switched off and on, a node moved under a body, another collider taking over.
struct LineageCase {
  const char* label;
  std::function<void(PhysicsTest&, eng::Node& n)> change;  // after 10 steps
  float expectedY;                                         // 40 steps later
};

class Lineages : public PhysicsTest, public ::testing::WithParamInterface<LineageCase> {};

TEST_P(Lineages, WhatAColliderMovesWithFollowsTheScene) {
  Box(Node("Floor", {0, -0.5f, 0}), {10, 1, 10});
  eng::Node& n = Node("Body", {0, 1, 0});
  // The order of the two boxes matters. GetComponent returns this small one, and it is also the
  // one that acts as the body while it is enabled, which decides the height at which the node
  // comes to rest.
  Box(n, Vec3(0.2f));
  Box(n, Vec3(1.0f));  // follows the first while that one is the body
  // The body starts disabled, so for the first 10 steps both colliders are static and the node
  // stays at y 1. Each case changes the scene from that state.
  n.AddComponent<eng::RigidBody>().SetEnabled(false);
  engine.RunFrames(10, 0.02f);
  GetParam().change(*this, n);
  engine.RunFrames(40, 0.02f);
  EXPECT_NEAR(n.position().y, GetParam().expectedY, 0.03f);
}

INSTANTIATE_TEST_SUITE_P(
    Changes, Lineages,
    ::testing::Values(LineageCase{"Unchanged", [](PhysicsTest&, eng::Node&) {}, 1},
                      LineageCase{
                          "BodySwitchedOn",
                          [](PhysicsTest&, eng::Node& n) { n.GetComponent<eng::RigidBody>()->SetEnabled(true); }, 0.1f},
                      LineageCase{"BodySwitchedOnThenOffMidFall",
                                  [](PhysicsTest& fixture, eng::Node& n) {
                                    n.GetComponent<eng::RigidBody>()->SetEnabled(true);
                                    fixture.engine.RunFrames(10, 0.02f);  // 0.2 s: about 0.2 down
                                    // Ten steps that add speed before position drop the node by
                                    // 9.81 * 0.02 * 0.02 * 55, about 0.216. It must then stay at 1
                                    // - 0.216 = 0.784 for the remaining 40 steps.
                                    n.GetComponent<eng::RigidBody>()->SetEnabled(false);
                                  },
                                  0.784f},
                      LineageCase{"LargerColliderTakesOver",  // the first enabled collider is the body
                                  [](PhysicsTest&, eng::Node& n) {
                                    n.GetComponent<eng::RigidBody>()->SetEnabled(true);
                                    // With the small box off, the unit box becomes the body, and
                                    // it rests with its centre half a unit above the floor.
                                    n.GetComponent<eng::BoxCollider>()->SetEnabled(false);
                                  },
                                  0.5f},
                      LineageCase{"MovedUnderAKinematicBody",  // follows the body, which does not fall
                                  [](PhysicsTest& fixture, eng::Node& n) {
                                    eng::Node& holder = fixture.Node("Holder", {0, 3, 0});
                                    holder.AddComponent<eng::RigidBody>().isKinematic = true;
                                    n.GetComponent<eng::RigidBody>()->SetEnabled(true);
                                    // Without a second argument the world pose is kept, so the
                                    // node stays at y 1. With its own body still enabled, it goes
                                    // on falling by itself instead of following the holder.
                                    n.SetParent(&holder);
                                    fixture.engine.RunFrames(5, 0.02f);
                                    n.GetComponent<eng::RigidBody>()->SetEnabled(false);  // the holder's now
                                    // Five steps of falling brought the node down about 0.06, to
                                    // 0.94. With its own body off it belongs to the holder, and
                                    // the holder's rise of 1 lifts it to about 1.94.
                                    holder.SetPosition({0, 4, 0});
                                  },
                                  1.95f}),
    [](const auto& test) { return std::string(test.param.label); });

// Re-parenting alone (no body or collider switched) changes what a collider moves with.
TEST_F(PhysicsTest, AColliderMovedUnderABodyMeetsWhatTheBodyMeets) {
  eng::Node& zone = Node("Zone");
  Box(zone, Vec3(1), true);
  Listen(zone);
  eng::Node& holder = Node("Holder", {5, 0, 0});
  holder.AddComponent<eng::RigidBody>().isKinematic = true;
  eng::Node& shelf = Node("Shelf", {0.2f, 0, 0});
  Box(shelf, Vec3(0.5f));
  engine.RunFrames(3, 0.02f);
  EXPECT_TRUE(Events().empty()) << "two static colliders";
  // The shelf keeps its world pose, so it still overlaps the zone just as before. The only thing
  // that changes is that it now moves with a kinematic body, and that alone must let the pair
  // raise its event.
  shelf.SetParent(&holder);
  engine.RunFrames(2, 0.02f);
  EXPECT_EQ(Events(), (coretest::Journal{"Zone:OnTriggerEnter Shelf"}));
}

// ---- trigger and collision events ------------------------------------------------------

TEST_F(PhysicsTest, FallingBodyHitsTheFloorOnceAndBothSidesHearIt) {
  eng::Node& floor = Node("Floor", {0, -0.5f, 0});
  Box(floor, {10, 1, 10});
  Listen(floor);
  eng::Node& shard = Node("Shard", {0, 1, 0});
  Box(shard, Vec3(0.2f));
  shard.AddComponent<eng::RigidBody>();
  Listen(shard);
  engine.RunFrames(200, 0.02f);  // falls, lands, rests
  // One event for each side, although the contact lasts for the rest of the 200 frames. The
  // trigger events do not appear, since both colliders are solid.
  EXPECT_EQ(Events(), (coretest::Journal{"Floor:OnCollisionEnter Shard", "Shard:OnCollisionEnter Floor"}));
  EXPECT_NEAR(shard.position().y, 0.1f, 0.03f);
}

TEST_F(PhysicsTest, MovingTriggerCutsEachPatchOnceInItsPath) {
  // The clipper: a kinematic trigger moved by code across three beard patches.
  eng::Node& clipper = Node("Clipper", {-3, 0, 0});
  Box(clipper, Vec3(0.3f), true);
  clipper.AddComponent<eng::RigidBody>().isKinematic = true;
  Contacts& c = Listen(clipper);
  c.onEnter = [](Contacts&, eng::Node& other) {
    // The collider is switched off from inside the event that reports it, while the contacts of
    // that step are still being handed out. This is also what keeps the way back silent.
    if (auto* box = other.GetComponent<eng::BoxCollider>()) box->SetEnabled(false);  // cut once
  };
  for (int i = 0; i < 3; ++i) Box(Node("Patch" + std::to_string(i), {-1.0f + i, 0, 0}), Vec3(0.2f));
  Box(Node("Elsewhere", {0, 5, 0}), Vec3(0.2f));
  for (int f = 0; f < 60; ++f) {
    // Steps of 0.1 are shorter than any patch, so none is jumped over. The clipper and a patch
    // meet when their centres are 0.15 + 0.1 = 0.25 apart, so Patch0 at -1 is reached at about x
    // -1.2.
    clipper.SetPosition({-3 + 0.1f * f, 0, 0});
    engine.Frame(0.02f);
  }
  for (int f = 60; f > 0; --f) {  // and back again: the cut ones stay cut
    clipper.SetPosition({-3 + 0.1f * f, 0, 0});
    engine.Frame(0.02f);
  }
  EXPECT_EQ(Events(), (coretest::Journal{"Clipper:OnTriggerEnter Patch0", "Clipper:OnTriggerEnter Patch1",
                                         "Clipper:OnTriggerEnter Patch2"}));
}

TEST_F(PhysicsTest, TriggerFiresAgainOnlyAfterLeaving) {
  eng::Node& zone = Node("Zone");
  Box(zone, Vec3(1), true);
  Listen(zone);
  eng::Node& mover = Node("Mover", {5, 0, 0});
  Box(mover, Vec3(0.2f));
  mover.AddComponent<eng::RigidBody>().isKinematic = true;
  // Outside, in, two moves within the zone, out, in again, and a frame of standing still. Only the
  // two entries raise an event; moving or resting inside the zone must not.
  const float xs[] = {5, 0, 0.1f, 0, 5, 0.2f, 0.2f};
  for (float x : xs) {
    mover.SetPosition({x, 0, 0});
    engine.Frame(0.02f);
  }
  EXPECT_EQ(Events(), (coretest::Journal{"Zone:OnTriggerEnter Mover", "Zone:OnTriggerEnter Mover"}));
}

TEST_F(PhysicsTest, NoEventWithoutARigidBodyAndNoneBetweenTwoStaticColliders) {
  eng::Node& a = Node("A");
  Box(a, Vec3(1), true);
  Listen(a);
  eng::Node& b = Node("B", {0.2f, 0, 0});
  Box(b);
  Listen(b);
  engine.RunFrames(10, 0.02f);
  EXPECT_TRUE(Events().empty());
  // The two have overlapped since the start. Adding the body must count as a new meeting even
  // though neither collider has moved.
  b.AddComponent<eng::RigidBody>().isKinematic = true;  // now the pair can raise events
  engine.RunFrames(2, 0.02f);
  EXPECT_EQ(Events(), (coretest::Journal{"A:OnTriggerEnter B", "B:OnTriggerEnter A"}));
}

// As in common engines, a kinematic body meets static and other kinematic colliders only
// through triggers: two solid ones overlapping raise nothing (nothing can move either).
TEST_F(PhysicsTest, SolidKinematicBodiesMeetStaticAndKinematicOnesOnlyThroughTriggers) {
  eng::Node& blade = Node("Blade");
  Box(blade, Vec3(1));
  blade.AddComponent<eng::RigidBody>().isKinematic = true;
  Listen(blade);
  eng::Node& wall = Node("Wall", {0.2f, 0, 0});
  Box(wall);
  Listen(wall);
  eng::Node& other = Node("Other", {-0.2f, 0, 0});
  Box(other);
  other.AddComponent<eng::RigidBody>().isKinematic = true;
  Listen(other);
  engine.RunFrames(3, 0.02f);
  EXPECT_TRUE(Events().empty());
  // All three boxes overlap one another. Once the wall is a trigger, its pairs with the blade and
  // with the other body each report to both sides, which makes four events. The blade and the
  // other body are both solid and kinematic, so their pair stays silent.
  wall.GetComponent<eng::BoxCollider>()->isTrigger = true;
  engine.RunFrames(2, 0.02f);
  EXPECT_EQ(Events(), (coretest::Journal{"Blade:OnTriggerEnter Wall", "Wall:OnTriggerEnter Blade",
                                         "Wall:OnTriggerEnter Other", "Other:OnTriggerEnter Wall"}));
}

TEST_F(PhysicsTest, TheBodysNodeHearsTheContactsOfItsChildColliders) {
  eng::Node& tool = Node("Tool");
  tool.AddComponent<eng::RigidBody>().isKinematic = true;
  Listen(tool);
  eng::Node& blade = Node("Blade", {0, 0, 0}, &tool);
  Box(blade, Vec3(0.2f), true);
  Listen(blade);
  eng::Node& patch = Node("Patch", {0.1f, 0, 0});
  Box(patch, Vec3(0.2f));
  engine.Frame(0.02f);
  // The tool has a body but no collider of its own. The child that owns the collider hears first,
  // then the node with the body, and both are told of the patch, not of each other.
  EXPECT_EQ(Events(), (coretest::Journal{"Blade:OnTriggerEnter Patch", "Tool:OnTriggerEnter Patch"}));
}

// What the zone's callback does in the middle of the event: end the other node later or at once,
// end its own node, switch off the other collider, or fail with an exception.
enum class Teardown { DestroyOther, DestroyImmediateOther, DestroyImmediateSelf, DisableOther, Throw };

class EventTeardown : public PhysicsTest, public ::testing::WithParamInterface<Teardown> {};

TEST_P(EventTeardown, ACallbackMayEndTheOtherSideOfItsPair) {
  eng::Node& zone = Node("Zone");
  Box(zone, Vec3(2), true);
  zone.AddComponent<eng::RigidBody>().isKinematic = true;
  Contacts& z = Listen(zone);
  // Turns false once the node is destroyed, so the test can ask about the zone afterwards without
  // touching the reference to it, which would then dangle.
  eng::Ref<eng::Node> zoneRef = &zone;
  for (int i = 0; i < 3; ++i) {
    eng::Node& n = Node("In" + std::to_string(i), {0.1f * i, 0, 0});
    Box(n, Vec3(0.2f));
    Listen(n);
  }
  z.onEnter = [&](Contacts& self, eng::Node& other) {
    switch (GetParam()) {
      case Teardown::DestroyOther: world.Destroy(other); break;
      case Teardown::DestroyImmediateOther: world.DestroyImmediate(other); break;
      // The callback is still running when its own node goes, so nothing after this line may use
      // self.
      case Teardown::DestroyImmediateSelf: world.DestroyImmediate(self.node()); break;
      case Teardown::DisableOther: other.GetComponent<eng::BoxCollider>()->SetEnabled(false); break;
      case Teardown::Throw: throw eng::SetupError("scene is missing a part");
    }
  };
  engine.RunFrames(5, 0.02f);
  switch (GetParam()) {
    case Teardown::DestroyOther:  // deferred: both sides of every pair still hear it
    // Events found in a step are delivered even when an earlier callback has disabled one of the
    // colliders. The counts are summed over the three nodes, so the order of the pairs is left
    // open.
    case Teardown::DisableOther:  // the pair's other side still hears this one
    case Teardown::Throw:
      EXPECT_EQ(
          CountOf("Zone:OnTriggerEnter In0") + CountOf("Zone:OnTriggerEnter In1") + CountOf("Zone:OnTriggerEnter In2"),
          3u);
      EXPECT_EQ(CountOf("In1:OnTriggerEnter Zone"), 1u);
      break;
    case Teardown::DestroyImmediateOther:
      EXPECT_EQ(
          CountOf("Zone:OnTriggerEnter In0") + CountOf("Zone:OnTriggerEnter In1") + CountOf("Zone:OnTriggerEnter In2"),
          3u);
      EXPECT_EQ(CountOf("In1:OnTriggerEnter Zone"), 0u);  // gone before its turn
      break;
    case Teardown::DestroyImmediateSelf:
      // The one event is the call that destroyed the zone. The other pairs have lost a side by
      // then, so neither they nor the other half of this pair may report anything.
      EXPECT_EQ(Events().size(), 1u);
      EXPECT_FALSE(zoneRef);
      break;
  }
  if (GetParam() == Teardown::Throw) {
    // The exception is caught around the single callback and logged with the path of its node,
    // which is why the other two pairs could still be counted above.
    EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/Zone"));
  }
  // There is no expectation after this: the frames only have to run with a new collider placed
  // where the torn-down pairs were. Where the zone survives, its callback fires again for this
  // node.
  Box(Node("Late", {0, 0, 0}), Vec3(0.2f));  // the world goes on
  engine.RunFrames(3, 0.02f);
}

INSTANTIATE_TEST_SUITE_P(Ways, EventTeardown,
                         ::testing::Values(Teardown::DestroyOther, Teardown::DestroyImmediateOther,
                                           Teardown::DestroyImmediateSelf, Teardown::DisableOther, Teardown::Throw));

// ---- uniformly random rotation --------------------------------------------------------

// Chi-square of counts against a flat histogram.
double ChiSquare(const std::vector<int>& counts, double expected) {
  double chi = 0;
  // With 2000 expected in a bin, a count of 2100 adds 100 * 100 / 2000 = 5. A flat histogram of 20
  // bins gives a sum of about 19.
  for (int c : counts) chi += (c - expected) * (c - expected) / expected;
  return chi;
}

TEST(RandomRotation, IsUniformOverAllOrientationsAndReplaysFromItsSeed) {
  constexpr int kDraws = 40000;
  constexpr int kBins = 20;
  eng::Random random(12345);
  // Each rotated axis lands uniformly on the sphere: each coordinate is uniform on
  // [-1, 1] (Archimedes), and the azimuth uniform on [0, 2 pi).
  std::array<std::vector<int>, 3> height, azimuth;
  for (auto& h : height) h.assign(kBins, 0);
  for (auto& a : azimuth) a.assign(kBins, 0);
  double traceSum = 0, traceSqSum = 0;
  for (int i = 0; i < kDraws; ++i) {
    eng::Quat q = random.RotationUniform();
    ASSERT_NEAR(glm::length(q), 1.0f, 1e-5f);
    // The images of the three axes are the columns of the rotation matrix. All are checked because
    // a faulty generator can spread one axis evenly and still favour some turns about it.
    const Vec3 axes[3] = {q * eng::kRight, q * eng::kUp, q * eng::kForward};
    for (int a = 0; a < 3; ++a) {
      Vec3 v = axes[a];
      // Maps [-1, 1] onto 20 bins, so a height of 0 falls in bin 10. A height of exactly 1 would
      // give bin 20, past the end, and the min puts it in the last one.
      ++height[a][std::min(kBins - 1, static_cast<int>((v.z + 1) / 2 * kBins))];
      // The angle from atan2 lies between -pi and pi, and adding pi moves it to start at 0. The
      // upper end is again caught by the min on the next line.
      double phi = std::atan2(v.y, v.x) + std::numbers::pi;
      ++azimuth[a][std::min(kBins - 1, static_cast<int>(phi / (2 * std::numbers::pi) * kBins))];
    }
    // Over uniform rotations the trace of the matrix has mean 0 and mean square 1.
    double tr = axes[0].x + axes[1].y + axes[2].z;
    traceSum += tr;
    traceSqSum += tr * tr;
  }
  // 19 degrees of freedom: 43.8 is the 0.1% point; the seed is fixed, so this is stable.
  for (int a = 0; a < 3; ++a) {
    EXPECT_LT(ChiSquare(height[a], double(kDraws) / kBins), 43.8) << "axis " << a;
    EXPECT_LT(ChiSquare(azimuth[a], double(kDraws) / kBins), 43.8) << "axis " << a;
  }
  // With mean square 1, the average of 40000 draws strays by about 1 / 200 = 0.005, so 0.03 is six
  // times the usual error. The limit for the square below is about seven times its own.
  EXPECT_NEAR(traceSum / kDraws, 0.0, 0.03);
  EXPECT_NEAR(traceSqSum / kDraws, 1.0, 0.05);

  // Two generators with the same seed must agree exactly on each draw, which is what a replay
  // depends on. The third has another seed and must differ on all five.
  eng::Random a(7), b(7), c(8);
  for (int i = 0; i < 5; ++i) {
    eng::Quat qa = a.RotationUniform(), qb = b.RotationUniform(), qc = c.RotationUniform();
    EXPECT_EQ(qa, qb);
    EXPECT_NE(qa, qc);
  }
}

}  // namespace
}  // namespace physicstest
