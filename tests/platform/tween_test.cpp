// Tweens: end values and durations, easing curves by name, delay, loop and ping-pong,
// completion calls by name with their argument, punch, and tweens ending with their node.
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>
#include <vector>

#include "platform/tween/tween.h"
#include "tests/platform/core_probe.h"

namespace tweentest {
namespace {

using coretest::kDt;
using eng::Ease;
using eng::LoopType;
using eng::Quat;
using eng::Vec3;

// Angle in degrees between two rotations (atan2 keeps its precision near zero).
float AngleBetween(Quat a, Quat b) {
  // The inverse of a times b is the turn that leads from a to b. Both are normalised first, since
  // a drifted length would skew the parts used below.
  Quat d = glm::inverse(glm::normalize(a)) * glm::normalize(b);
  double v = std::sqrt(double(d.x) * d.x + double(d.y) * d.y + double(d.z) * d.z);
  // v is the sine of half the angle and |w| its cosine. Taking |w| treats q and -q as the one
  // rotation they are, so the result lies in 0 to 180. A quarter turn has v and |w| near 0.7071,
  // which gives 45 degrees, doubled to 90.
  return static_cast<float>(glm::degrees(2 * std::atan2(v, std::abs(double(d.w)))));
}

// Compares by straight-line distance, not axis by axis. A NaN position fails too, because the
// comparison is then false.
MATCHER_P2(NearVec, expected, tolerance, "") { return glm::length(arg - expected) <= tolerance; }

// Receives completion calls by name and writes them into a journal.
class TweenReceiver : public eng::Behaviour {
  ENG_BEHAVIOUR(TweenReceiver)
 public:
  // Stays null until a test sets it, and Note then drops the entry. The vector lives in the test
  // body, so no completion may run after that body has returned.
  std::vector<std::string>* calls = nullptr;
  void Done() { Note("Done"); }
  void TakeInt(int v) { Note("TakeInt " + std::to_string(v)); }
  // std::to_string prints a float with six decimals, so 0.5 is journalled as "TakeFloat 0.500000".
  void TakeFloat(float v) { Note("TakeFloat " + std::to_string(v)); }
  void TakeString(std::string s) { Note("TakeString " + s); }
  void TakeNode(eng::Ref<eng::Node> n) { Note("TakeNode " + (n ? n->name() : std::string("none"))); }
  // Ties the strings that tests pass to OnComplete to the methods here. "Nope" is left unbound,
  // and the UnknownMethod case relies on that.
  static void Bind(eng::ClassBinder<TweenReceiver>& b) {
    b.Method("Done", &TweenReceiver::Done);
    b.Method("TakeInt", &TweenReceiver::TakeInt);
    b.Method("TakeFloat", &TweenReceiver::TakeFloat);
    b.Method("TakeString", &TweenReceiver::TakeString);
    b.Method("TakeNode", &TweenReceiver::TakeNode);
  }

 private:
  void Note(const std::string& s) {
    if (calls) calls->push_back(s);
  }
};

// Common fixture: the tests start tweens on nodes of the base fixture's world, step it frame by
// frame, and read its captured log through cap.
class TweenTest : public coretest::CoreTest {
 protected:
  eng::Tweens& tweens = engine.tweens();

