// Timed sequences: the first step at once, the frame each wait resumes in, and every way
// a sequence ends.
#include <gtest/gtest.h>

#include "tests/platform/core_probe.h"

namespace coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// Starts sequences on Probe behaviours, steps the world a frame at a time and reads the outcome
// from the journal, the captured log and the running counts. Steps("s", waits) notes "s 0" at its
// start and one more numbered step after each wait, while After(waits, fn) calls fn once its waits
// are over. FrameOf, FrameEntries, CountOf and Logged then tell when, or whether, a note was made.
// Two tables carry the bulk of the rules: one gives the frame in which each kind of wait resumes,
// the other gives what stops a running sequence. The remaining tests cover order, nesting,
// exceptions and refused starts.
class Sequences : public CoreTest {};

TEST_F(Sequences, StartingOneRunsItToItsFirstWaitAtOnce) {
  Probe& p = AddProbe("P");
  eng::SequenceId id = p.StartCoroutine(p.Steps("s", {kNext, kNext}));
  EXPECT_TRUE(id);
  // No frame has run yet, so the journal holds no Start or Update, just the step made inside
  // StartCoroutine.
  EXPECT_THAT(journal, ElementsAre("P:s 0"));
  EXPECT_EQ(p.runningCoroutines(), 1u);
  // One with no wait at all is over before StartCoroutine returns.
  p.StartCoroutine(p.Steps("done", {}));
  EXPECT_THAT(journal, ElementsAre("P:s 0", "P:done 0"));
  EXPECT_EQ(p.runningCoroutines(), 1u);
  // A sequence started before the first frame resumes its first kNext in frame 1. Here "s 1" falls
  // in frame 1 and "s 2" in frame 2, which leaves the third frame to spare.
  Frames(3);
  EXPECT_EQ(p.runningCoroutines(), 0u);
}

// Started in frame 1's Update: the frame in which each step runs ("s 0" is the start).
struct WaitCase {
  const char* name;
  std::vector<Probe::Wait> waits;
  // Holds one entry more than waits, because the step at the start needs no wait.
  std::vector<uint64_t> frames;
};

class SequenceWaits : public Sequences, public ::testing::WithParamInterface<WaitCase> {};

TEST_P(SequenceWaits, EachStepRunsInItsFrame) {
  const WaitCase& c = GetParam();
  Probe& p = AddProbe("P");
  p.onUpdate = [&](Probe& self) {
    // Update runs each frame, so the test on the frame number keeps this to a single start.
    // Starting inside frame 1 matters: a kNext asked for here resumes in frame 2, not later in
    // frame 1.
    if (frame() == 1) self.StartCoroutine(self.Steps("s", c.waits));
  };
  Frames(12);
  std::vector<uint64_t> got;
  for (size_t i = 0; i <= c.waits.size(); ++i) got.push_back(FrameOf("P:s " + std::to_string(i)));
  EXPECT_THAT(got, ElementsAreArray(c.frames));
  EXPECT_EQ(p.runningCoroutines(), 0u);
}

// In "Mixed", the start is in frame 1, kNext leads to 2, 0.05 seconds take three frames to 5, kEof
// resumes within 5 and kNext leads to 6. A second kEof in a row waits for the end of the following
// frame, as the first has already used up this one. Zero seconds still cost a frame.
INSTANTIATE_TEST_SUITE_P(
    Table, SequenceWaits,
    ::testing::Values(WaitCase{"Next", {kNext}, {1, 2}}, WaitCase{"NextThrice", {kNext, kNext, kNext}, {1, 2, 3, 4}},
                      WaitCase{"EndOfFrame", {kEof}, {1, 1}}, WaitCase{"EndOfFrameTwice", {kEof, kEof}, {1, 1, 2}},
                      WaitCase{"EofThenNext", {kEof, kNext}, {1, 1, 2}},
                      WaitCase{"NextThenEof", {kNext, kEof}, {1, 2, 2}}, WaitCase{"ZeroSeconds", {Secs(0)}, {1, 2}},
                      WaitCase{"OneFrameOfSeconds", {Secs(kDt)}, {1, 2}},
                      WaitCase{"TenthOfASecond", {Secs(0.1)}, {1, 7}},
                      WaitCase{"SecondsThenNext", {Secs(0.05), kNext}, {1, 4, 5}},
                      WaitCase{"Mixed", {kNext, Secs(0.05), kEof, kNext}, {1, 2, 5, 5, 6}}),
    [](const auto& test) { return std::string(test.param.name); });

// A ticking sequence (one tick a frame, in the sequence phase), acted on in frame 3's
// Update: how many ticks it has made after 8 frames and whether it still runs.
struct EndCase {
  const char* name;
  std::function<void(CoreTest&, Probe&, eng::SequenceId)> act;
  // Counts the tick made at the start. For a destroyed probe it is the number of the last tick in
  // the journal.
  int ticks;
  bool running;
};

