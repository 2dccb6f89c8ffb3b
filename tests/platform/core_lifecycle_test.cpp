// Behaviour lifecycle: creation-step order and eligibility, per-frame callbacks,
// destruction and weak references, and set-up errors caught around callbacks.
#include <gtest/gtest.h>

#include "tests/platform/core_probe.h"

namespace coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Fixture on top of CoreTest: tests set up nodes and hooks, step the engine by whole frames, and
// then check the order and counts of what the probes wrote into the shared journal.
class Lifecycle : public CoreTest {
 protected:
  // The Start entries, in order.
  [[nodiscard]] Journal Starts() const {
    Journal out;
    // Cuts the six characters of ":Start", so "r2e:Start" is returned as "r2e". Other entries and
    // the frame markers are left out.
    for (auto& e : journal)
      if (e.ends_with(":Start")) out.push_back(e.substr(0, e.size() - 6));
    return out;
  }
};

// Scene order is depth first: R1, C1, C2, G, R2. The execution order is compared before it, so a
// deep node with an EarlyProbe still starts ahead of its ancestors.
TEST_F(Lifecycle, CreationStepsRunByExecutionOrderThenSceneOrder) {
  eng::Node& r1 = world.CreateNode("R1");
  eng::Node& c1 = world.CreateNode("C1", &r1);
  eng::Node& c2 = world.CreateNode("C2", &r1);
  eng::Node& g = world.CreateNode("G", &c2);
  eng::Node& r2 = world.CreateNode("R2");
  // Attached against scene order: attachment order must not matter.
  AddProbeTo<EarlyProbe>(r2, "r2e");
  AddProbeTo<Probe>(r2, "r2");
  AddProbeTo<EarlyProbe>(g, "g");
  AddProbeTo<Probe>(c2, "c2");
  AddProbeTo<LateProbe>(c1, "c1");
  AddProbeTo<Probe>(r1, "r1");
  Frame();
  // Early probes come first (g in G, then r2e in R2), then the plain ones (r1, c2, r2), and the
  // late c1 last although its node is second in the scene.
  EXPECT_THAT(Starts(), ElementsAre("g", "r2e", "r1", "c2", "r2", "c1"));
}

TEST_F(Lifecycle, SceneOrderFollowsReparenting) {
  eng::Node& r1 = world.CreateNode("R1");
  eng::Node& a = world.CreateNode("A", &r1);
  eng::Node& b = world.CreateNode("B", &r1);
  eng::Node& r2 = world.CreateNode("R2");
  // No label is given, so each probe signs its journal entries with its node's name.
  for (eng::Node* n : {&r1, &a, &b, &r2}) AddProbeTo(*n);
  a.SetParent(&r2);  // now R1, B, R2, A
  Frame();
  EXPECT_THAT(Starts(), ElementsAre("R1", "B", "R2", "A"));
}

// Where a behaviour is added during frame 2 (frame 1 for Start): it starts first thing
// in the next frame, before any other callback of that frame.
struct AddCase {
  // Picks the hook in the test body by string comparison and, with spaces removed, names the test
  // case.
  const char* where;
  uint64_t addedIn;
};

class AddedDuringFrame : public Lifecycle, public ::testing::WithParamInterface<AddCase> {};