  // The position is set after the node has its parent and is a world position, so a child made
  // with the default sits at the world origin, not at its parent.
  eng::Node& Make(const std::string& name, Vec3 position = Vec3(0), eng::Node* parent = nullptr) {
    eng::Node& n = world.CreateNode(name, parent);
    n.SetPosition(position);
    return n;
  }
  // Frames until done is set (or max); the frame count at that moment.
  int FramesUntil(const bool& done, int max = 2000) {
    int frames = 0;
    // done is a reference, so the flag a completion sets is seen after the frame that set it. The
    // count starts at this call, not at the tween's start, and max keeps a tween that never
    // completes from hanging the run.
    while (!done && frames < max) {
      Frame();
      ++frames;
    }
    return frames;
  }
};

// ---- easing curves ----------------------------------------------------------------

struct CurveCase {
  Ease ease;
  // Serves both as the canonical spelling checked against EaseName and EaseFromName and as the
  // test's name, so it must be unique and hold only letters, digits and underscores.
  const char* name;
  float t;         // a telling point: 0.5, or 0.25 for the in-out curves (0.5 there is trivial)
  float expected;  // the standard curve's value at t
};

// The values follow from the usual formulas: InQuad at 0.5 is 0.5 squared, 0.25; InExpo is 2^(10 *
// 0.5 - 10) = 2^-5 = 0.03125, and OutExpo is 1 less that. An in-out curve at 0.25 is half its in
// curve at 0.5, as with InOutBounce: 0.234375 / 2 = 0.1171875.
const CurveCase kCurves[] = {
    {Ease::Linear, "linear", 0.5f, 0.5f},
    {Ease::InQuad, "easeInQuad", 0.5f, 0.25f},
    {Ease::OutQuad, "easeOutQuad", 0.5f, 0.75f},
    {Ease::InOutQuad, "easeInOutQuad", 0.25f, 0.125f},
    {Ease::InCubic, "easeInCubic", 0.5f, 0.125f},
    {Ease::OutCubic, "easeOutCubic", 0.5f, 0.875f},
    {Ease::InOutCubic, "easeInOutCubic", 0.25f, 0.0625f},
    {Ease::InExpo, "easeInExpo", 0.5f, 0.03125f},
    {Ease::OutExpo, "easeOutExpo", 0.5f, 0.96875f},
    {Ease::InOutExpo, "easeInOutExpo", 0.25f, 0.015625f},
    {Ease::InBack, "easeInBack", 0.5f, -0.0876975f},
    {Ease::OutBack, "easeOutBack", 0.5f, 1.0876975f},
    {Ease::InOutBack, "easeInOutBack", 0.25f, -0.0996818f},
    {Ease::InBounce, "easeInBounce", 0.5f, 0.234375f},
    {Ease::OutBounce, "easeOutBounce", 0.5f, 0.765625f},
    {Ease::InOutBounce, "easeInOutBounce", 0.25f, 0.1171875f},
    {Ease::InElastic, "easeInElastic", 0.5f, -0.015625f},
    {Ease::OutElastic, "easeOutElastic", 0.5f, 1.015625f},
    {Ease::InOutElastic, "easeInOutElastic", 0.25f, 0.0119694f},
};
// An easing added to the engine without a row here stops the build. Only the number of rows is
// compared, so a repeated row would hide a missing one.
static_assert(std::size(kCurves) == eng::kEaseCount);

class Curves : public ::testing::TestWithParam<CurveCase> {};

TEST_P(Curves, EndpointsAreExactAndMidpointIsTheStandardValue) {
  const CurveCase& c = GetParam();
  // The ends are compared exactly because a tween must land on its target. The plain exponential
  // formula would miss: 2^-10 is about 0.001 at 0, so the ends need their own handling.
  EXPECT_EQ(eng::Evaluate(c.ease, 0), 0.0f);
  EXPECT_EQ(eng::Evaluate(c.ease, 1), 1.0f);
  EXPECT_NEAR(eng::Evaluate(c.ease, c.t), c.expected, 1e-5f);
  // Outside [0, 1] the curve holds its ends.
  EXPECT_EQ(eng::Evaluate(c.ease, -0.5f), 0.0f);
  EXPECT_EQ(eng::Evaluate(c.ease, 1.5f), 1.0f);
  // The curve is continuous at its ends (no jump on the first or last frame).
  EXPECT_NEAR(eng::Evaluate(c.ease, 1e-4f), 0.0f, 0.01f);
  // The tolerance of 0.01 lets through the step of about 0.001 that an exponential curve has
  // beside its exact end, but not a visible jump.
  EXPECT_NEAR(eng::Evaluate(c.ease, 1 - 1e-4f), 1.0f, 0.01f);
  EXPECT_EQ(eng::EaseName(c.ease), c.name);
  EXPECT_EQ(eng::EaseFromName(c.name), c.ease);
}

INSTANTIATE_TEST_SUITE_P(All, Curves, ::testing::ValuesIn(kCurves),
                         [](const auto& test) { return std::string(test.param.name); });

struct NameCase {
  const char* name;
  // nullopt means that the spelling must be refused.
  std::optional<Ease> ease;
};

TEST(TweenEaseNames, ReadsTheUsualSpellings) {
  // Case, the separators and a leading "ease" make no difference, and "exponential" stands for
  // "expo". The name must match as a whole: "ease" alone names no curve, and one extra letter, as
  // in "ease-out-expox", is enough to refuse it.
  const NameCase cases[] = {
      {"ease-out-expo", Ease::OutExpo},
      {"easeOutExpo", Ease::OutExpo},
      {"EaseOutExpo", Ease::OutExpo},
      {"ease_out_exponential", Ease::OutExpo},
      {"ease-in-bounce", Ease::InBounce},
      {"ease-out-back", Ease::OutBack},
      {"Linear", Ease::Linear},
      {"in out elastic", Ease::InOutElastic},
      {"OutQuad", Ease::OutQuad},
      {"easeInOutCubic", Ease::InOutCubic},
      {"wobbly", std::nullopt},
      {"", std::nullopt},
      {"ease", std::nullopt},
      {"ease-out-expox", std::nullopt},
  };
  for (const NameCase& c : cases) EXPECT_EQ(eng::EaseFromName(c.name), c.ease) << c.name;
}

// ---- end values and durations -----------------------------------------------------

enum class Kind { Move, MoveLocal, MoveY, Scale, Rotate, RotateLocal };

struct EndCase {
  const char* label;
  Kind kind;
  float time;  // < 0: the default
  // This is time * 60, so 0.25 s gives 15, and the default time of one second gives 60. A time of
  // 0 still takes one frame.
  int frames;  // frames at 60 fps until it completes
};

// The parameter comes through WithParamInterface because TweenTest already brings a googletest
// Test base, and TestWithParam would add a second one.
class EndValues : public TweenTest, public ::testing::WithParamInterface<EndCase> {};

TEST_P(EndValues, ReachesItsTargetExactlyOnItsLastFrame) {
  const EndCase& c = GetParam();
  // A turned, scaled and moved parent, so that world and local differ.
  eng::Node& parent = Make("Parent", {1, 2, 3});
  parent.SetEulerAngles({0, 90, 0});
  parent.SetLocalScale(Vec3(2));
  eng::Node& n = Make("N", {0.5f, 0.25f, -1}, &parent);
  n.SetLocalEulerAngles({10, 20, 30});
  // Kept to check what a tween must leave alone: MoveY the world x and z, Scale the local
  // position, and the moves and scales the rotation.
  const Vec3 startWorld = n.position();
  const Vec3 startLocal = n.localPosition();
  const Quat startRot = n.rotation();
  const Vec3 target{2, -1, 4};
  const Vec3 angles{0, 200, 40};

  // A negative time picks the call without a time argument, so that the engine's own default is
  // what gets tested. Only Move, Scale and Rotate have such a branch here.
  const bool byDefault = c.time < 0;
  auto start = [&]() -> eng::Tween {
    switch (c.kind) {
      case Kind::Move: return byDefault ? tweens.Move(n, target) : tweens.Move(n, target, c.time);
      case Kind::MoveLocal: return tweens.Move(n, target, c.time).SetLocal();
      case Kind::MoveY: return tweens.MoveY(n, target.y, c.time);
      case Kind::Scale: return byDefault ? tweens.Scale(n, target) : tweens.Scale(n, target, c.time);
      case Kind::Rotate: return byDefault ? tweens.Rotate(n, angles) : tweens.Rotate(n, angles, c.time);
      case Kind::RotateLocal: return tweens.Rotate(n, angles, c.time).SetLocal();
    }
    // Each Kind returns inside the switch; this line only keeps the lambda from ending without a
    // value.
    return tweens.Move(n, target, c.time);
  };
  bool done = false;
  eng::Tween tw = start();
  tw.OnComplete([&] { done = true; });

  // One frame short of the end the tween must still be running. For ZeroTime this runs no frames
  // at all, which shows that such a tween completes on its first frame and not inside the call
  // that starts it.
  Frames(c.frames - 1);
  EXPECT_FALSE(done);
  EXPECT_TRUE(tw.alive());
  Frame();
  EXPECT_TRUE(done);
  EXPECT_FALSE(tw.alive());

  switch (c.kind) {
    case Kind::Move: EXPECT_THAT(n.position(), NearVec(target, 1e-5f)); break;
    // The local target is compared exactly. World positions are read through a turned and scaled
    // parent, so they get a small tolerance for rounding.
    case Kind::MoveLocal: EXPECT_EQ(n.localPosition(), target); break;
    case Kind::MoveY: EXPECT_THAT(n.position(), NearVec(Vec3(startWorld.x, target.y, startWorld.z), 1e-5f)); break;
    case Kind::Scale:
      EXPECT_EQ(n.localScale(), target);
      EXPECT_THAT(n.localPosition(), NearVec(startLocal, 1e-6f));
      break;
    // Rotations are compared by the angle between them, as one pose can be written as several sets
    // of Euler angles.
    case Kind::Rotate: EXPECT_LT(AngleBetween(n.rotation(), eng::QuatFromEuler(angles)), 0.01f); break;
    case Kind::RotateLocal: EXPECT_LT(AngleBetween(n.localRotation(), eng::QuatFromEuler(angles)), 0.01f); break;
  }
  if (c.kind != Kind::Rotate && c.kind != Kind::RotateLocal) {
    EXPECT_LT(AngleBetween(n.rotation(), startRot), 1e-3f);
  }

  // Nothing moves any more.
  Vec3 p = n.position(), s = n.localScale();
  Quat r = n.rotation();
  Frames(10);
  // Exact equality over ten more frames shows that nothing writes to the node after completion,
  // and the count of 0 that the tween was removed and not merely left idle.
  EXPECT_EQ(n.position(), p);
  EXPECT_EQ(n.localScale(), s);
  EXPECT_EQ(n.rotation(), r);
  EXPECT_EQ(tweens.count(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Kinds, EndValues,
    ::testing::Values(EndCase{"MoveDefaultTime", Kind::Move, -1, 60}, EndCase{"MoveQuarter", Kind::Move, 0.25f, 15},
                      EndCase{"MoveLocal", Kind::MoveLocal, 2, 120}, EndCase{"MoveY", Kind::MoveY, 0.5f, 30},
                      EndCase{"ScaleDefaultTime", Kind::Scale, -1, 60}, EndCase{"Scale", Kind::Scale, 1.5f, 90},
                      EndCase{"RotateDefaultTime", Kind::Rotate, -1, 60},
                      EndCase{"RotateLocal", Kind::RotateLocal, 0.5f, 30}, EndCase{"ZeroTime", Kind::Move, 0, 1}),
    [](const auto& test) { return std::string(test.param.label); });

// The parent is shifted before each frame, so the world target has to be converted with the
// parent's pose of that frame. Converted just once at the start, it would carry the parent's last
// shift of 0.1 * 29 = 2.9 and end at x = 3.9 instead of 1.
TEST_F(TweenTest, WorldMoveUnderAMovingParentStillEndsOnTheWorldTarget) {
  eng::Node& parent = Make("Parent");
  eng::Node& n = Make("N", {0, 0, 0}, &parent);
  tweens.Move(n, {1, 1, 1}, 0.5f);
  for (int i = 0; i < 30; ++i) {
    parent.SetPosition({0.1f * i, 0, 0});
    Frame();
  }
  EXPECT_THAT(n.position(), NearVec(Vec3(1, 1, 1), 1e-6f));
}

TEST_F(TweenTest, SiblingsMovedInWorldSpaceFollowTheirParentsTweenToo) {
  // Siblings share their parent's inverse within a frame; a parent moved by its own
  // tween earlier in the same frame must not leave them a stale one.
  eng::Node& parent = Make("Rack", {0, 2, 0});
  parent.SetEulerAngles({0, 30, 0});
  eng::Node& a = Make("A", {0, 0, 0}, &parent);
  eng::Node& b = Make("B", {1, 0, 0}, &parent);
  // Started before the children's tweens, so the parent has already moved 5/60 when they take
  // their first step.
  tweens.Move(parent, {5, 2, 0}, 1).SetEase(Ease::Linear);
  tweens.Move(a, {1, 1, 1}, 1);
  tweens.Move(b, {-1, 1, 1}, 1);
  Frames(30);
  // a's start was taken after the parent's first step: x from 5/60, y and z from 0.
  const float e = eng::Evaluate(Ease::OutExpo, 0.5f);
  // With e = 0.96875, x should be 0.0833 + 0.9167 * 0.96875, about 0.971, while y and z are e
  // itself. A start taken before the parent's first step would give 0.969 for x, outside the
  // tolerance.
  EXPECT_THAT(a.position(), NearVec(Vec3(5 / 60.0f + (1 - 5 / 60.0f) * e, e, e), 1e-4f));
  Frames(30);
  EXPECT_THAT(a.position(), NearVec(Vec3(1, 1, 1), 1e-5f));
  EXPECT_THAT(b.position(), NearVec(Vec3(-1, 1, 1), 1e-5f));
  EXPECT_THAT(parent.position(), NearVec(Vec3(5, 2, 0), 1e-6f));
}

TEST_F(TweenTest, DefaultEasingIsOutExpoAndSetEaseChangesIt) {
  eng::Node& a = Make("A");
  eng::Node& b = Make("B");
  eng::Node& c = Make("C");
  tweens.Move(a, {1, 0, 0});
  tweens.Move(b, {1, 0, 0}).SetEase(Ease::Linear);
  tweens.Move(c, {1, 0, 0}).SetEase("ease-in-quad");
  Frames(30);  // half of the default second
  // At half time the three curves are far apart: 0.96875 for OutExpo, 0.5 for linear and 0.25 for
  // ease-in-quad, so a mix-up can't pass.
  EXPECT_NEAR(a.position().x, eng::Evaluate(Ease::OutExpo, 0.5f), 1e-4f);
  EXPECT_NEAR(b.position().x, 0.5f, 1e-4f);
  EXPECT_NEAR(c.position().x, 0.25f, 1e-4f);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

TEST_F(TweenTest, UnknownEasingLogsAnErrorAndKeepsTheDefault) {
  eng::Node& n = Make("Wobbler");
  bool done = false;
  // The chain goes on after the refused name, so the completion set behind it must still be
  // attached.
  tweens.Move(n, {1, 0, 0}).SetEase("ease-out-wobble").OnComplete([&] { done = true; });
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "ease-out-wobble"));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/Wobbler"));
  Frames(30);
  EXPECT_NEAR(n.position().x, eng::Evaluate(Ease::OutExpo, 0.5f), 1e-4f);
  // These 30 frames come on top of the 30 above, 60 in all: the duration is untouched by the bad
  // name.
  EXPECT_EQ(FramesUntil(done), 30);
  EXPECT_EQ(n.position(), Vec3(1, 0, 0));
}

TEST_F(TweenTest, RotationTurnsTheShortWayRound) {
  eng::Node& n = Make("N");
  n.SetEulerAngles({0, 350, 0});
  tweens.Rotate(n, {0, 10, 0}, 1).SetEase(Ease::Linear);
  Frames(30);
  // Half way through 350 -> 370 is 0, not 180.
  EXPECT_LT(AngleBetween(n.rotation(), eng::QuatFromEuler({0, 0, 0})), 0.05f);
  Frames(30);
  EXPECT_LT(AngleBetween(n.rotation(), eng::QuatFromEuler({0, 10, 0})), 0.01f);
}

// A start past 90 degrees on x reads back as (180 - x, y + 180, z + 180); the turn must
// run from the reading nearer the target, or it twists through y and z.
struct TurnCase {
  const char* label;
  Vec3 start, to, halfWay;  // linear: the pose at half time
  // Chooses the space in which the start is set, the tween runs and the result is read. The
  // parent's quarter turn makes the two spaces differ.
  bool local;
};

class Turns : public TweenTest, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(Turns, RunFromTheStartAnglesNearerTheTarget) {
  const TurnCase& c = GetParam();
  eng::Node& parent = Make("Parent");
  parent.SetEulerAngles({0, 90, 0});
  eng::Node& n = Make("Lid", Vec3(0), &parent);
  if (c.local) {
    n.SetLocalEulerAngles(c.start);
  } else {
    n.SetEulerAngles(c.start);
  }
  auto rot = [&] { return c.local ? n.localRotation() : n.rotation(); };
  eng::Tween t = tweens.Rotate(n, c.to, 1).SetEase(Ease::Linear);
  // Set before any frame has run, so the whole turn is made in local space.
  if (c.local) t.SetLocal();
  float farthest = 0;
  for (int f = 0; f < 30; ++f) {
    Frame();
    // Tracks the widest angle from the start over the first half. A twist through y and z would
    // show here even if the half-way and end poses happened to be right.
    farthest = std::max(farthest, AngleBetween(rot(), eng::QuatFromEuler(c.start)));
  }
  EXPECT_LT(AngleBetween(rot(), eng::QuatFromEuler(c.halfWay)), 0.05f);
  Frames(30);
  EXPECT_LT(AngleBetween(rot(), eng::QuatFromEuler(c.to)), 0.01f);
  // Half a turn never strays farther from the start than the whole turn does.
  EXPECT_LT(farthest, AngleBetween(eng::QuatFromEuler(c.start), eng::QuatFromEuler(c.to)) + 0.05f);
}

// Half way is the mean of the nearer readings. A start of 120 may read back as (60, 180, 180),
// which would pass (30, 90, 90) on its way to 0 and not the wanted (60, 0, 0). For PastMinus90 the
// target 0 counts as 360, so half way is (240 + 360) / 2 = 300. PlainReadingKept starts below 90
// and must not be rewritten.
INSTANTIATE_TEST_SUITE_P(Tween, Turns,
                         ::testing::Values(TurnCase{"LidShutFrom120", {120, 0, 0}, {0, 0, 0}, {60, 0, 0}, true},
                                           TurnCase{"LidShutFrom170", {170, 0, 0}, {4, 0, 0}, {87, 0, 0}, false},
                                           TurnCase{"LidOpenTo150", {10, 0, 0}, {150, 0, 0}, {80, 0, 0}, true},
                                           TurnCase{"PastMinus90", {240, 0, 0}, {0, 0, 0}, {300, 0, 0}, false},
                                           TurnCase{"TurnedLidShut", {110, 30, 0}, {0, 30, 0}, {55, 30, 0}, true},
                                           TurnCase{
                                               "PlainReadingKept", {30, 200, 0}, {0, 180, 0}, {15, 190, 0}, false}),
                         [](const auto& test) { return std::string(test.param.label); });

// ---- delay, loop, ping-pong ---------------------------------------------------------

TEST_F(TweenTest, DelayHoldsTheNodeAndTakesTheStartWhenItEnds) {
  eng::Node& n = Make("N");
  bool done = false;
  tweens.Move(n, {1, 0, 0}, 0.5f).SetDelay(1).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  // A tween still in its delay already counts as running.
  EXPECT_EQ(tweens.count(), 1u);
  Frames(30);
  EXPECT_EQ(n.position(), Vec3(0));
  n.SetPosition({-1, 0, 0});  // moved by code during the delay: the tween starts from here
  Frames(30);                 // 1 s: the delay has just passed
  EXPECT_NEAR(n.position().x, -1, 1e-4f);
  Frames(15);
  // Half way from -1 to 1 is 0. A start taken when the tween was made, at x = 0, would give 0.5
  // here.
  EXPECT_NEAR(n.position().x, 0, 1e-4f);
  EXPECT_FALSE(done);
  EXPECT_EQ(FramesUntil(done), 15);
  EXPECT_EQ(n.position(), Vec3(1, 0, 0));
}

struct LoopCase {
  const char* label;
  LoopType loop;
  // -1 runs without end, and LoopType::None ignores the count. For PingPong one count is a trip
  // out and back, so 1 takes 60 frames and ends at the start.
  int count;
  // Must be in rising frame order, since the test steps ahead by the difference between one sample
  // and the next.
  std::vector<std::pair<int, float>> samples;  // frame (from the start), expected x
  int doneFrame;                               // 0: never within the run
  // Not read when doneFrame is 0.
  float endX;
};

class Loops : public TweenTest, public ::testing::WithParamInterface<LoopCase> {};

TEST_P(Loops, CyclesAsAsked) {
  const LoopCase& c = GetParam();
  eng::Node& n = Make("N");
  int doneAt = 0;
  tweens.Move(n, {1, 0, 0}, 0.5f).SetEase(Ease::Linear).SetLoop(c.loop, c.count).OnComplete([&] {
    // The tween is made before the first frame, so the world's frame count is also the number of
    // frames it has run.
    doneAt = static_cast<int>(world.frameCount());
  });
  int frame = 0;
  for (auto [at, x] : c.samples) {
    Frames(at - frame);
    frame = at;
    EXPECT_NEAR(n.position().x, x, 1e-4f) << "frame " << at;
  }
  // Runs on to frame 600 in each case. A second completion would overwrite doneAt with a later
  // frame and fail the check, and the endless cases must still be alive by then.
  Frames(600 - frame);
  EXPECT_EQ(doneAt, c.doneFrame);
  if (c.doneFrame != 0) {
    EXPECT_EQ(n.position().x, c.endX);
    EXPECT_EQ(tweens.count(), 0u);
  } else {
    EXPECT_EQ(tweens.count(), 1u);
  }
}

// A cycle is 30 frames one way. Frame 85 of LoopThrice is 25 into the third cycle, so x is 25/30;
// frame 55 of PingPongOnce has 5 frames of the way back left, so x is 5/30. The Loop rows take no
// sample on the frame where x jumps back.
INSTANTIATE_TEST_SUITE_P(
    Types, Loops,
    ::testing::Values(
        LoopCase{"None", LoopType::None, 5, {{15, 0.5f}, {29, 29 / 30.0f}}, 30, 1},
        LoopCase{"LoopThrice", LoopType::Loop, 3, {{15, 0.5f}, {45, 0.5f}, {75, 0.5f}, {85, 25 / 30.0f}}, 90, 1},
        LoopCase{"LoopForever", LoopType::Loop, -1, {{15, 0.5f}, {315, 0.5f}, {320, 20 / 30.0f}}, 0, 0},
        LoopCase{"PingPongOnce", LoopType::PingPong, 1, {{15, 0.5f}, {30, 1}, {45, 0.5f}, {55, 5 / 30.0f}}, 60, 0},
        LoopCase{"PingPongTwice", LoopType::PingPong, 2, {{30, 1}, {60, 0}, {75, 0.5f}, {90, 1}}, 120, 0},
        LoopCase{"PingPongForever", LoopType::PingPong, -1, {{30, 1}, {60, 0}, {330, 1}, {345, 0.5f}}, 0, 0}),
    [](const auto& test) { return std::string(test.param.label); });

TEST_F(TweenTest, EndlessPingPongPulseOfAHint) {
  // The bonus levels' hint pulse: scale to 1.2 in 1.5 s, ease-in-bounce, ping-pong forever.
  eng::Node& hint = Make("HintText");
  // SetLoop without a count repeats without end.
  tweens.Scale(hint, Vec3(1.2f), 1.5f).SetEase("ease-in-bounce").SetLoop(LoopType::PingPong);
  float lo = 10, hi = -10;
  // 1800 frames are 30 s, ten trips out and back of 3 s each, so drift that builds up from cycle
  // to cycle would widen lo and hi.
  for (int i = 0; i < 60 * 30; ++i) {
    Frame();
    lo = std::min(lo, hint.localScale().x);
    hi = std::max(hi, hint.localScale().x);
  }
  EXPECT_NEAR(lo, 1.0f, 1e-3f);
  EXPECT_NEAR(hi, 1.2f, 1e-3f);
  EXPECT_EQ(tweens.count(), 1u);
  // The pulse has no end of its own; it goes with its node, and the count is read after one more
  // frame.
  world.Destroy(hint);
  Frame();
  EXPECT_EQ(tweens.count(), 0u);
}

// ---- completion calls -----------------------------------------------------------------

struct CompletionCase {
  const char* label;
  std::string method;
  eng::Arg arg;
  std::string expected;  // journal entry; empty: none
};

class Completions : public TweenTest, public ::testing::WithParamInterface<CompletionCase> {};

TEST_P(Completions, CallTheNamedMethodOnTheTargetWithItsArgument) {
  const CompletionCase& c = GetParam();
  eng::Node& n = Make("Emoji");
  eng::Node& target = Make("Emojies");
  std::vector<std::string> calls;
  target.AddComponent<TweenReceiver>().calls = &calls;
  eng::Arg arg = c.arg;
  // The cases are built before any node exists, so NodeArgument holds an empty Ref as a marker,
  // which is replaced here by the tweened node.
  if (std::holds_alternative<eng::Ref<eng::Node>>(arg)) arg = eng::Ref<eng::Node>(&n);
  tweens.Scale(n, Vec3(0), 1).SetEase(Ease::Linear).OnComplete(&target, c.method, arg);
  Frames(59);
  EXPECT_TRUE(calls.empty());
  Frame();
  // For a method that isn't bound, the error must name both the method and the target's path, and
  // nothing may be called.
  if (c.expected.empty()) {
    EXPECT_TRUE(calls.empty());
    EXPECT_TRUE(cap.Contains(eng::log::Level::Error, c.method));
    EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/Emojies"));
  } else {
    EXPECT_EQ(calls, std::vector<std::string>{c.expected});
    EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
  }
  // A further second would bring out a completion that fires again.
  Frames(60);
  EXPECT_EQ(calls.size(), c.expected.empty() ? 0u : 1u);  // once only
}

INSTANTIATE_TEST_SUITE_P(Args, Completions,
                         ::testing::Values(CompletionCase{"NoArgument", "Done", {}, "Done"},
                                           CompletionCase{"Int", "TakeInt", 7, "TakeInt 7"},
                                           CompletionCase{"Float", "TakeFloat", 0.5f, "TakeFloat 0.500000"},
                                           CompletionCase{"String", "TakeString", std::string("lid"), "TakeString lid"},
                                           CompletionCase{"NodeArgument", "TakeNode", eng::Ref<eng::Node>(),
                                                          "TakeNode Emoji"},
                                           CompletionCase{"UnknownMethod", "Nope", {}, ""}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(TweenTest, ACompletionThatStartsATweenChainsWithoutLosingAFrame) {
  // A piece back to its rack: turn, then on completion move, then on completion enable.
  eng::Node& piece = Make("Piece");
  std::vector<int> at;
  tweens.Rotate(piece, {0, 90, 0}, 1).OnComplete([&] {
    at.push_back(static_cast<int>(world.frameCount()));
    tweens.Move(piece, {0, 1, 0}, 1).SetLocal().OnComplete([&] { at.push_back(static_cast<int>(world.frameCount())); });
  });
  Frames(130);
  // The second tween starts inside the completion on frame 60 and needs its full 60 frames. If the
  // frame after its start were lost, the second entry would be 121.
  EXPECT_EQ(at, (std::vector<int>{60, 120}));
  EXPECT_EQ(piece.localPosition(), Vec3(0, 1, 0));
}

TEST_F(TweenTest, ACompletionWhoseTargetIsGoneIsDropped) {
  eng::Node& n = Make("N");
  eng::Node& target = Make("Target");
  std::vector<std::string> calls;
  target.AddComponent<TweenReceiver>().calls = &calls;
  tweens.Move(n, {1, 0, 0}, 0.5f).OnComplete(&target, "Done");
  Frames(10);
  world.Destroy(target);
  Frames(40);
  EXPECT_TRUE(calls.empty());
  // Only the call is lost with its target: the move itself runs to its end, and no error is
  // logged.
  EXPECT_EQ(n.position(), Vec3(1, 0, 0));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

TEST_F(TweenTest, AThrowingCompletionIsLoggedAndOtherTweensGoOn) {
  eng::Node& a = Make("A");
  eng::Node& b = Make("B");
  bool bDone = false;
  // Both tweens end on frame 30, so the exception is thrown in the same frame in which b's
  // completion still has to run.
  tweens.Move(a, {1, 0, 0}, 0.5f).OnComplete([] { throw eng::SetupError("no rack"); });
  tweens.Move(b, {1, 0, 0}, 0.5f).OnComplete([&] { bDone = true; });
  Frames(30);
  EXPECT_TRUE(bDone);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "no rack"));
}

// ---- punch ---------------------------------------------------------------------------

TEST_F(TweenTest, PunchShakesAndSettlesExactlyBackOnTheStartRotation) {
  eng::Node& n = Make("Highlighter");
  n.SetEulerAngles({15, 200, 5});
  const Quat start = n.rotation();
  bool done = false;
  // The vector's direction is the axis and its length the size in degrees, here 20 about the
  // node's right.
  tweens.PunchRotation(n, n.right() * 20.0f, 2).OnComplete([&] { done = true; });
  float maxAngle = 0;
  int swings = 0;
  float lastSigned = 0;
  while (!done && world.frameCount() < 200) {
    Frame();
    float a = AngleBetween(n.rotation(), start);
    maxAngle = std::max(maxAngle, a);
    // Sign of the turn about the punch axis, to count direction changes.
    Quat d = n.rotation() * glm::inverse(start);
    // Keeps w positive, so that the angle stays within half a turn and the axis flips with the
    // direction of the turn. Otherwise the sign taken below would mean nothing.
    if (d.w < 0) d = -d;
    float s = glm::dot(glm::axis(d) * glm::angle(d), n.right());
    // Poses within half a degree of the start are skipped, as their axis is too uncertain.
    // lastSigned starts at 0, so the first push is not counted as a change of direction.
    if (a > 0.5f && s * lastSigned < 0) ++swings;
    if (a > 0.5f) lastSigned = s;
  }
  EXPECT_EQ(world.frameCount(), 120u);
  EXPECT_GT(maxAngle, 15.0f);  // shakes by about the amount
  EXPECT_LT(maxAngle, 21.0f);
  EXPECT_GE(swings, 2);  // back and forth, not one push
  EXPECT_LT(AngleBetween(n.rotation(), start), 1e-4f);
}

TEST_F(TweenTest, PunchMoveAndDelayedShrinkOnOneNodeRunSideBySide) {
  // The highlighter reaching a point: punch 2 s, move 0.25 s, shrink after 2 s over 0.5 s.
  eng::Node& h = Make("Highlighter", {1, 1, 1});
  const Quat start = h.rotation();
  tweens.PunchRotation(h, h.right() * 20.0f, 2);
  tweens.Move(h, {0, 2, 0}, 0.25f);
  tweens.Scale(h, Vec3(0), 0.5f).SetDelay(2);
  Frames(15);
  EXPECT_EQ(h.position(), Vec3(0, 2, 0));
  EXPECT_GT(AngleBetween(h.rotation(), start), 1.0f);
  EXPECT_EQ(h.localScale(), Vec3(1));
  // This reaches frame 120, or 2 s: the punch has just settled and the delay has just run out, so
  // the scale must still be 1.
  Frames(105);
  EXPECT_LT(AngleBetween(h.rotation(), start), 1e-4f);
  EXPECT_THAT(h.localScale(), NearVec(Vec3(1), 1e-4f));
  Frames(30);
  EXPECT_EQ(h.localScale(), Vec3(0));
  EXPECT_EQ(h.position(), Vec3(0, 2, 0));
  EXPECT_EQ(tweens.count(), 0u);
}

// ---- ownership, cancel, and the end of a node -------------------------------------

TEST_F(TweenTest, ANewerTweenTakesOverWhatItWritesAndDropsTheOlderCompletion) {
  eng::Node& rack = Make("Rack", {5, 2.675f, 3});
  std::vector<std::string> calls;
  tweens.MoveY(rack, 1, 2).OnComplete([&] { calls.push_back("down"); });
  Frames(30);
  tweens.MoveY(rack, 2.675f, 2).OnComplete([&] { calls.push_back("up"); });
  // Ends at frame 150, past frame 120 where the first tween would have finished, so a "down" that
  // was not dropped would be in the journal.
  Frames(120);
  EXPECT_EQ(calls, std::vector<std::string>{"up"});
  EXPECT_THAT(rack.position(), NearVec(Vec3(5, 2.675f, 3), 1e-6f));

  // A MoveX beside a running Move: each keeps its own axes.
  eng::Node& n = Make("N");
  tweens.Move(n, {1, 1, 1}, 1);
  // Takes only x away from the running Move. It ends at half time, and for the other 30 frames
  // Move must go on with y and z without writing x again.
  tweens.MoveX(n, -1, 0.5f);
  Frames(60);
  EXPECT_EQ(n.position(), Vec3(-1, 1, 1));
}

TEST_F(TweenTest, CancelDropsTheTweenWhereItStandsWithoutItsCompletion) {
  eng::Node& n = Make("N");
  eng::Node& m = Make("M");
  bool done = false;
  eng::Tween tw = tweens.Move(n, {1, 0, 0}, 1).SetEase(Ease::Linear).OnComplete([&] { done = true; });
  tweens.Scale(m, Vec3(2), 1);
  tweens.Rotate(m, {0, 90, 0}, 1);
  Frames(30);
  tw.Cancel();
  // Ends both the scale and the rotation of m, as the count of 0 below confirms.
  tweens.CancelAll(m);
  Vec3 p = n.position();
  Frames(60);
  EXPECT_FALSE(done);
  EXPECT_EQ(n.position(), p);
  EXPECT_NEAR(p.x, 0.5f, 1e-4f);
  EXPECT_EQ(tweens.count(), 0u);
  // A stale handle does nothing.
  tw.SetEase(Ease::Linear).SetDelay(1).SetLoop(LoopType::Loop).OnComplete([&] { done = true; }).Cancel();
  EXPECT_FALSE(tw.alive());
}

// A handle outlives its tween system: one built later in the same place (same address,
// same first slot and generation) is not reached through it.
TEST(TweenHandles, AHandleOfAGoneTweenSystemMissesOneBuiltInItsPlace) {
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::Node& n = world.CreateNode("N");
  // The optional builds its value in its own storage, so the second emplace puts the new system at
  // the address of the old one.
  std::optional<eng::Tweens> tweens;
  tweens.emplace(world);
  eng::Tween old = tweens->Move(n, {1, 0, 0}, 1);
  tweens.reset();
  tweens.emplace(world);
  eng::Tween fresh = tweens->Move(n, {2, 0, 0}, 1);
  EXPECT_FALSE(old.alive());
  // Must not reach fresh, although the address, slot and generation in the old handle all fit it.
  old.Cancel();
  EXPECT_TRUE(fresh.alive());
  EXPECT_EQ(tweens->count(), 1u);
}

enum class End { Destroy, DestroyImmediate, DestroyParent, DestroyDuringDelay, DestroyInOwnCompletion };

class NodeEnd : public TweenTest, public ::testing::WithParamInterface<End> {};

TEST_P(NodeEnd, ATweenEndsWithItsNodeQuietly) {
  eng::Node& parent = Make("Parent");
  eng::Node& n = Make("N", {0, 0, 0}, &parent);
  eng::Ref<eng::Node> ref = &n;
  std::vector<std::string> calls;
  eng::Node& other = Make("Other");
  other.AddComponent<TweenReceiver>().calls = &calls;
  bool done = false;
  eng::Tween move = tweens.Move(n, {1, 0, 0}, 3).OnComplete(&other, "Done");
  eng::Tween punch = tweens.PunchRotation(n, {0, 0, 30}, 1).SetLoop(LoopType::Loop);
  eng::Tween delayed = tweens.Scale(n, Vec3(2), 1).SetDelay(5).OnComplete([&] { done = true; });
  if (GetParam() == End::DestroyInOwnCompletion) {
    // Destroys the node from within its own tween's completion, while the system is still
    // stepping. It fires on frame 15, after the ten frames below and during the 400 that follow.
    tweens.Scale(n, Vec3(3), 0.25f).OnComplete([&] {
      if (eng::Node* p = ref.get()) world.DestroyImmediate(*p);
    });
  }
  Frames(GetParam() == End::DestroyDuringDelay ? 90 : 10);
  switch (GetParam()) {
    case End::Destroy: world.Destroy(n); break;
    case End::DestroyImmediate: world.DestroyImmediate(n); break;
    case End::DestroyParent: world.Destroy(parent); break;
    case End::DestroyDuringDelay: world.Destroy(n); break;
    case End::DestroyInOwnCompletion: break;
  }
  // 400 frames outlast both the 3 s move and the delayed scale, due after 5 + 1 s or 360 frames,
  // so a completion that outlived the node would have run by now.
  Frames(400);
  EXPECT_FALSE(ref);
  EXPECT_FALSE(move.alive());
  EXPECT_FALSE(punch.alive());
  EXPECT_FALSE(delayed.alive());
  EXPECT_EQ(tweens.count(), 0u);
  EXPECT_TRUE(calls.empty());
  EXPECT_FALSE(done);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
  // Stale handles of a dead node do nothing.
  move.SetEase("nonsense").SetLocal().Cancel();
  // The slots are reused by new tweens without confusion.
  eng::Node& fresh = Make("Fresh");
  tweens.Move(fresh, {3, 0, 0}, 0.5f);
  Frames(30);
  EXPECT_EQ(fresh.position(), Vec3(3, 0, 0));
}

// There is no name generator here, so googletest numbers these cases from 0 in the order listed.
INSTANTIATE_TEST_SUITE_P(Ways, NodeEnd,
                         ::testing::Values(End::Destroy, End::DestroyImmediate, End::DestroyParent,
                                           End::DestroyDuringDelay, End::DestroyInOwnCompletion));

}  // namespace
}  // namespace tweentest
