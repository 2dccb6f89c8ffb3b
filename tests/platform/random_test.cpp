// The engine's one seedable generator: integer draws in [min, max) (min when max is not
// above min), float draws in [min, max] with both bounds.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "platform/core/random.h"
#include "platform/runtime/engine.h"

namespace {

struct IntCase {
  int min, max;
  std::set<int> values;  // every value a draw may give, and all of them turn up
};

class RandomInt : public ::testing::TestWithParam<IntCase> {};

TEST_P(RandomInt, DrawsEveryValueOfTheHalfOpenRange) {
  const IntCase& c = GetParam();
  eng::Random r(7);
  std::set<int> seen;
  for (int i = 0; i < 4000; ++i) seen.insert(r.Range(c.min, c.max));
  EXPECT_EQ(seen, c.values);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomInt,
                         ::testing::Values(IntCase{0, 3, {0, 1, 2}}, IntCase{-2, 2, {-2, -1, 0, 1}},
                                           IntCase{1, 6, {1, 2, 3, 4, 5}}, IntCase{3, 4, {3}},
                                           IntCase{5, 5, {5}},  // max not above min: min
                                           IntCase{9, 2, {9}}, IntCase{-1, -3, {-1}}));

// The draws of a seed are fixed numbers, not whatever the C++ library's distributions
// make of the engine: the browser's build (another library) must play the same game.
TEST(RandomSeeded, ASeedGivesTheSameDrawsOnEveryBuild) {
  eng::Random ints(1);
  std::vector<int> small;
  for (int i = 0; i < 8; ++i) small.push_back(ints.Range(0, 10));
  EXPECT_EQ(small, (std::vector<int>{1, 1, 4, 0, 3, 9, 4, 0}));
  eng::Random wide(4);
  std::vector<int> big;
  for (int i = 0; i < 4; ++i) big.push_back(wide.Range(-2000000000, 2000000000));
  EXPECT_EQ(big, (std::vector<int>{1142193159, -184681022, 377002518, -1750760535}));
  eng::Random floats(2);
  EXPECT_FLOAT_EQ(floats.Range(0.f, 1.f), 0.903604031f);
  EXPECT_FLOAT_EQ(floats.Range(0.f, 1.f), 0.850236177f);
  eng::Random turns(3);
  const eng::Quat q = turns.RotationUniform();
  EXPECT_NEAR(q.x, 0.62605685f, 1e-6f);
  EXPECT_NEAR(q.y, 0.222006425f, 1e-6f);
  EXPECT_NEAR(q.z, -0.401490331f, 1e-6f);
  EXPECT_NEAR(q.w, -0.630532682f, 1e-6f);
}

TEST(RandomInt, WideRangesStayInside) {
  eng::Random r(3);
  for (int i = 0; i < 10000; ++i) {
    int v = r.Range(100000, 200000);
    ASSERT_GE(v, 100000);
    ASSERT_LT(v, 200000);
  }
}

struct FloatCase {
  float min, max;
};

class RandomFloat : public ::testing::TestWithParam<FloatCase> {};

TEST_P(RandomFloat, StaysWithinTheClosedRange) {
  const FloatCase& c = GetParam();
  eng::Random r(11);
  float lo = c.max, hi = c.min;
  for (int i = 0; i < 20000; ++i) {
    float v = r.Range(c.min, c.max);
    ASSERT_GE(v, c.min);
    ASSERT_LE(v, c.max);
    lo = std::min(lo, v);
    hi = std::max(hi, v);
  }
  // Spread over the whole range.
  const float span = c.max - c.min;
  EXPECT_LT(lo - c.min, span * 0.01f + 1e-6f);
  EXPECT_LT(c.max - hi, span * 0.01f + 1e-6f);
}

INSTANTIATE_TEST_SUITE_P(Ranges, RandomFloat,
                         ::testing::Values(FloatCase{0, 1}, FloatCase{-2, 3}, FloatCase{100, 100.5f},
                                           FloatCase{-0.2f, -0.1f}));

TEST(RandomFloat, EqualOrReversedBoundsGiveMin) {
  eng::Random r(1);
  EXPECT_EQ(r.Range(1.5f, 1.5f), 1.5f);
  EXPECT_EQ(r.Range(2.0f, 1.0f), 2.0f);
}

TEST(RandomSeed, TheSameSeedReplaysTheSameDraws) {
  auto draws = [](eng::Random& r) {
    std::vector<float> out;
    for (int i = 0; i < 50; ++i) out.push_back(i % 2 ? r.Range(0.0f, 1.0f) : static_cast<float>(r.Range(0, 1000)));
    return out;
  };
  eng::Random a(42), b(42), c(43);
  auto da = draws(a);
  EXPECT_EQ(da, draws(b));
  EXPECT_NE(da, draws(c));
  a.Seed(42);
  EXPECT_EQ(da, draws(a));
}

TEST(RandomSeed, TheEngineSeedsTheWorldsGenerator) {
  std::vector<int> first, second;
  for (auto* out : {&first, &second}) {
    eng::Engine::Options o;
    o.seed = 99;
    eng::Engine e(std::move(o));
    for (int i = 0; i < 20; ++i) out->push_back(e.world().random().Range(0, 1 << 30));
  }
  EXPECT_EQ(first, second);
}

TEST(RandomRotation, IsAUnitQuaternion) {
  eng::Random r(5);
  for (int i = 0; i < 1000; ++i) EXPECT_NEAR(glm::length(r.RotationUniform()), 1.0f, 1e-5f);
}

}  // namespace
