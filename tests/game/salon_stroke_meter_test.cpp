// The stroke meter: while the finger is down on a task that counts toward a goal, its
// bar shows that count's share of the goal, the fill growing from a fixed left edge; it
// hides when the stroke ends, when the task stops counting, or when the task is gone.
#include <gtest/gtest.h>

#include <optional>

#include "game/salon/stroke_meter.h"
#include "platform/ui/ui.h"
#include "tests/game/tools_test_support.h"

namespace {

using namespace toolstest;

// A task whose count the test sets.
class CountingTask : public eng::Behaviour {
  ENG_BEHAVIOUR(CountingTask)
 public:
  // Empty means that the task counts toward no goal and the bar stays hidden. Zero is different:
  // it shows the bar with its smallest fill.
  std::optional<float> progress;
  [[nodiscard]] std::optional<float> strokeProgress() const { return progress; }
};

class StrokeMeterTest : public Salon {
 protected:
  // The bar's centre, so its edges lie 280 px to either side.
  static constexpr eng::Vec2 kBarAt{540, 1560};
  static constexpr eng::Vec2 kBarSize{560, 44};
  static constexpr float kFillHeight = 30;
  // The gap above and below the fill, (44 - 30) / 2 = 7 px, used at the left and right ends too.
  static constexpr float kInset = (kBarSize.y - kFillHeight) / 2;
  // The fill's width at the goal: 560 - 2 * 7 = 546 px.
  static constexpr float kFull = kBarSize.x - 2 * kInset;

  StrokeMeterTest() {
    eng::Node& canvas = world.CreateNode("MeterCanvas");
    canvas.AddComponent<eng::Canvas>();
    // The meter sits on the bar's parent, so hiding the bar does not deactivate the node that has
    // to show it again.
    meterNode = &world.CreateNode("StrokeMeter", &canvas);
    meter = &meterNode->AddComponent<StrokeMeter>();
    bar = &world.CreateNode("Bar", meterNode);
    bar->SetPosition({kBarAt, 0});
    bar->AddComponent<eng::RectTransform>().size = kBarSize;
    fill = &world.CreateNode("Fill", bar);
    fillRect = &fill->AddComponent<eng::RectTransform>();
    meter->bar = bar;
    meter->fill = fill;
    meter->fillHeight = kFillHeight;
    // Starts hidden, so a test that finds the bar active knows the meter activated it.
    bar->SetActive(false);
    task = &world.CreateNode("Task").AddComponent<CountingTask>();
    // The task is followed from the start but has no progress yet, so nothing shows until a test
    // sets a value.
    meter->Follow(eng::Ref<CountingTask>(task));
  }

  [[nodiscard]] float FillLeft() const { return fillRect->min().x; }
  [[nodiscard]] float FillWidth() const { return fillRect->max().x - fillRect->min().x; }
  // The node and the reported value must agree: an inactive bar with a share still set does not
  // count as hidden.
  [[nodiscard]] bool Hidden() const { return !bar->activeSelf() && !meter->shown(); }