// One host adds a second probe from the chosen place. The journal then tells in which frame that
// happened and what the following frame ran first.
TEST_P(AddedDuringFrame, StartsAtTheStartOfTheNextFrame) {
  const std::string where = GetParam().where;
  Probe& host = AddProbe("H");
  bool added = false;
  auto add = [&](Probe&) {
    // The host's hooks can run again in later frames. Without this guard each run would add
    // another "new" and the final count of one start would fail.
    if (added) return;
    added = true;
    AddProbe("new");
    // Written straight to the journal, not through Note, so the entry has no "H:" prefix and
    // FrameOf can look up plain "added".
    journal.push_back("added");
  };
  auto inFrame2 = [&](Probe& p) {
    if (frame() == 2) add(p);
  };
  if (where == "Start") host.onStart = add;
  // Frame 1 has no fixed step, because 1/60 s is less than the 0.02 s step. The first one falls in
  // frame 2, when 0.033 s have accumulated.
  if (where == "FixedUpdate") host.onFixedUpdate = inFrame2;
  if (where == "Update") host.onUpdate = inFrame2;
  if (where == "delayed call") {
    // Start runs in frame 1, so a delay of one kDt makes the call due in frame 2. Ping is found by
    // the name registered in Probe::Bind.
    host.onStart = [](Probe& p) { p.Invoke("Ping", kDt); };
    host.onPing = add;
  }
  if (where == "sequence") host.onStart = [&](Probe& p) { p.StartCoroutine(p.After({kNext}, add)); };
  if (where == "end of frame") host.onStart = [&](Probe& p) { p.StartCoroutine(p.After({kNext, kEof}, add)); };
  if (where == "destroy") {
    Probe& doomed = AddProbe("doomed");
    // The node is added while another one is being destroyed. The request made in frame 2's Update
    // is carried out at the end of that frame, so "added" still belongs to frame 2.
    doomed.onDestroy = add;
    host.onUpdate = [&](Probe&) {
      if (frame() == 2) world.Destroy(doomed.node());
    };
  }
  Frames(4);
  // FrameOf gives 0 for an entry that was never written, so a hook that did not run stops the test
  // here.
  ASSERT_EQ(FrameOf("added"), GetParam().addedIn) << where;
  const uint64_t next = GetParam().addedIn + 1;
  // Must be an ASSERT: calling front() on an empty journal below would be undefined.
  ASSERT_FALSE(FrameEntries(next).empty());
  EXPECT_EQ(FrameEntries(next).front(), "new:Start") << where;
  EXPECT_EQ(CountOf("new:Start"), 1u);
}

INSTANTIATE_TEST_SUITE_P(Where, AddedDuringFrame,
                         ::testing::Values(AddCase{"Start", 1}, AddCase{"FixedUpdate", 2}, AddCase{"Update", 2},
                                           AddCase{"delayed call", 2}, AddCase{"sequence", 2},
                                           AddCase{"end of frame", 2}, AddCase{"destroy", 2}),
                         [](const auto& test) {
                           // Test names may not contain spaces, so "end of frame" becomes
                           // "endofframe".
                           std::string s = test.param.where;
                           std::erase(s, ' ');
                           return s;
                         });

TEST_F(Lifecycle, DisabledBehaviourStartsOnlyOnceEnabled) {
  Probe& d = AddProbe("D");
  d.SetEnabled(false);
  Probe& host = AddProbe("H");
  // Update comes after the creation steps of its frame, so enabling D in frame 4 is too late for
  // that frame and D starts in frame 5.
  host.onUpdate = [&](Probe&) {
    if (frame() == 4) d.SetEnabled(true);
  };
  Frames(4);
  EXPECT_FALSE(Logged("D:Start"));
  EXPECT_FALSE(Logged("D:Update"));
  EXPECT_FALSE(d.started());
  Frame();
  EXPECT_EQ(FrameOf("D:Start"), 5u);
  EXPECT_EQ(FrameEntries(5).front(), "D:Start");
  EXPECT_TRUE(d.started());
}

// A node counts as active only when its ancestors are active too. Child is held back by its parent
// alone, Own by its own flag.
TEST_F(Lifecycle, BehaviourOnInactiveNodeWaitsUntilTheNodeIsActive) {
  eng::Node& parent = world.CreateNode("Parent");
  eng::Node& child = world.CreateNode("Child", &parent);
  AddProbeTo(child);
  eng::Node& own = world.CreateNode("Own");
  AddProbeTo(own);
  parent.SetActive(false);
  own.SetActive(false);
  Frames(3);
  EXPECT_FALSE(Logged("Child:Start"));
  EXPECT_FALSE(Logged("Own:Start"));
  child.SetActive(true);  // still under an inactive parent
  own.SetActive(true);
  Frame();
  EXPECT_FALSE(Logged("Child:Start"));
  EXPECT_EQ(FrameOf("Own:Start"), 4u);
  parent.SetActive(true);
  Frame();
  EXPECT_EQ(FrameOf("Child:Start"), 5u);
}

