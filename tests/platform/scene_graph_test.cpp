// The scene graph: Euler angles, local and world pose, re-parenting, activity,
// children, lookups, templates and scene loads.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/core_probe.h"

namespace coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Angles are equal when they differ by a multiple of 360.
::testing::AssertionResult SameAngles(eng::Vec3 a, eng::Vec3 b, float tol = 1e-3f) {
  for (int i = 0; i < 3; ++i) {
    float d = std::fmod(std::abs(a[i] - b[i]), 360.0f);
    // The shorter way round the circle. For 359.9999 against 0, d is 359.9999 and 360 - d is
    // 0.0001, which is within the tolerance.
    if (std::min(d, 360.0f - d) > tol)
      return ::testing::AssertionFailure()
             << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y << ", " << b.z << ")";
  }
  return ::testing::AssertionSuccess();
}

::testing::AssertionResult Near(eng::Vec3 a, eng::Vec3 b, float tol = 1e-4f) {
  if (glm::length(a - b) <= tol) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", " << b.y
                                       << ", " << b.z << ")";
}

// Same rotation (q and -q are the same rotation).
::testing::AssertionResult SameRotation(eng::Quat a, eng::Quat b) {
  // For unit quaternions the dot product is the cosine of half the angle between them, so this
  // bound allows about half a degree.
  if (std::abs(glm::dot(a, b)) > 1 - 1e-5f) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "dot " << glm::dot(a, b);
}

struct EulerCase {
  eng::Vec3 set;
  eng::Vec3 read;  // in [0, 360)
};

class EulerAngles : public ::testing::TestWithParam<EulerCase> {};

TEST_P(EulerAngles, ReadBackInZeroTo360) {
  const EulerCase& c = GetParam();
  eng::Engine engine;
  eng::Node& n = engine.world().CreateNode("N");
  n.SetEulerAngles(c.set);
  eng::Vec3 e = n.eulerAngles();
  for (int i = 0; i < 3; ++i) {
    EXPECT_GE(e[i], 0.0f);
    EXPECT_LT(e[i], 360.0f);
  }
  EXPECT_TRUE(SameAngles(e, c.read));
  // Reading back and setting again gives the same rotation.
  eng::Quat q = n.rotation();
  // The node is a root, so its local angles are its world angles. The angles read may differ from
  // those set, as with 120 in x, but q, taken before this call, must come out again.
  n.SetLocalEulerAngles(e);
  EXPECT_TRUE(SameRotation(n.localRotation(), q));
}

// Negative inputs read back with 360 added, so -30, -45, -60 gives 330, 315, 300. The tiny
// negative z checks the upper end of the range, where the result has to stay below 360.
INSTANTIATE_TEST_SUITE_P(Table, EulerAngles,
                         ::testing::Values(EulerCase{{0, 0, 0}, {0, 0, 0}}, EulerCase{{0, 180, 0}, {0, 180, 0}},
                                           EulerCase{{0, -90, 0}, {0, 270, 0}}, EulerCase{{0, 450, 0}, {0, 90, 0}},
                                           EulerCase{{30, 45, 60}, {30, 45, 60}},
                                           EulerCase{{-30, -45, -60}, {330, 315, 300}},
                                           EulerCase{{10, 200, 350}, {10, 200, 350}}, EulerCase{{80, 0, 0}, {80, 0, 0}},
                                           EulerCase{{0, 0, -1e-4f}, {0, 0, 360 - 1e-4f}},
                                           // Past 90 in x the same rotation reads with x folded back.
                                           EulerCase{{120, 0, 0}, {60, 180, 180}},
                                           // Gimbal lock: z folds into y.
                                           EulerCase{{90, 30, 0}, {90, 30, 0}}, EulerCase{{270, 0, 0}, {270, 0, 0}}));

