// The dynamic resolution, fed scripted frame times: it steps the scene's scale down
// while frames are over the budget, to one half and no lower, back up when the next step
// would still fit, settles without hunting, and ignores one slow frame.
#include <gtest/gtest.h>

#include <functional>
#include <vector>

#include "platform/runtime/render_scale.h"

namespace {

using eng::RenderScaleController;
constexpr double kBudget = 1.0 / 60;

// Feeds frames whose time is cost(scale) and returns the scale after each.
std::vector<float> Feed(RenderScaleController& c, int frames, const std::function<double(float)>& cost) {
  std::vector<float> scales;
  for (int i = 0; i < frames; ++i) scales.push_back(c.Measure(cost(c.scale())));
  return scales;
}

int Changes(const std::vector<float>& scales, float from) {
  int n = 0;
  for (float s : scales) {
    if (s != from) ++n;
    from = s;
  }
  return n;
}

TEST(RenderScale, StepsDownWhileOverTheBudgetToAHalfAndNoLower) {
  RenderScaleController c;
  const auto scales = Feed(c, 400, [](float) { return 0.040; });
  EXPECT_FLOAT_EQ(scales[18], 1.0f) << "judged over a whole window";
  EXPECT_FLOAT_EQ(scales[19], 0.875f);
  EXPECT_FLOAT_EQ(scales[39], 0.75f);
  EXPECT_FLOAT_EQ(scales.back(), 0.5f);
  EXPECT_EQ(Changes(scales, 1.0f), 4);
}

TEST(RenderScale, StepsBackUpWhenTheGrownFrameStillFits) {
  RenderScaleController c;
  (void)Feed(c, 200, [](float) { return 0.050; });
  ASSERT_FLOAT_EQ(c.scale(), 0.5f);
  const auto scales = Feed(c, 200, [](float) { return 0.004; });
  EXPECT_FLOAT_EQ(scales.back(), 1.0f);
  EXPECT_EQ(Changes(scales, 0.5f), 4);
}

// Frames cost a fixed part plus the scene's pixels. The scale settles where the frame
// fits and stays: the step up would overrun, so it is not taken.
struct SettleCase {
  double fixedMs, sceneMs;  // the scene's cost at scale 1
  float settles;
};

class RenderScaleSettles : public ::testing::TestWithParam<SettleCase> {};

TEST_P(RenderScaleSettles, WithoutHunting) {
  const SettleCase& k = GetParam();
  RenderScaleController c;
  auto cost = [&](float s) { return (k.fixedMs + k.sceneMs * s * s) / 1000; };
  const auto scales = Feed(c, 2000, cost);
  EXPECT_FLOAT_EQ(scales.back(), k.settles);
  const std::vector<float> late(scales.begin() + 400, scales.end());
  EXPECT_EQ(Changes(late, late.front()), 0) << "hunts between scales";
  EXPECT_LE(cost(scales.back()), kBudget * 1.1);
}

INSTANTIATE_TEST_SUITE_P(Costs, RenderScaleSettles,
                         ::testing::Values(SettleCase{4, 20, 0.75f}, SettleCase{2, 10, 1.0f}, SettleCase{3, 40, 0.5f},
                                           SettleCase{1, 28, 0.75f}));

// Climbing back after a heavy stretch, it stops a step early where the next step would
// leave the frame little room (a frame of 90% of the budget), rather than live at the edge.
TEST(RenderScale, ClimbsBackOnlyWithRoomToSpare) {
  RenderScaleController c;
  (void)Feed(c, 100, [](float) { return 0.050; });
  ASSERT_FLOAT_EQ(c.scale(), 0.5f);
  const auto scales = Feed(c, 400, [](float s) { return (2 + 17 * s * s) / 1000; });
  EXPECT_FLOAT_EQ(scales.back(), 0.75f);
  EXPECT_EQ(Changes(scales, 0.5f), 2);
}

TEST(RenderScale, OneSlowFrameInAWindowDoesNotStepDown) {
  RenderScaleController c;
  int frame = 0;
  const auto scales = Feed(c, 200, [&](float) { return ++frame % 20 == 7 ? 0.5 : 0.010; });
  EXPECT_EQ(Changes(scales, 1.0f), 0);
}

TEST(RenderScale, AFixedScaleIgnoresTheFrameTimeAndIsKeptInRange) {
  RenderScaleController c;
  c.Fix(0.7f);
  EXPECT_FLOAT_EQ(Feed(c, 100, [](float) { return 0.5; }).back(), 0.7f);
  c.Fix(0.2f);
  EXPECT_FLOAT_EQ(c.scale(), 0.5f);
  c.Fix(3);
  EXPECT_FLOAT_EQ(Feed(c, 100, [](float) { return 0.001; }).back(), 1.0f);
}

}  // namespace