// A creation step that disables (or deactivates) a behaviour that was due to start in the
// same walk: the other one does not start until it is eligible again.
TEST_F(Lifecycle, BehaviourMadeIneligibleByAnEarlierStartDoesNotStart) {
  Probe& disabled = AddProbe("Disabled");
  Probe& deactivated = AddProbe("Deactivated");
  // Added last, but its execution order of -100 makes it start before the two it switches off,
  // while both are still due in the same walk.
  EarlyProbe& first = AddProbe<EarlyProbe>("First");
  first.onStart = [&](Probe&) {
    disabled.SetEnabled(false);
    deactivated.node().SetActive(false);
  };
  Frames(2);
  EXPECT_THAT(Starts(), ElementsAre("First"));
  EXPECT_FALSE(Logged("Disabled:Update"));
  // Done between frames 2 and 3, so both are eligible when the creation steps of frame 3 run.
  disabled.SetEnabled(true);
  deactivated.node().SetActive(true);
  Frame();
  EXPECT_EQ(FrameOf("Disabled:Start"), 3u);
  EXPECT_EQ(FrameOf("Deactivated:Start"), 3u);
  EXPECT_EQ(CountOf("Disabled:Start"), 1u);
}

// Per frame: the behaviour's enabled flag and its node's own active flag; Update and
// FixedUpdate run only in frames where both hold. dt 0.02 gives one fixed step a frame.
TEST_F(Lifecycle, UpdatesRunOnlyWhileEnabledAndActive) {
  struct State {
    bool enabled, active;
  };
  const State frames[] = {{true, true}, {false, true}, {true, false}, {true, true}, {false, false}, {true, true}};
  Probe& p = AddProbe("P");
  for (const State& st : frames) {
    p.SetEnabled(st.enabled);
    p.node().SetActive(st.active);
    // A full 0.02 s rather than kDt, so that frame 1 already has its fixed step and the frames can
    // share one expectation.
    engine.Frame(0.02f);
  }
  for (uint64_t f = 1; f <= std::size(frames); ++f) {
    const State& st = frames[f - 1];
    Journal want;
    if (f == 1) want.push_back("P:Start");
    // Frame 1 expects Start, FixedUpdate, Update; frame 2, with the behaviour disabled, expects an
    // empty journal.
    if (st.enabled && st.active) want.insert(want.end(), {"P:FixedUpdate", "P:Update"});
    EXPECT_EQ(FrameEntries(f), want) << "frame " << f;
  }
  // Enabling or activating again resumes the updates but does not repeat Start.
  EXPECT_EQ(CountOf("P:Start"), 1u);
}

// Weak references.

TEST_F(Lifecycle, RefsTestFalseRightAfterDestroyImmediate) {
  // Covers a reference to the destroyed node, to its child, to a behaviour on that child and to
  // the same behaviour as its base class. All must turn false without a frame being run.
  eng::Node& n = world.CreateNode("N");
  eng::Node& child = world.CreateNode("Child", &n);
  Probe& p = AddProbeTo(child);
  eng::Ref<eng::Node> node = &n, childRef = &child;
  eng::Ref<Probe> probe = &p;
  eng::Ref<eng::Behaviour> asBehaviour = probe;
  ASSERT_TRUE(node && childRef && probe && asBehaviour);
  world.DestroyImmediate(n);
  EXPECT_FALSE(node);
  EXPECT_FALSE(childRef);
  EXPECT_FALSE(probe);
  EXPECT_FALSE(asBehaviour);
  EXPECT_EQ(probe.get(), nullptr);
  EXPECT_EQ(world.Find("N"), nullptr);
}

TEST_F(Lifecycle, DestroyTakesEffectAtTheEndOfTheFrame) {
  Probe& victim = AddProbe("Victim");
  // The plain reference dangles once the node is destroyed, so the checks after that go through
  // the weak one.
  eng::Ref<Probe> ref = &victim;
  Probe& killer = AddProbe<EarlyProbe>("Killer");
  bool aliveAfterRequest = false;
  killer.onUpdate = [&](Probe&) {
    if (frame() != 2) return;
    world.Destroy(ref->node());
    // Taken inside the callback, since by the time Frames returns the destroy has already been
    // carried out.
    aliveAfterRequest = static_cast<bool>(ref);
  };
  // Killer updates first (it started first); the victim still gets its Update this frame.
  Frames(2);
  EXPECT_TRUE(aliveAfterRequest);
  EXPECT_FALSE(ref);
  EXPECT_EQ(FrameOf("Victim:OnDestroy"), 2u);
  EXPECT_EQ(CountOf("Victim:Update"), 2u);
  Frame();
  EXPECT_EQ(CountOf("Victim:Update"), 2u);
}

