// The slot pool behind objects, delayed calls, sequences, physics bodies and tweens:
// 0 is null, a free bumps the generation, stale ids miss, growth keeps ids, free slots
// are taken last freed first, and a freed value goes at once.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/core/slot_pool.h"

namespace slotpooltest {
namespace {

struct ThingTag;
using ThingId = eng::SlotId<ThingTag>;
using Pool = eng::SlotPool<std::string, ThingId>;

// Ids of two pools are different types: passing one for the other does not compile.
static_assert(!std::is_convertible_v<ThingId, eng::SlotId<struct OtherTag>>);

TEST(SlotPool, ZeroIsNull) {
  Pool pool;
  ThingId none{};
  EXPECT_FALSE(none);
  EXPECT_EQ(pool.Get(none), nullptr);
  EXPECT_EQ(pool.Get(ThingId{0, 1}), nullptr);  // slot 0 is never live, whatever the generation
  ThingId a = pool.Create("a");
  EXPECT_TRUE(a);
  EXPECT_EQ(a.index, 1u);
  EXPECT_EQ(pool.Get(ThingId{0, 1}), nullptr);
  EXPECT_FALSE(pool.Destroy(none));
  EXPECT_EQ(pool.size(), 1u);
}

TEST(SlotPool, ReuseBumpsTheGenerationAndTheStaleIdMisses) {
  Pool pool;
  ThingId a = pool.Create("a");
  ASSERT_TRUE(pool.Destroy(a));
  ThingId b = pool.Create("b");
  EXPECT_EQ(b.index, a.index);
  EXPECT_EQ(b.generation, a.generation + 1);
  EXPECT_FALSE(a == b);
  EXPECT_EQ(pool.Get(a), nullptr);
  EXPECT_FALSE(pool.Contains(a));
  ASSERT_NE(pool.Get(b), nullptr);
  EXPECT_EQ(*pool.Get(b), "b");
  // Freeing through the stale id does nothing to the slot's new occupant.
  EXPECT_FALSE(pool.Destroy(a));
  EXPECT_TRUE(pool.Contains(b));
  EXPECT_EQ(pool.size(), 1u);
}

// After 2^32 - 1 reuses of one slot its generation wraps round past 0 (never issued), so
// an id of a long-gone occupant can match again only after that many reuses.
TEST(SlotPool, TheGenerationWrapsPastZero) {
  static_assert(Pool::NextGeneration(1) == 2);
  static_assert(Pool::NextGeneration(UINT32_MAX - 1) == UINT32_MAX);
  static_assert(Pool::NextGeneration(UINT32_MAX) == 1);
  Pool pool;
  ThingId a = pool.Create("a");
  pool.Destroy(a);
  EXPECT_EQ(pool.Create("b").generation, Pool::NextGeneration(a.generation));
}

TEST(SlotPool, AFreedSlotMissesBeforeItIsReused) {
  Pool pool;
  ThingId a = pool.Create("a");
  pool.Destroy(a);
  EXPECT_EQ(pool.Get(a), nullptr);
  EXPECT_EQ(pool.At(a.index), nullptr);
  EXPECT_FALSE(pool.IdAt(a.index));
  // Past the end misses too.
  EXPECT_EQ(pool.Get(ThingId{a.index + 1, 1}), nullptr);
  EXPECT_EQ(pool.Get(ThingId{1000, 1}), nullptr);
  EXPECT_TRUE(pool.empty());
}

TEST(SlotPool, GrowthKeepsEveryIdValid) {
  Pool pool;
  std::vector<ThingId> ids;
  for (int i = 0; i < 5000; ++i) ids.push_back(pool.Create("v" + std::to_string(i)));
  for (int i = 0; i < 5000; i += 2) pool.Destroy(ids[i]);
  for (int i = 0; i < 5000; ++i) pool.Create("w" + std::to_string(i));  // refills, then grows
  for (int i = 1; i < 5000; i += 2) {
    ASSERT_NE(pool.Get(ids[i]), nullptr) << i;
    EXPECT_EQ(*pool.Get(ids[i]), "v" + std::to_string(i));
  }
  for (int i = 0; i < 5000; i += 2) EXPECT_EQ(pool.Get(ids[i]), nullptr) << i;
  EXPECT_EQ(pool.size(), 7500u);
}

TEST(SlotPool, FreeSlotsAreTakenLastFreedFirst) {
  Pool pool;
  std::vector<ThingId> ids;
  for (int i = 0; i < 6; ++i) ids.push_back(pool.Create());
  for (int i : {1, 4, 2}) pool.Destroy(ids[i]);
  std::vector<uint32_t> taken;
  for (int i = 0; i < 4; ++i) taken.push_back(pool.Create().index);
  EXPECT_EQ(taken, (std::vector<uint32_t>{ids[2].index, ids[4].index, ids[1].index, 7}));
}

TEST(SlotPool, WalkingVisitsTheLiveSlotsOnly) {
  Pool pool;
  ThingId a = pool.Create("a");
  ThingId b = pool.Create("b");
  ThingId c = pool.Create("c");
  pool.Destroy(b);
  std::vector<std::string> seen;
  for (uint32_t i = 1; i < pool.end(); ++i)
    if (const std::string* v = pool.At(i)) {
      seen.push_back(*v);
      EXPECT_TRUE(pool.IdAt(i) == (*v == "a" ? a : c));
    }
  EXPECT_EQ(seen, (std::vector<std::string>{"a", "c"}));
  EXPECT_EQ(pool.size(), 2u);
}

TEST(SlotPool, AFreedValueIsReleasedAtOnce) {
  eng::SlotPool<std::shared_ptr<int>, ThingId> pool;
  auto value = std::make_shared<int>(7);
  std::weak_ptr<int> watch = value;
  ThingId id = pool.Create(std::move(value));
  ASSERT_FALSE(watch.expired());
  pool.Destroy(id);
  EXPECT_TRUE(watch.expired());  // not held until the slot is reused
}

}  // namespace
}  // namespace slotpooltest