class SequenceEnds : public Sequences, public ::testing::WithParamInterface<EndCase> {};

eng::World& WorldOf(Probe& p) { return p.node().world(); }

TEST_P(SequenceEnds, EndsOrGoesOn) {
  const EndCase& c = GetParam();
  eng::Node& parent = world.CreateNode("Parent");
  Probe& p = AddProbe("P", &parent);
  // Becomes false once the probe is destroyed, so the checks after the frames go through it and
  // not through p, which may dangle by then.
  eng::Ref<Probe> ref = &p;
  // Host stands outside Parent, so an action that destroys or deactivates P or Parent leaves the
  // behaviour that performs it alone.
  Probe& host = AddProbe<LateProbe>("Host");
  eng::SequenceId id;
  host.onStart = [&](Probe&) { id = p.StartCoroutine("Ticks"); };
  host.onUpdate = [&](Probe&) {
    if (frame() == 3) c.act(*this, p, id);
  };
  Frames(8);
  // The first tick runs at the start, in frame 1's creation steps.
  if (ref) {
    EXPECT_EQ(ref->ticks, c.ticks);
    EXPECT_EQ(ref->runningCoroutines(), c.running ? 1u : 0u);
  } else {
    // The counter went with the probe, so the journal stands in for it: the last expected tick was
    // noted once and the next one never.
    EXPECT_EQ(CountOf("P:tick " + std::to_string(c.ticks)), 1u);
    EXPECT_FALSE(Logged("P:tick " + std::to_string(c.ticks + 1)));
  }
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
  if (ref && !ref->node().activeInHierarchy()) {
    // Either the node or its parent may have been switched off, so both are switched on again.
    ref->node().SetActive(true);
    parent.SetActive(true);
  }
  Frames(3);  // reactivating does not bring it back
  if (ref && !c.running) {
    EXPECT_EQ(ref->ticks, c.ticks);
  }
}