TEST_F(Lifecycle, DestroyWithDelayWaitsThatLong) {
  Probe& victim = AddProbe("Victim");
  eng::Ref<eng::Node> ref = &victim.node();
  victim.onUpdate = [&](Probe& p) {
    // 0.5 s is 30 frames of 1/60 s. Asked in frame 1, the destroy falls at the end of frame 31,
    // after that frame's Update, which gives 31 updates in all.
    if (frame() == 1) world.Destroy(p.node(), 0.5);
  };
  Frames(30);  // due at frame 1 + 30
  EXPECT_TRUE(ref);
  Frame();
  EXPECT_FALSE(ref);
  EXPECT_EQ(FrameOf("Victim:OnDestroy"), 31u);
  EXPECT_EQ(CountOf("Victim:Update"), 31u);
}

TEST_F(Lifecycle, DelayedDestroyOfAnAlreadyDestroyedNodeDoesNothing) {
  eng::Node& n = world.CreateNode("N");
  world.Destroy(n, 0.1);
  world.DestroyImmediate(n);
  // Ten frames are about 0.167 s, enough to pass the 0.1 s at which the stale request comes due.
  Frames(10);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

TEST_F(Lifecycle, RefToAReusedSlotStaysFalse) {
  eng::Node& a = world.CreateNode("A");
  eng::Ref<eng::Node> old = &a;
  // Copied before the destroy so that the freed index can be compared with those of the new nodes.
  const eng::ObjectId oldId = old.id();
  world.DestroyImmediate(a);
  // New objects take the freed slot; the old handle must not see them.
  std::vector<eng::Ref<eng::Node>> fresh;
  for (int i = 0; i < 4; ++i) fresh.emplace_back(&world.CreateNode("B"));
  bool reused = false;
  for (auto& r : fresh) reused = reused || r.id().index == oldId.index;
  // Shows that a new node really took the old index. Otherwise the old reference being false would
  // prove nothing about reuse.
  EXPECT_TRUE(reused);
  EXPECT_FALSE(old);
  for (auto& r : fresh) EXPECT_TRUE(r);
}

TEST_F(Lifecycle, DereferencingAnEmptyOrStaleRefThrowsSetupError) {
  eng::Ref<eng::Node> empty;
  EXPECT_THROW((void)empty->name(), eng::SetupError);
  eng::Node& n = world.CreateNode("N");
  eng::Ref<eng::Node> stale = &n;
  world.DestroyImmediate(n);
  try {
    (void)stale->name();
    // Reached only when the dereference did not throw. The message checks then tell a destroyed
    // target from a reference that was never set.
    FAIL() << "no throw";
  } catch (const eng::SetupError& e) {
    EXPECT_THAT(e.what(), HasSubstr("destroyed"));
  }
  try {
    (void)*empty;
    FAIL() << "no throw";
  } catch (const eng::SetupError& e) {
    EXPECT_THAT(e.what(), HasSubstr("not set"));
  }
}

TEST_F(Lifecycle, DestroyingASubtreeEndsEveryStartedBehaviourOnce) {
  eng::Node& root = world.CreateNode("Root");
  eng::Node& mid = world.CreateNode("Mid", &root);
  eng::Node& leaf = world.CreateNode("Leaf", &mid);
  for (eng::Node* n : {&root, &mid, &leaf}) AddProbeTo(*n);
  // Lets all three start first, as the test is about behaviours that have started.
  Frame();
  world.Destroy(root);
  world.Destroy(leaf);  // twice in one frame: still once
  Frame();
  EXPECT_EQ(CountOf("Root:OnDestroy"), 1u);
  EXPECT_EQ(CountOf("Mid:OnDestroy"), 1u);
  EXPECT_EQ(CountOf("Leaf:OnDestroy"), 1u);
  EXPECT_TRUE(world.roots().empty());
}

// OnDestroy that destroys another node of the same dying subtree at once, or that
// destroys itself again: no double destroy, no walk over a changed child list.
TEST_F(Lifecycle, OnDestroyThatDestroysASiblingOfTheSameSubtree) {
  eng::Node& root = world.CreateNode("Root");
  Probe& b = AddProbe("B", &root);
  AddProbe("C", &root);
  AddProbe("D", &root);
  eng::Ref<eng::Node> c = world.Find("C");
  // B's callback runs while root is already being destroyed. It destroys C ahead of its turn, then
  // asks again for B and root, which are both in progress.
  b.onDestroy = [&](Probe& self) {
    if (eng::Node* n = c.get()) world.DestroyImmediate(*n);
    world.DestroyImmediate(self.node());
    world.DestroyImmediate(root);
  };
  Frame();
  world.DestroyImmediate(root);
  EXPECT_EQ(CountOf("B:OnDestroy"), 1u);
  EXPECT_EQ(CountOf("C:OnDestroy"), 1u);
  EXPECT_EQ(CountOf("D:OnDestroy"), 1u);
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(Lifecycle, OnDestroyMayDestroyAnotherNodeThisFrame) {
  Probe& a = AddProbe("A");
  AddProbe("B");
  // This request is made while the deferred destroys of frame 2 are being carried out, and it must
  // still be served in that frame rather than wait for frame 3.
  a.onDestroy = [&](Probe&) { world.Destroy(*world.Find("B")); };
  Frame();
  world.Destroy(a.node());
  Frame();
  EXPECT_EQ(FrameOf("B:OnDestroy"), 2u);
  EXPECT_TRUE(world.roots().empty());
}

TEST_F(Lifecycle, DestroyImmediateDuringUpdateSkipsTheDestroyedAndKeepsTheRest) {
  Probe& a = AddProbe("A");
  AddProbe("B");
  AddProbe("C");
  // A updates before B and C, so B is removed while its own Update is still ahead. It gets
  // OnDestroy in place of that Update, and C must not be skipped.
  a.onUpdate = [&](Probe&) {
    if (frame() == 2) world.DestroyImmediate(*world.Find("B"));
  };
  Probe& c = *world.Find("C")->GetComponent<Probe>();
  c.onUpdate = [&](Probe& self) {
    if (frame() == 3) world.DestroyImmediate(self.node());  // itself, mid-walk
  };
  Frames(4);
  EXPECT_THAT(FrameEntries(2),
              ElementsAre("A:FixedUpdate", "B:FixedUpdate", "C:FixedUpdate", "A:Update", "B:OnDestroy", "C:Update"));
  // C's third update is the one in which it destroys itself; frame 4 has none.
  EXPECT_EQ(CountOf("C:Update"), 3u);
  EXPECT_EQ(CountOf("A:Update"), 4u);
  EXPECT_EQ(world.roots().size(), 1u);
}

// Set-up errors inside callbacks: logged with the class and the node's path; the other
// behaviours of that frame still run; nothing aborts.
struct ErrorKind {
  // One way for game code to go wrong: a label for the case, the text the log must contain, and
  // the action that throws.
  const char* name;
  const char* fragment;
  std::function<void(Probe&)> fault;
};

const ErrorKind kErrors[] = {
    {"child past the children", "child index 5 is past the children of /Root/Holder (it has 2)",
     [](Probe& p) { (void)p.node().child(5); }},
    {"unset reference", "reference is not set",
     [](Probe&) {
       eng::Ref<eng::Node> unset;
       (void)unset->name();
     }},
    {"empty list", "points index 0 is out of range (size 0)",
     [](Probe&) {
       std::vector<int> points;
       (void)eng::At(points, 0, "points");
     }},
};

// Each place a callback can be entered from. The strings are compared in the test body, so a new
// entry needs a branch there too.
const char* const kPhases[] = {"Start",   "FixedUpdate", "Update",        "delayed call",
                               "message", "sequence",    "sequence step", "OnDestroy"};

class SetupErrors : public Lifecycle, public ::testing::WithParamInterface<std::tuple<int, const char*>> {};

// Holder raises the fault in the chosen phase, while Other, its sibling, shows by its Update in
// each of the four frames that the error went no further.
TEST_P(SetupErrors, AreLoggedWithThePathAndTheFrameGoesOn) {
  const ErrorKind& error = kErrors[std::get<0>(GetParam())];
  const std::string phase = std::get<1>(GetParam());
  eng::Node& root = world.CreateNode("Root");
  eng::Node& holderNode = world.CreateNode("Holder", &root);
  // These two children give the "it has 2" in the expected message of the child index error.
  world.CreateNode("K0", &holderNode);
  world.CreateNode("K1", &holderNode);
  Probe& holder = AddProbeTo(holderNode);
  Probe& other = AddProbe("Other", &root);
  auto fault = error.fault;
  if (phase == "Start") holder.onStart = fault;
  if (phase == "FixedUpdate") holder.onFixedUpdate = fault;
  if (phase == "Update") holder.onUpdate = fault;
  if (phase == "delayed call") {
    // 0.05 s is three frames after Start in frame 1, so the call comes in frame 4, the last one
    // run.
    holder.onStart = [](Probe& p) { p.Invoke("Ping", 0.05); };
    holder.onPing = fault;
  }
  if (phase == "message") {
    holder.onPing = fault;
    other.onUpdate = [&](Probe& p) {
      if (frame() == 2) eng::SendMessage(holderNode, "Ping");
      // Comes after the send, so it is written in frame 2 only if the receiver's error does not
      // reach the sender.
      p.Note("after message");
    };
  }
  // With no waits the action runs at once, inside StartCoroutine. The next case waits one frame,
  // so there the error comes when the sequence is resumed.
  if (phase == "sequence") holder.onStart = [&](Probe& p) { p.StartCoroutine(p.After({}, fault)); };
  if (phase == "sequence step") holder.onStart = [&](Probe& p) { p.StartCoroutine(p.After({kNext}, fault)); };
  if (phase == "OnDestroy") {
    holder.onDestroy = fault;
    other.onUpdate = [&](Probe&) {
      // The destroy is deferred, so the faulty OnDestroy runs at the end of frame 2 and Other has
      // to update in frames 3 and 4 as well.
      if (frame() == 2) world.Destroy(holderNode);
    };
  }
  Frames(4);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Probe on /Root/Holder (")) << ::testing::PrintToString(journal);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, error.fragment));
  for (uint64_t f = 1; f <= 4; ++f) {
    Journal entries = FrameEntries(f);
    EXPECT_NE(std::find(entries.begin(), entries.end(), "Other:Update"), entries.end()) << "frame " << f;
  }
  if (phase == "message") {
    EXPECT_EQ(CountOf("Other:after message"), 4u);
  }
  if (phase == "Update") {
    // One line per frame can be counted because the fixture's log capture writes repeated messages
    // too.
    EXPECT_EQ(cap.Count(eng::log::Level::Error), 4u);  // every frame: it is still called
  }
}

// Three errors in eight phases give 24 cases, named like "0_Start" or "2_sequencestep".
INSTANTIATE_TEST_SUITE_P(Callbacks, SetupErrors,
                         ::testing::Combine(::testing::Range(0, static_cast<int>(std::size(kErrors))),
                                            ::testing::ValuesIn(kPhases)),
                         [](const auto& test) {
                           std::string s = std::to_string(std::get<0>(test.param)) + "_" + std::get<1>(test.param);
                           std::erase(s, ' ');
                           return s;
                         });

TEST_F(Lifecycle, ExceptionFromABehaviourThatDestroyedItselfIsStillLogged) {
  Probe& p = AddProbe("Self");
  p.onUpdate = [&](Probe& self) {
    // The node and the probe are gone before the throw, so logging the error cannot depend on
    // reading them afterwards.
    world.DestroyImmediate(self.node());
    throw eng::SetupError("after destroying itself");
  };
  AddProbe("Other");
  Frames(2);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "after destroying itself"));
  // Other comes after Self in the walk, so its update in frame 1 shows that the walk survived both
  // the removal and the exception.
  EXPECT_EQ(CountOf("Other:Update"), 2u);
}

}  // namespace
}  // namespace coretest