  eng::Node* meterNode = nullptr;
  StrokeMeter* meter = nullptr;
  eng::Node* bar = nullptr;
  eng::Node* fill = nullptr;
  eng::RectTransform* fillRect = nullptr;
  CountingTask* task = nullptr;
};

struct ShownCase {
  const char* name;
  float reported;
  float shown;
};
class StrokeMeterShowsTest : public StrokeMeterTest, public ::testing::WithParamInterface<ShownCase> {};

TEST_P(StrokeMeterShowsTest, TheFillIsTheReportedShareOfTheBarFromItsLeftEdge) {
  const ShownCase c = GetParam();
  // Set before the press, so that the frame of the press already has a count to show.
  task->progress = c.reported;
  PressAt({300, 300});
  ASSERT_TRUE(bar->activeSelf());
  ASSERT_TRUE(meter->shown());
  EXPECT_FLOAT_EQ(*meter->shown(), c.shown);
  // 540 - 546 / 2 = 267 px for each share, which is what makes the fill grow to the right only.
  EXPECT_NEAR(FillLeft(), kBarAt.x - kFull / 2, 1e-3f) << "the left edge never moves";
  // An empty fill is still as wide as it is high, and the share covers the rest: 30 px at 0, 30 +
  // 516 * 0.25 = 159 px at a quarter, 546 px at the goal.
  EXPECT_NEAR(FillWidth(), kFillHeight + (kFull - kFillHeight) * c.shown, 1e-3f);
  EXPECT_NEAR(fillRect->max().x, kBarAt.x - kFull / 2 + FillWidth(), 1e-3f);
  EXPECT_NEAR((fillRect->min().y + fillRect->max().y) / 2, kBarAt.y, 1e-3f) << "centred in the bar";
  EXPECT_NEAR(fillRect->max().y - fillRect->min().y, kFillHeight, 1e-3f);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}
// The last two cases lie outside 0 to 1 and must be clamped, or the fill would run past the bar or
// shrink below its height.
INSTANTIATE_TEST_SUITE_P(Shares, StrokeMeterShowsTest,
                         ::testing::Values(ShownCase{"Empty", 0, 0}, ShownCase{"Quarter", 0.25f, 0.25f},
                                           ShownCase{"Full", 1, 1}, ShownCase{"PastTheGoal", 1.7f, 1},
                                           ShownCase{"BelowNothing", -0.2f, 0}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StrokeMeterTest, TheFillFollowsTheCountFrameByFrame) {
  // Pressed while the task has no progress: the count may begin in the middle of a stroke, and the
  // bar must then appear without a new press.
  PressAt({300, 300});
  float lastWidth = 0;
  for (float p : {0.1f, 0.35f, 0.6f, 0.9f}) {
    task->progress = p;
    HoldAt({300, 300});
    ASSERT_TRUE(meter->shown());
    EXPECT_FLOAT_EQ(*meter->shown(), p);
    // The widths grow from 81.6 px at 0.1 to 494.4 px at 0.9. The starting value of 0 lets the
    // first one pass.
    EXPECT_GT(FillWidth(), lastWidth) << p;
    lastWidth = FillWidth();
  }
}

// Each way a stroke ends hides the bar.
enum class End { FingerLifted, TaskStopsCounting, TaskDestroyed };
struct EndCase {
  const char* name;
  End end;
};
class StrokeMeterHidesTest : public StrokeMeterTest, public ::testing::WithParamInterface<EndCase> {
 protected:
  void EndStroke(End end) {
    switch (end) {
      // Progress stays at 0.4 here, so only the lifted finger can hide the bar. In the other two
      // cases the finger stays down.
      case End::FingerLifted: ReleaseAt({300, 300}); break;
      case End::TaskStopsCounting:
        task->progress.reset();
        HoldAt({300, 300});
        break;
      case End::TaskDestroyed:
        world.Destroy(task->node());
        // The pointer would dangle once the node is gone, so later code in the test cannot use it
        // by mistake.
        task = nullptr;
        // Two held frames leave room for the node to go in one and for the meter to find it gone
        // in the next.
        HoldAt({300, 300});
        HoldAt({300, 300});
        break;
    }
  }
};

TEST_P(StrokeMeterHidesTest, TheBarHidesWhenTheStrokeEnds) {
  task->progress = 0.4f;
  PressAt({300, 300});
  ASSERT_TRUE(bar->activeSelf());
  EndStroke(GetParam().end);
  EXPECT_TRUE(Hidden());
  // The bar must not come back on later frames, even with the finger still down.
  Frames(3);
  EXPECT_TRUE(Hidden()) << "stays hidden";
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}
INSTANTIATE_TEST_SUITE_P(Ends, StrokeMeterHidesTest,
                         ::testing::Values(EndCase{"FingerLifted", End::FingerLifted},
                                           EndCase{"TaskStopsCounting", End::TaskStopsCounting},
                                           EndCase{"TaskDestroyed", End::TaskDestroyed}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(StrokeMeterTest, ThePointerMovingWithoutAPressShowsNothing) {
  task->progress = 0.5f;
  input.Move({300, 300});
  Frame();
  EXPECT_TRUE(Hidden());
  // Same count and same spot, now pressed: this proves that the missing press was what kept the
  // bar hidden above.
  PressAt({300, 300});
  EXPECT_FALSE(Hidden());
}

TEST_F(StrokeMeterTest, AMissingBarIsReportedNamingTheNodeAndTheGameGoesOn) {
  meter->bar.reset();
  task->progress = 0.5f;
  PressAt({300, 300});
  // A second frame runs the meter again after the error, to show that it carries on.
  HoldAt({300, 300});
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "StrokeMeter on /MeterCanvas/StrokeMeter")) << ErrorLines();
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "bar")) << ErrorLines();
  // With no bar to draw on, the meter reports no share either, although the finger is down and the
  // task counts 0.5.
  EXPECT_FALSE(meter->shown());
}