// Ticks 1 and 2 belong to frames 1 and 2, and the action comes before frame 3's tick. An end that
// takes effect at once therefore leaves 2, Destroy leaves 3, and a delay of 0.05 seconds, three
// frames, leaves 6. Sequences that go on reach 8.
INSTANTIATE_TEST_SUITE_P(
    Table, SequenceEnds,
    ::testing::Values(
        EndCase{"Nothing", [](CoreTest&, Probe&, eng::SequenceId) {}, 8, true},
        EndCase{"StopById", [](CoreTest&, Probe& p, eng::SequenceId id) { p.StopCoroutine(id); }, 2, false},
        EndCase{"StopByName", [](CoreTest&, Probe& p, eng::SequenceId) { p.StopCoroutine("Ticks"); }, 2, false},
        EndCase{"StopAll", [](CoreTest&, Probe& p, eng::SequenceId) { p.StopAllCoroutines(); }, 2, false},
        EndCase{"StopAnotherLabel", [](CoreTest&, Probe& p, eng::SequenceId) { p.StopCoroutine("Other"); }, 8, true},
        // Disabling the behaviour does not end its sequences.
        EndCase{"Disable", [](CoreTest&, Probe& p, eng::SequenceId) { p.SetEnabled(false); }, 8, true},
        EndCase{"DeactivateNode", [](CoreTest&, Probe& p, eng::SequenceId) { p.node().SetActive(false); }, 2, false},
        EndCase{"DeactivateParent", [](CoreTest&, Probe& p, eng::SequenceId) { p.node().parent()->SetActive(false); },
                2, false},
        // Destroy takes effect at the end of the frame: that frame's tick still runs.
        EndCase{"Destroy", [](CoreTest&, Probe& p, eng::SequenceId) { WorldOf(p).Destroy(p.node()); }, 3, false},
        EndCase{"DestroyParent", [](CoreTest&, Probe& p, eng::SequenceId) { WorldOf(p).Destroy(*p.node().parent()); },
                3, false},
        EndCase{"DestroyImmediate", [](CoreTest&, Probe& p, eng::SequenceId) { WorldOf(p).DestroyImmediate(p.node()); },
                2, false},
        EndCase{"DestroyWithDelay", [](CoreTest&, Probe& p, eng::SequenceId) { WorldOf(p).Destroy(p.node(), 0.05); }, 6,
                false}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Sequences, ASequenceThatStopsItselfEndsAtItsNextWait) {
  Probe& p = AddProbe("P");
  p.StartCoroutine(p.After({kNext},
                           [](Probe& self) {
                             self.Note("stopping");
                             // A running step cannot be cut short: the stop takes hold when the
                             // coroutine next gives up control, so the note below is still made.
                             self.StopAllCoroutines();
                             self.Note("still in the step");
                           }),
                   "self");
  // This callback would be due a frame after the first one, so StopAllCoroutines gets there before
  // it and the body does not run.
  p.StartCoroutine(p.After({kNext, kNext}, [](Probe& self) {
    self.StopCoroutine("self");  // already over: nothing happens
    self.Note("second");
  }));
  Frames(4);
  EXPECT_THAT(journal, ::testing::IsSupersetOf({"P:stopping", "P:still in the step"}));
  EXPECT_FALSE(Logged("P:second"));  // StopAllCoroutines ended it too
  EXPECT_EQ(p.runningCoroutines(), 0u);
}

TEST_F(Sequences, SeveralRunSideBySideInStartOrder) {
  Probe& p = AddProbe("P");
  Probe& q = AddProbe("Q");
  p.StartCoroutine(p.Steps("a", {kNext, kNext, kNext}));
  q.StartCoroutine(q.Steps("b", {kNext, kEof, kNext}));
  p.StartCoroutine(p.Steps("c", {kNext, kNext}));
  EXPECT_EQ(p.runningCoroutines(), 2u);
  EXPECT_EQ(world.scheduler().RunningCount(), 3u);
  Frames(4);
  // Sequences resume in the order they were started across both probes, not grouped by probe: a,
  // b, c. "b 2" comes last because it waited for the end of the frame.
  EXPECT_THAT(FrameEntries(1),
              ElementsAre("P:Start", "Q:Start", "P:Update", "Q:Update", "P:a 1", "Q:b 1", "P:c 1", "Q:b 2"));
  EXPECT_THAT(FrameEntries(2),
              ElementsAre("P:FixedUpdate", "Q:FixedUpdate", "P:Update", "Q:Update", "P:a 2", "P:c 2", "Q:b 3"));
  EXPECT_THAT(FrameEntries(3), ElementsAre("P:FixedUpdate", "Q:FixedUpdate", "P:Update", "Q:Update", "P:a 3"));
  EXPECT_EQ(world.scheduler().RunningCount(), 0u);
}

TEST_F(Sequences, ASequenceStartedInsideAStepRunsToItsFirstWaitAtOnce) {
  Probe& p = AddProbe("P");
  p.StartCoroutine(p.After({kNext}, [](Probe& self) {
    self.Note("outer");
    self.StartCoroutine(self.Steps("inner", {kNext}));
    self.Note("outer again");
  }));
  Frames(3);
  EXPECT_THAT(FrameEntries(1), ::testing::Contains("P:outer"));
  Journal f1 = FrameEntries(1);
  auto at = [&](const std::string& e) { return std::find(f1.begin(), f1.end(), e) - f1.begin(); };
  EXPECT_LT(at("P:outer"), at("P:inner 0"));
  EXPECT_LT(at("P:inner 0"), at("P:outer again"));
  // The inner sequence began during frame 1's sequence phase, yet its kNext is not served again in
  // that same phase.
  EXPECT_EQ(FrameOf("P:inner 1"), 2u);
}

TEST_F(Sequences, AStepThatThrowsIsLoggedAndEndsOnlyThatSequence) {
  Probe& p = AddProbe("P");
  p.StartCoroutine(p.After({kNext}, [](Probe&) { throw eng::SetupError("no point root"); }));
  p.StartCoroutine("Ticks");
  Frames(4);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Probe on /P (timed sequence): no point root"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 1u);
  // One tick at the start and one in each of four frames: the exception did not cost the other
  // sequence its turn, even in frame 1.
  EXPECT_EQ(p.ticks, 5);
  EXPECT_EQ(p.runningCoroutines(), 1u);
}

TEST_F(Sequences, AStepMayDestroyItsOwnNode) {
  Probe& p = AddProbe("P");
  AddProbe("Other");
  p.StartCoroutine(p.After({kNext}, [this](Probe& self) {
    // The node goes while its own step is still on the stack, so the coroutine has to stay alive
    // until the exception has left it. The world is reached through the captured test, and self is
    // not touched afterwards.
    world.DestroyImmediate(self.node());
    throw eng::SetupError("after its node went");
  }));
  Frames(3);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "after its node went"));
  EXPECT_EQ(world.Find("P"), nullptr);
  EXPECT_EQ(world.scheduler().RunningCount(), 0u);
  EXPECT_EQ(CountOf("Other:Update"), 3u);
}

TEST_F(Sequences, StartingOnAnInactiveNodeLogsAndDoesNotRun) {
  Probe& p = AddProbe("P");
  p.node().SetActive(false);
  // With no waits, this sequence would note "s 0" within the call if it were accepted, so the
  // missing note shows that not even the first step ran.
  eng::SequenceId id = p.StartCoroutine(p.Steps("s", {}), "label");
  EXPECT_FALSE(id);
  EXPECT_FALSE(Logged("P:s 0"));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/P is inactive"));
}

}  // namespace
}  // namespace coretest