// Applied z, then x, then y: the rotation is Ry * Rx * Rz.
TEST(EulerAngles, AppliedZThenXThenY) {
  // The order shows in the result: turning by y first would take forward to +x, and the turn about
  // x would then leave it there.
  eng::Quat q = eng::QuatFromEuler({90, 90, 0});
  // z forward: x by 90 turns it to -y... then y by 90 leaves -y.
  EXPECT_TRUE(Near(q * eng::kForward, {0, -1, 0}));
  // A yaw of 180 turns forward (+z) to -z: a seated customer faces the camera.
  EXPECT_TRUE(Near(eng::QuatFromEuler({0, 180, 0}) * eng::kForward, {0, 0, -1}));
  eng::Quat r = eng::QuatFromEuler({10, 20, 30});
  // Quaternion products apply from right to left, so the z factor stands last to act first.
  eng::Quat byHand = eng::QuatFromEuler({0, 20, 0}) * eng::QuatFromEuler({10, 0, 0}) * eng::QuatFromEuler({0, 0, 30});
  EXPECT_TRUE(SameRotation(r, byHand));
}

TEST(EulerAngles, WrapDegrees) {
  const std::pair<float, float> cases[] = {{0, 0}, {360, 0}, {-360, 0}, {725, 5}, {-10, 350}, {359.5f, 359.5f}};
  for (auto [in, out] : cases) EXPECT_NEAR(eng::WrapDegrees(in), out, 1e-4f) << in;
  // In float, 360 - 1e-6 rounds to 360 itself, because neighbouring values there are about 3e-5
  // apart. Adding 360 to a negative angle is therefore not enough to keep the result below 360.
  EXPECT_LT(eng::WrapDegrees(-1e-6f), 360.0f);
}

class SceneGraph : public CoreTest {};

TEST_F(SceneGraph, WorldPoseComposesTheParents) {
  eng::Node& p = world.CreateNode("P");
  eng::Node& c = world.CreateNode("C", &p);
  p.SetPosition({1, 2, 3});
  p.SetEulerAngles({0, 90, 0});
  p.SetLocalScale({2, 2, 2});
  c.SetLocalPosition({1, 0, 0});
  // +x turned by yaw 90 is -z; scaled by 2.
  EXPECT_TRUE(Near(c.position(), {1, 2, 1}));
  EXPECT_TRUE(SameAngles(c.eulerAngles(), {0, 90, 0}));
  EXPECT_TRUE(Near(c.lossyScale(), {2, 2, 2}));
  // Setting a world position has to undo the parent's pose: the offset (-1, -2, -3) turned back by
  // 90 is (3, -2, -1), and halved for the scale it is (1.5, -1, -0.5).
  c.SetPosition({0, 0, 0});
  EXPECT_TRUE(Near(c.localPosition(), {1.5f, -1, -0.5f}));
  EXPECT_TRUE(Near(c.position(), {0, 0, 0}));
  // Moving the parent moves the child (cached matrices are refreshed).
  p.SetPosition({0, 5, 0});
  EXPECT_TRUE(Near(c.position(), {-1, 3, -3}));
  // A world yaw of 0 under a parent yawed by 90 needs a local yaw of -90, read back as 270.
  c.SetEulerAngles({0, 0, 0});
  EXPECT_TRUE(SameAngles(c.localEulerAngles(), {0, 270, 0}));
}

struct ReparentCase {
  const char* name;
  eng::Vec3 oldParentPos, oldParentEuler, oldParentScale;
  eng::Vec3 newParentPos, newParentEuler, newParentScale;
};

// The fixture already brings in the gtest Test base, so the parameter comes through
// WithParamInterface; TestWithParam would add a second Test base.
class Reparent : public SceneGraph, public ::testing::WithParamInterface<ReparentCase> {};