// The real swipes: the needle's travel toward 0.165 and the loop's turn toward 165
// degrees, read from the frames that count them.
struct SwipeCase {
  const char* name;
  Tools tool;
  eng::Vec2 step;  // pixels a frame
  float goal;      // counter units
};
class StrokeMeterSwipeTest : public StrokeMeterTest, public ::testing::WithParamInterface<SwipeCase> {};

TEST_P(StrokeMeterSwipeTest, TheBarFollowsTheSwipeAndHidesWhenItEnds) {
  const SwipeCase c = GetParam();
  eng::Node& point = world.CreateNode("Point");
  point.SetPosition(kFace);
  Frame();
  // The tool's rest place is put on the face, where the detected point is, before the tool is
  // selected.
  places[static_cast<size_t>(RestEntry(c.tool))]->SetPosition(kFace);
  tools->lastDetectedPoint = &point;
  tools->toolsSelection(c.tool, true);
  // The swipe counts only once the tool is in place, so the test waits for that before pressing.
  ASSERT_TRUE(engine.RunUntil([] { return Manager::isPointPlaced; }, 200, kDt));
  NiddleControls& controls = Tool(c.tool).RequireComponent<NiddleControls>();
  // Both tools are followed in both cases. Following adds to the list: if the second call replaced
  // the first, the needle's swipe would show nothing.
  meter->Follow(eng::Ref<NiddleControls>(&Tool(Tools::Niddle).RequireComponent<NiddleControls>()));
  meter->Follow(eng::Ref<NiddleControls>(&Tool(Tools::Loop).RequireComponent<NiddleControls>()));
  // Keeps the fixture's own task silent, so what the meter shows can only come from the tools.
  task->progress.reset();

  eng::Vec2 at{100, 100};
  PressAt(at);
  ASSERT_TRUE(meter->shown());
  EXPECT_FLOAT_EQ(*meter->shown(), 0);
  for (int i = 0; i < 4; ++i) {
    // Moves the finger and remembers where it is, so the next hold, the release and the new press
    // all continue from there.
    HoldAt(at += c.step);
    ASSERT_TRUE(meter->shown()) << i;
    EXPECT_NEAR(*meter->shown(), controls.counter / c.goal, 1e-5f) << i;
  }
  const float paused = *meter->shown();
  // Four steps must make real progress without reaching the goal, or the resumed swipe below would
  // prove nothing.
  EXPECT_GT(paused, 0.3f);
  ReleaseAt(at);
  EXPECT_TRUE(Hidden()) << "lifting the finger ends the swipe";
  // Pressed where the finger was lifted, so the new stroke adds no travel of its own and the share
  // must equal the paused one.
  PressAt(at);
  ASSERT_TRUE(meter->shown());
  EXPECT_FLOAT_EQ(*meter->shown(), paused) << "a new swipe goes on from the count";
  while (!rack->activeSelf() && controls.counter < 2 * c.goal) HoldAt(at += c.step);
  // The loop above also gives up at twice the goal, 0.33 for the needle and 330 for the loop, so a
  // count that passes the goal without a piercing fails here.
  ASSERT_TRUE(rack->activeSelf()) << "pierced";
  EXPECT_TRUE(Hidden()) << "the piercing ends the swipe";
  // The finger is still down and moving, yet the finished task must not bring the bar back.
  HoldAt(at += c.step);
  EXPECT_TRUE(Hidden());
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}
// The needle is swiped along y and the loop along x. Their goals differ a thousandfold, but the
// bar shows each as a share from 0 to 1.
INSTANTIATE_TEST_SUITE_P(Tools, StrokeMeterSwipeTest,
                         ::testing::Values(SwipeCase{"Needle", Tools::Niddle, {0, 400}, 0.165f},
                                           SwipeCase{"Loop", Tools::Loop, {1000, 0}, 165}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
