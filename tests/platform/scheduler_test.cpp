// Calls by name: delayed calls (once, repeating, cancelled by name), messages to a node,
// and the errors for names a class does not bind.
#include <gtest/gtest.h>

#include <cmath>

#include "tests/platform/core_probe.h"

namespace coretest {
namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;

// The frames (1/60 s each) in which an entry was written.
std::vector<uint64_t> FramesOf(const Journal& journal, const std::string& entry) {
  std::vector<uint64_t> out;
  uint64_t f = 0;
  for (auto& e : journal) {
    if (e.rfind("frame ", 0) == 0) f = std::stoull(e.substr(6));
    if (e == entry) out.push_back(f);
  }
  return out;
}

// Invoke("Ping", delay) in frame 1 (clock 1/60): it runs in the first frame whose clock
// has reached 1/60 + delay, and never in the frame that asked for it.
struct OnceCase {
  double delay;
  uint64_t frame;
};

class DelayedOnce : public CoreTest, public ::testing::WithParamInterface<OnceCase> {};

TEST_P(DelayedOnce, RunsOnceInTheDueFrame) {
  Probe& p = AddProbe("P");
  p.onUpdate = [&](Probe& self) {
    if (frame() == 1) self.Invoke("Ping", GetParam().delay);
    if (frame() == 1) {
      EXPECT_TRUE(self.IsInvoking("Ping"));
    }
  };
  Frames(static_cast<int>(GetParam().frame) + 30);
  EXPECT_THAT(FramesOf(journal, "P:Ping"), ElementsAre(GetParam().frame));
  EXPECT_FALSE(p.IsInvoking("Ping"));
  // Within its frame it runs after every Update.
  Journal f = FrameEntries(GetParam().frame);
  EXPECT_EQ(f.back(), "P:Ping");
}

INSTANTIATE_TEST_SUITE_P(Delays, DelayedOnce,
                         ::testing::Values(OnceCase{0, 2}, OnceCase{kDt, 2}, OnceCase{0.1, 7}, OnceCase{0.105, 8},
                                           OnceCase{0.5, 31}, OnceCase{1.0, 61}, OnceCase{1.5, 91},
                                           OnceCase{2.0, 121}));

// InvokeRepeating("Ping", first, period) in frame 1: first after `first`, then every
// `period` measured from the previous due time.
struct RepeatCase {
  double first, period;
  int frames;
  std::vector<uint64_t> fired;
};

class DelayedRepeating : public CoreTest, public ::testing::WithParamInterface<RepeatCase> {};

TEST_P(DelayedRepeating, RunsAtTheFirstDelayThenEveryPeriod) {
  const RepeatCase& c = GetParam();
  Probe& p = AddProbe("P");
  p.onStart = [&](Probe& self) { self.InvokeRepeating("Ping", c.first, c.period); };
  Frames(c.frames);
  EXPECT_THAT(FramesOf(journal, "P:Ping"), ElementsAreArray(c.fired));
  EXPECT_TRUE(p.IsInvoking("Ping"));
}

INSTANTIATE_TEST_SUITE_P(Periods, DelayedRepeating,
                         ::testing::Values(RepeatCase{0.1, 0.05, 20, {7, 10, 13, 16, 19}},
                                           RepeatCase{2, 2, 400, {121, 241, 361}},
                                           RepeatCase{0, 2 * kDt, 9, {2, 3, 5, 7, 9}},
                                           RepeatCase{0.5, 1, 200, {31, 91, 151}}));

// A repeating call whose period is shorter than a frame runs once a frame (its re-armed
// turn waits for the next frame) and must not hold back older calls that are due:
// InvokeRepeating("Pong", 0, 0.005) beside Invoke("Ping", delay), both in frame 1.
struct FastRepeatCase {
  double delay;
  uint64_t frame;  // the frame whose clock first reaches 1/60 + delay
};

class FastRepeating : public CoreTest, public ::testing::WithParamInterface<FastRepeatCase> {};

TEST_P(FastRepeating, DoesNotHoldBackACallThatIsDue) {
  const FastRepeatCase& c = GetParam();
  Probe& p = AddProbe("P");
  p.onStart = [&](Probe& self) {
    self.InvokeRepeating("Pong", 0, 0.005);
    self.Invoke("Ping", c.delay);
  };
  Frames(static_cast<int>(c.frame) + 5);
  EXPECT_THAT(FramesOf(journal, "P:Ping"), ElementsAre(c.frame));
  // Pong once in every frame from the second; in Ping's frame, in due order.
  std::vector<uint64_t> everyFrame;
  for (uint64_t f = 2; f <= c.frame + 5; ++f) everyFrame.push_back(f);
  EXPECT_THAT(FramesOf(journal, "P:Pong"), ElementsAreArray(everyFrame));
  Journal f = FrameEntries(c.frame);
  auto pong = std::find(f.begin(), f.end(), "P:Pong");
  auto ping = std::find(f.begin(), f.end(), "P:Ping");
  EXPECT_LT(pong, ping);  // Pong's turn in that frame fell due before Ping
}

INSTANTIATE_TEST_SUITE_P(Delays, FastRepeating,
                         ::testing::Values(FastRepeatCase{0.01, 2}, FastRepeatCase{0.1, 7}, FastRepeatCase{1.0, 61}));

TEST_F(DelayedOnce, CancelByNameDropsOnlyThatName) {
  Probe& p = AddProbe("P");
  p.onStart = [](Probe& self) {
    self.Invoke("Ping", 0.1);
    self.Invoke("Ping", 0.2);
    self.Invoke("Pong", 0.1);
    self.InvokeRepeating("Take", 0.05, 0.05);
  };
  p.onUpdate = [&](Probe& self) {
    if (frame() != 3) return;
    self.CancelInvoke("Ping");
    self.CancelInvoke("Nothing");  // not pending: nothing happens
  };
  Frames(3);
  EXPECT_FALSE(p.IsInvoking("Ping"));
  EXPECT_TRUE(p.IsInvoking("Pong"));
  EXPECT_TRUE(p.IsInvoking("Take"));
  Frames(20);
  EXPECT_FALSE(Logged("P:Ping"));
  EXPECT_EQ(FramesOf(journal, "P:Pong"), std::vector<uint64_t>{7});
  EXPECT_FALSE(p.IsInvoking("Pong"));
  p.CancelInvoke("Take");
  const size_t takes = CountOf("P:Take 0");
  EXPECT_GE(takes, 7u);
  Frames(10);
  EXPECT_EQ(CountOf("P:Take 0"), takes);
  EXPECT_FALSE(p.IsInvoking("Take"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

TEST_F(DelayedOnce, ARepeatingCallMayCancelItself) {
  Probe& p = AddProbe("P");
  int calls = 0;
  p.onStart = [](Probe& self) { self.InvokeRepeating("Ping", 0.1, 0.1); };
  p.onPing = [&](Probe& self) {
    if (++calls == 3) self.CancelInvoke("Ping");
  };
  Frames(200);
  EXPECT_EQ(calls, 3);
  EXPECT_FALSE(p.IsInvoking("Ping"));
}

TEST_F(DelayedOnce, CancelAllAndDestroyDropEveryCall) {
  Probe& a = AddProbe("A");
  Probe& b = AddProbe("B");
  for (Probe* p : {&a, &b}) {
    p->Invoke("Ping", 0.1);
    p->InvokeRepeating("Pong", 0.1, 0.1);
  }
  Frames(2);
  a.CancelInvoke();
  world.Destroy(b.node());
  Frames(30);
  EXPECT_FALSE(a.IsInvoking("Ping"));
  EXPECT_FALSE(a.IsInvoking("Pong"));
  EXPECT_FALSE(Logged("A:Ping"));
  EXPECT_FALSE(Logged("B:Ping"));
  EXPECT_FALSE(Logged("B:Pong"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

// A call due in the same frame as a Destroy of its node still runs (the destroy is at the
// end of the frame); a call due after it never does.
TEST_F(DelayedOnce, ADestroyAtTheEndOfTheFrameLetsThatFramesCallRun) {
  Probe& p = AddProbe("P");
  p.Invoke("Ping", 0.1);  // frame 6
  p.Invoke("Pong", 0.2);
  p.onUpdate = [&](Probe& self) {
    if (frame() == 6) world.Destroy(self.node());
  };
  Frames(20);
  EXPECT_EQ(FramesOf(journal, "P:Ping"), std::vector<uint64_t>{6});
  EXPECT_FALSE(Logged("P:Pong"));
}

// Every way to name something a class does not bind logs an error naming the class and
// the method (a message names the node), and schedules nothing.
struct UnknownCase {
  const char* way;
  std::function<void(Probe&)> call;
  const char* fragment;
};

class UnknownName : public CoreTest, public ::testing::WithParamInterface<UnknownCase> {};

TEST_P(UnknownName, LogsTheClassAndTheMethod) {
  Probe& p = AddProbe("P", &world.CreateNode("Root"));
  Frame();
  GetParam().call(p);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, GetParam().fragment))
      << ::testing::PrintToString(cap.lines().size());
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/Root/P"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 1u);
  EXPECT_FALSE(p.IsInvoking("Nope"));
  EXPECT_EQ(p.runningCoroutines(), 0u);
  Frames(120);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 1u);
}

INSTANTIATE_TEST_SUITE_P(
    Ways, UnknownName,
    ::testing::Values(UnknownCase{"Invoke", [](Probe& p) { p.Invoke("Nope", 0.5); }, "Probe.Nope"},
                      UnknownCase{"InvokeRepeating", [](Probe& p) { p.InvokeRepeating("Nope", 0.5, 1); }, "Probe.Nope"},
                      UnknownCase{"CallMethod", [](Probe& p) { EXPECT_FALSE(p.CallMethod("Nope")); }, "Probe.Nope"},
                      UnknownCase{"StartCoroutine", [](Probe& p) { EXPECT_FALSE(p.StartCoroutine("Nope")); },
                                  "Probe.Nope"},
                      UnknownCase{"SendMessage", [](Probe& p) { EXPECT_FALSE(eng::SendMessage(p.node(), "Nope")); },
                                  "SendMessage Nope"}),
    [](const auto& test) { return std::string(test.param.way); });

// A message reaches every behaviour of the node that binds the method, with its argument.
TEST_F(DelayedOnce, MessagesReachEveryReceiverOfTheNode) {
  eng::Node& n = world.CreateNode("Ads");
  AddProbeTo(n, "first");
  AddProbeTo<EarlyProbe>(n, "second");
  AddProbe("Elsewhere");
  Frame();
  EXPECT_TRUE(eng::SendMessage(n, "Take", 7));
  EXPECT_TRUE(eng::SendMessage(n, "Ping"));
  EXPECT_THAT(journal, ::testing::IsSupersetOf({"first:Take 7", "second:Take 7", "first:Ping", "second:Ping"}));
  EXPECT_FALSE(Logged("Elsewhere:Ping"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

// A call by name whose argument is not the type the method takes still reaches the method,
// with that type's default, and says so: class, method, path, expected and given type.
// A call with no argument (a delayed call, an animation event) means the default: no line.
struct MismatchCase {
  const char* label;
  eng::Arg given;
  const char* givenName;  // null: nothing logged
};

class ArgumentMismatch : public CoreTest, public ::testing::WithParamInterface<MismatchCase> {};

TEST_P(ArgumentMismatch, CallsWithTheDefaultAndLogsBothTypes) {
  Probe& p = AddProbe("P", &world.CreateNode("Ads"));
  Frame();
  const size_t lines = GetParam().givenName ? 1u : 0u;
  EXPECT_TRUE(p.CallMethod("Take", GetParam().given));
  EXPECT_TRUE(Logged("P:Take 0"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), lines);
  if (GetParam().givenName) {
    EXPECT_TRUE(
        cap.Contains(eng::log::Level::Error,
                     std::string("Method Probe.Take on /Ads/P takes int but was given ") + GetParam().givenName))
        << (cap.lines().empty() ? std::string("no line") : cap.lines().back().text);
  }
  EXPECT_TRUE(p.CallMethod("Take", 3));  // the right type: no line
  EXPECT_TRUE(Logged("P:Take 3"));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), lines);
}

INSTANTIATE_TEST_SUITE_P(Given, ArgumentMismatch,
                         ::testing::Values(MismatchCase{"String", std::string("7"), "string"},
                                           MismatchCase{"Nothing", {}, nullptr}, MismatchCase{"Float", 7.0f, "float"},
                                           MismatchCase{"Bool", true, "bool"},
                                           MismatchCase{"Node", eng::Ref<eng::Node>(), "node"}),
                         [](const auto& test) { return std::string(test.param.label); });

// A call by name that fails inside is logged with the class and path; the caller goes on.
TEST_F(DelayedOnce, AFailingCallByNameIsLogged) {
  Probe& p = AddProbe("P");
  p.Invoke("Fail", 0.1);
  EXPECT_TRUE(p.CallMethod("Fail"));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Probe on /P (Fail): Fail was called"));
  Frames(10);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 2u);
  EXPECT_EQ(CountOf("P:Update"), 10u);
}

// The name may be a view into a longer text: the log names the method, not what follows it.
TEST_F(DelayedOnce, AFailingCallByAViewedNameLogsJustThatName) {
  Probe& p = AddProbe("P");
  const std::string names = "FailPing";
  EXPECT_TRUE(p.CallMethod(std::string_view(names).substr(0, 4)));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Probe on /P (Fail): Fail was called"));
  EXPECT_FALSE(cap.Contains(eng::log::Level::Error, "FailPing"));
}

}  // namespace
}  // namespace coretest