TEST_P(Reparent, KeepsTheWorldPose) {
  const ReparentCase& c = GetParam();
  eng::Node& a = world.CreateNode("A");
  a.SetPosition(c.oldParentPos);
  a.SetEulerAngles(c.oldParentEuler);
  a.SetLocalScale(c.oldParentScale);
  eng::Node& b = world.CreateNode("B");
  b.SetPosition(c.newParentPos);
  b.SetEulerAngles(c.newParentEuler);
  b.SetLocalScale(c.newParentScale);
  eng::Node& n = world.CreateNode("N", &a);
  eng::Node& kid = world.CreateNode("Kid", &n);
  n.SetLocalPosition({0.3f, -1, 2});
  n.SetLocalEulerAngles({15, 40, 5});
  kid.SetLocalPosition({0, 1, 0});
  // The world pose is taken before any move, as both moves below are compared with it. The child
  // shows that descendants stay in place too, though only their ancestor is re-parented.
  const eng::Vec3 pos = n.position(), kidPos = kid.position();
  const eng::Quat rot = n.rotation();
  const eng::Vec3 scale = n.lossyScale();

  n.SetParent(&b);
  EXPECT_EQ(n.parent(), &b);
  EXPECT_EQ(b.childCount(), 1u);
  EXPECT_EQ(a.childCount(), 0u);
  EXPECT_TRUE(Near(n.position(), pos));
  EXPECT_TRUE(SameRotation(n.rotation(), rot));
  EXPECT_TRUE(Near(n.lossyScale(), scale));
  EXPECT_TRUE(Near(kid.position(), kidPos));

  // Becoming a root keeps the world pose as well, and the node goes to the end of the root list.
  n.SetParent(nullptr);  // to a root
  EXPECT_EQ(n.parent(), nullptr);
  EXPECT_EQ(world.roots().back().get(), &n);
  EXPECT_TRUE(Near(n.position(), pos));
  EXPECT_TRUE(SameRotation(n.rotation(), rot));
  EXPECT_TRUE(Near(kid.position(), kidPos));
}

// Every scale here is uniform. Under a turned parent with uneven scale the world matrix can
// contain shear, which position, rotation and scale cannot reproduce. In the Scaled case the
// node's world scale is 2, so under a parent of 0.5 its local scale has to become 4.
INSTANTIATE_TEST_SUITE_P(
    Table, Reparent,
    ::testing::Values(ReparentCase{"Identity", {0, 0, 0}, {0, 0, 0}, {1, 1, 1}, {0, 0, 0}, {0, 0, 0}, {1, 1, 1}},
                      ReparentCase{"Moved", {1, 2, 3}, {0, 0, 0}, {1, 1, 1}, {-4, 0, 9}, {0, 0, 0}, {1, 1, 1}},
                      ReparentCase{"Turned", {1, 2, 3}, {0, 90, 0}, {1, 1, 1}, {0, 0, 0}, {30, 200, 10}, {1, 1, 1}},
                      ReparentCase{
                          "Scaled", {1, 0, 0}, {0, 45, 0}, {2, 2, 2}, {0, 1, 0}, {0, 0, 90}, {0.5f, 0.5f, 0.5f}}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(SceneGraph, ReparentWithoutKeepingThePoseKeepsTheLocalPose) {
  eng::Node& b = world.CreateNode("B");
  b.SetPosition({10, 0, 0});
  eng::Node& n = world.CreateNode("N");
  n.SetPosition({1, 1, 1});
  // With false the local pose is kept and the world position jumps: 10 + 1 = 11 in x.
  n.SetParent(&b, false);
  EXPECT_TRUE(Near(n.localPosition(), {1, 1, 1}));
  EXPECT_TRUE(Near(n.position(), {11, 1, 1}));
}

TEST_F(SceneGraph, ReparentUnderItsOwnDescendantIsASetupError) {
  eng::Node& a = world.CreateNode("A");
  eng::Node& b = world.CreateNode("B", &a);
  // A cycle would leave walks up the parents without an end. Both calls must throw before changing
  // any link, which the parent checks below confirm.
  EXPECT_THROW(a.SetParent(&b), eng::SetupError);
  EXPECT_THROW(a.SetParent(&a), eng::SetupError);
  EXPECT_EQ(b.parent(), &a);
  EXPECT_EQ(a.parent(), nullptr);
}

TEST_F(SceneGraph, ChildrenKeepTheirOrderAndSiblingIndex) {
  eng::Node& p = world.CreateNode("P");
  for (const char* n : {"A", "B", "C"}) world.CreateNode(n, &p);
  EXPECT_EQ(p.child(0).name(), "A");
  EXPECT_EQ(p.child(2).name(), "C");
  EXPECT_EQ(p.child(1).siblingIndex(), 1);
  EXPECT_EQ(p.child(0).path(), "/P/A");
  EXPECT_EQ(p.FindChild("B"), &p.child(1));
  EXPECT_EQ(p.FindChild("Z"), nullptr);
  p.child(0).SetParent(&p);  // already its parent: nothing moves
  EXPECT_EQ(p.child(0).name(), "A");
  eng::Node& q = world.CreateNode("Q");
  // The reference is taken once, because child(0) names another node as soon as this one leaves.
  eng::Node& a = p.child(0);
  a.SetParent(&q);
  a.SetParent(&p);  // back: appended as the last child
  std::vector<std::string> names;
  for (size_t i = 0; i < p.childCount(); ++i) names.push_back(p.child(static_cast<long long>(i)).name());
  EXPECT_THAT(names, ElementsAre("B", "C", "A"));
  // One past the last index and a negative one are both refused; -1 does not count from the end.
  // The message has to carry the parent's path and its child count.
  for (long long bad : {3LL, -1LL}) {
    try {
      (void)p.child(bad);
      ADD_FAILURE() << bad;
    } catch (const eng::SetupError& e) {
      EXPECT_THAT(e.what(), HasSubstr("past the children of /P (it has 3)"));
    }
  }
}

// Activity: active in the hierarchy only when the node and every ancestor are active.
TEST_F(SceneGraph, ActiveInHierarchyFollowsTheAncestors) {
  eng::Node& a = world.CreateNode("A");
  eng::Node& b = world.CreateNode("B", &a);
  eng::Node& c = world.CreateNode("C", &b);
  struct Step {
    eng::Node* node;
    bool active;
    bool a, b, c;  // activeInHierarchy afterwards
  };
  // Each step changes one node's own flag and builds on the step before. After b and c are both
  // turned off, turning b on leaves c inactive, because c's own flag is still off. Turning a off
  // and on again brings all three back, as their own flags were untouched.
  const Step steps[] = {{&b, false, true, false, false},  {&c, false, true, false, false},
                        {&b, true, true, true, false},    {&c, true, true, true, true},
                        {&a, false, false, false, false}, {&a, true, true, true, true}};
  for (const Step& s : steps) {
    s.node->SetActive(s.active);
    EXPECT_EQ(s.node->activeSelf(), s.active);
    EXPECT_EQ(a.activeInHierarchy(), s.a);
    EXPECT_EQ(b.activeInHierarchy(), s.b);
    EXPECT_EQ(c.activeInHierarchy(), s.c);
  }
  // A node created under an inactive parent, or moved there, is inactive in the hierarchy.
  a.SetActive(false);
  eng::Node& d = world.CreateNode("D", &c);
  EXPECT_TRUE(d.activeSelf());
  EXPECT_FALSE(d.activeInHierarchy());
  eng::Node& e = world.CreateNode("E");
  e.SetParent(&c);
  EXPECT_FALSE(e.activeInHierarchy());
  // Leaving the inactive parent is enough to make the node active again, since its own flag was
  // never cleared.
  e.SetParent(nullptr);
  EXPECT_TRUE(e.activeInHierarchy());
}

TEST_F(SceneGraph, IdentityFields) {
  eng::Node& n = world.CreateNode("N");
  EXPECT_EQ(n.tag(), "Untagged");
  EXPECT_EQ(n.layer(), 0);
  n.SetTag("PinPoint");
  n.SetLayer(9);
  n.SetName("Renamed");
  EXPECT_TRUE(n.CompareTag("PinPoint"));
  EXPECT_EQ(n.layer(), 9);
  // Lookup follows the rename at once: the new name finds the node and the old one finds nothing.
  EXPECT_EQ(world.Find("Renamed"), &n);
  EXPECT_EQ(world.Find("N"), nullptr);
}

TEST_F(SceneGraph, LookupsSearchActiveNodesInSceneOrder) {
  eng::Node& a = world.CreateNode("A");
  eng::Node& x1 = world.CreateNode("X", &a);
  eng::Node& b = world.CreateNode("B");
  eng::Node& x2 = world.CreateNode("X", &b);
  Probe& p1 = AddProbeTo(x1);
  Probe& p2 = AddProbeTo(x2);
  // An EarlyProbe also counts as a Probe, so searches for Probe find three: p1 under A, then e on
  // B, then p2 on B's child.
  EarlyProbe& e = AddProbeTo<EarlyProbe>(b);
  EXPECT_EQ(world.Find("X"), &x1);
  EXPECT_EQ(world.FindObjectOfType<Probe>(), &p1);
  EXPECT_EQ(world.FindObjectOfType<EarlyProbe>(), &e);
  EXPECT_EQ(x2.GetComponent<Probe>(), &p2);
  EXPECT_EQ(b.GetComponent<LateProbe>(), nullptr);
  EXPECT_THROW((void)b.RequireComponent<LateProbe>(), eng::SetupError);
  EXPECT_EQ(b.GetComponentInChildren<Probe>(), &e);  // its own first, then children
  EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 3u);
  // Turning A off hides everything below it from the world searches. The first Probe is now e, as
  // a node comes before its children.
  a.SetActive(false);
  EXPECT_EQ(world.Find("X"), &x2);
  EXPECT_EQ(world.FindObjectOfType<Probe>(), &e);
  EXPECT_EQ(world.FindObjectsOfType<Probe>().size(), 2u);
  std::vector<Probe*> all;
  // The true flag includes inactive nodes, so p1 is found although A is off.
  a.GetComponentsInChildren(all, true);
  EXPECT_THAT(all, ElementsAre(&p1));
}

// Templates: registered by path or held in a field; each instance is a new subtree.
TEST_F(SceneGraph, TemplatesBuildNewSubtrees) {
  // Counts builder runs. Two instances give exactly 2, so neither registering nor loading the
  // template builds anything.
  int built = 0;
  world.RegisterTemplate("Things/Box", eng::Template("Box", [&](eng::World& w, eng::Node* parent) -> eng::Node& {
                           ++built;
                           eng::Node& root = w.CreateNode("Box", parent);
                           w.CreateNode("Lid", &root);
                           return root;
                         }));
  eng::Template t = world.LoadTemplate("Things/Box");
  ASSERT_TRUE(t);
  eng::Node& holder = world.CreateNode("Holder");
  eng::Node& one = t.Instantiate(world, &holder);
  eng::Node& two = t.Instantiate(world);
  EXPECT_NE(&one, &two);
  EXPECT_EQ(built, 2);
  EXPECT_EQ(one.parent(), &holder);
  EXPECT_EQ(two.parent(), nullptr);
  EXPECT_EQ(one.child(0).name(), "Lid");
  // An unknown path gives an empty template that tests false; the error comes only when it is
  // instantiated.
  eng::Template missing = world.LoadTemplate("Things/None");
  EXPECT_FALSE(missing);
  EXPECT_THROW(missing.Instantiate(world), eng::SetupError);
}

// A scene load takes effect after the current frame: the old scene runs the rest of the
// frame, then every root not kept across loads is destroyed and the builder runs.
TEST_F(SceneGraph, SceneLoadAfterTheFrameKeepsTheSurvivors) {
  int builds = 0;
  world.RegisterScene("Two", [&](eng::World& w) {
    ++builds;
    AddProbe("TwoRoot");
  });
  eng::Node& keep = world.CreateNode("Keep");
  eng::Node& keptChild = world.CreateNode("KeptChild", &keep);
  Probe& keeper = AddProbeTo(keptChild);
  // Only the root is marked, and its whole subtree survives with it.
  world.DontDestroyOnLoad(keep);
  EXPECT_TRUE(keep.survivesLoad());
  Probe& loader = AddProbe("Loader");
  // The Ref turns false once its node is destroyed, so it can be tested after the load, when a
  // plain reference to the node would dangle.
  eng::Ref<eng::Node> loaderNode = &loader.node();
  loader.onUpdate = [&](Probe& p) {
    if (frame() != 2) return;
    world.LoadScene("Two");
    EXPECT_TRUE(world.loadPending());
    EXPECT_EQ(builds, 0);
    p.Note("asked");
  };
  keeper.onUpdate = [&](Probe& p) {
    if (frame() == 2) p.Note(world.Find("Loader") ? "old scene" : "gone");
  };
  // The load is requested during the update of frame 2 and carried out at the end of that frame,
  // so the builder has run and Loader is destroyed by the time this returns.
  Frames(2);
  EXPECT_EQ(builds, 1);
  EXPECT_EQ(world.activeSceneName(), "Two");
  EXPECT_FALSE(loaderNode);
  EXPECT_EQ(FrameOf("KeptChild:old scene"), 2u);
  EXPECT_EQ(FrameOf("Loader:OnDestroy"), 2u);
  EXPECT_FALSE(Logged("KeptChild:OnDestroy"));
  // Survivors keep their place at the front of the roots, and the builder's nodes follow.
  ASSERT_EQ(world.roots().size(), 2u);
  EXPECT_EQ(world.roots()[0]->name(), "Keep");
  EXPECT_EQ(world.roots()[1]->name(), "TwoRoot");
  Frame();
  // The new scene is built after frame 2, so its components start in frame 3. The survivor carries
  // on without a second Start, with one update in each of the three frames.
  EXPECT_EQ(FrameOf("TwoRoot:Start"), 3u);
  EXPECT_EQ(CountOf("KeptChild:Start"), 1u);
  EXPECT_EQ(CountOf("KeptChild:Update"), 3u);
  // A survivor moved under a scene node is no longer kept.
  keep.SetParent(world.Find("TwoRoot"));
  EXPECT_FALSE(keep.survivesLoad());
  // Keep now hangs below a root of the old scene, so this load destroys it together with that
  // root, even though the same scene is loaded again.
  world.LoadScene("Two");
  Frame();
  EXPECT_EQ(builds, 2);
  EXPECT_EQ(world.Find("Keep"), nullptr);
  EXPECT_EQ(CountOf("KeptChild:OnDestroy"), 1u);
}

TEST_F(SceneGraph, UnknownSceneOrChildSurvivorLogsAndChangesNothing) {
  world.RegisterScene("One", [&](eng::World& w) { w.CreateNode("OneRoot"); });
  world.LoadScene("One");
  // Carries out the request directly, without running a frame.
  world.ApplyPendingLoad();
  EXPECT_TRUE(world.HasScene("One"));
  EXPECT_FALSE(world.HasScene("Nope"));
  // An unknown name is refused when it is asked for: nothing becomes pending, and the frame that
  // follows leaves the current scene standing.
  world.LoadScene("Nope");
  EXPECT_FALSE(world.loadPending());
  Frame();
  EXPECT_EQ(world.activeSceneName(), "One");
  EXPECT_NE(world.Find("OneRoot"), nullptr);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Scene 'Nope'"));
  eng::Node& child = world.CreateNode("Child", world.Find("OneRoot"));
  // Only a root can be kept, as a child would go with its parent; the call logs the node's path
  // and leaves it unmarked.
  world.DontDestroyOnLoad(child);
  EXPECT_FALSE(child.survivesLoad());
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/OneRoot/Child"));
}

TEST_F(SceneGraph, SceneLoadListenersSeeEachLoad) {
  std::vector<std::string> loads;
  world.RegisterScene("A", [](eng::World&) {});
  world.RegisterScene("B", [](eng::World&) {});
  world.OnSceneLoaded([&](const std::string& n) { loads.push_back(n); });
  world.LoadScene("A");
  Frame();
  world.LoadScene("B");
  // This replaces the pending B before the frame ends, so B is never built. A is loaded again
  // although it is already active, and the extra frame afterwards loads nothing.
  world.LoadScene("A");  // the last request wins
  Frame();
  Frame();
  EXPECT_THAT(loads, ElementsAre("A", "A"));
}

TEST_F(SceneGraph, ABuilderThatThrowsIsLoggedAndTheGameGoesOn) {
  // The builder fails after it has already made a node. The exception must not leave the frame,
  // the scene still becomes the active one, and a further frame has to run.
  world.RegisterScene("Bad", [](eng::World& w) {
    w.CreateNode("Half");
    throw eng::SetupError("no floor");
  });
  world.LoadScene("Bad");
  Frame();
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Building scene 'Bad' failed: no floor"));
  EXPECT_EQ(world.activeSceneName(), "Bad");
  Frame();
}

}  // namespace
}  // namespace coretest
