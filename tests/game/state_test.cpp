// GlobalValues: first-launch defaults, every write on disk before it returns (even
// with a SIGKILL right after), and no cached copy between the game and the store.
#include <gtest/gtest.h>

#include <string>

#include "game/state/global_values.h"
#include "platform/runtime/engine.h"
#include "platform/storage/preferences.h"
#include "tests/platform/storage_test_support.h"

namespace {

using eng::Preferences;

struct Property {
  const char* key;
  int (*get)();
  void (*set)(int);
  int firstLaunch;
};

const Property kProperties[] = {
    {"removeAds", &GlobalValues::removeAds, &GlobalValues::removeAds, 0},
    {"IsMusicOn", &GlobalValues::IsMusicOn, &GlobalValues::IsMusicOn, 1},
    {"GameLevel", &GlobalValues::GameLevel, &GlobalValues::GameLevel, 0},
    {"LevelNum", &GlobalValues::LevelNum, &GlobalValues::LevelNum, 1},
};

class GameState : public ::testing::Test {
 protected:
  void SetUp() override { previous_ = Preferences::SetCurrent(Preferences::Open(file)); }
  void TearDown() override { Preferences::SetCurrent(std::move(previous_)); }

  storage_test::TempDir dir;
  std::filesystem::path file = dir / std::string(Preferences::kFileName);

 private:
  std::unique_ptr<Preferences> previous_;
};

TEST_F(GameState, FirstLaunchReadsTheDefaults) {
  ASSERT_TRUE(Preferences::Current().isPersistent());
  for (const Property& p : kProperties) {
    EXPECT_EQ(p.get(), p.firstLaunch) << p.key;
    EXPECT_FALSE(Preferences::Current().HasKey(p.key)) << p.key << ": reading must not store";
  }
}

TEST_F(GameState, EachWriteIsReadBackAndIsInTheFileAtOnce) {
  int value = 10;
  for (const Property& p : kProperties) {
    SCOPED_TRACE(p.key);
    p.set(++value);
    EXPECT_EQ(p.get(), value);
    // A second store on the same file: the value is under the exact key, on disk.
    EXPECT_EQ(Preferences::Open(file)->GetInt(p.key, -1), value);
  }
  // Writes to one property leave the others alone.
  value = 10;
  for (const Property& p : kProperties) EXPECT_EQ(p.get(), ++value) << p.key;
}

TEST_F(GameState, ReadsSeeAnotherWriterAtOnce) {
  auto other = Preferences::Open(file);
  for (const Property& p : kProperties) {
    SCOPED_TRACE(p.key);
    EXPECT_EQ(p.get(), p.firstLaunch);
    other->SetInt(p.key, 42);
    EXPECT_EQ(p.get(), 42);
    other->DeleteKey(p.key);
    EXPECT_EQ(p.get(), p.firstLaunch);
  }
}

TEST_F(GameState, AWriteSurvivesAKillRightAfterIt) {
  GlobalValues::LevelNum(3);
  ASSERT_TRUE(storage_test::RunThenKill([&] {
    Preferences::SetCurrent(Preferences::Open(file));
    GlobalValues::GameLevel(7);
    GlobalValues::removeAds(1);
  }));
  auto afterRestart = Preferences::Open(file);
  EXPECT_EQ(afterRestart->GetInt("GameLevel", 0), 7);
  EXPECT_EQ(afterRestart->GetInt("removeAds", 0), 1);
  EXPECT_EQ(afterRestart->GetInt("LevelNum", 1), 3);
}

TEST(GameStateWithoutStore, WorksOnAStoreInMemory) {
  auto previous = Preferences::SetCurrent(nullptr);
  for (const Property& p : kProperties) EXPECT_EQ(p.get(), p.firstLaunch) << p.key;
  GlobalValues::GameLevel(2);
  EXPECT_EQ(GlobalValues::GameLevel(), 2);
  Preferences::SetCurrent(std::move(previous));
}

TEST(GameStateAdUnits, ComeFromTheBuildAndArePaired) {
  EXPECT_EQ(GlobalValues::bannerID1, SALON_AD_BANNER_UNIT);
  EXPECT_EQ(GlobalValues::interstitialID, SALON_AD_INTERSTITIAL_UNIT);
  EXPECT_EQ(GlobalValues::bannerID2, GlobalValues::bannerID1);
  EXPECT_EQ(GlobalValues::videoID, GlobalValues::interstitialID);
  EXPECT_NE(GlobalValues::bannerID1, GlobalValues::interstitialID);
}

TEST(GameStateFlags, SurviveSceneLoadsAndResetOnlyForANewProcess) {
  GlobalValues::ResetStaticState();
  EXPECT_FALSE(GlobalValues::startGame);
  EXPECT_FALSE(GlobalValues::isMusicTemplateInitialized);
  EXPECT_FALSE(GlobalValues::adsActive);
  eng::Engine engine;
  eng::World& world = engine.world();
  int builds = 0;
  for (const char* name : {"Piercing", "Level_1"}) world.RegisterScene(name, [&](eng::World&) { ++builds; });
  world.LoadScene("Piercing");
  world.ApplyPendingLoad();
  GlobalValues::startGame = GlobalValues::isMusicTemplateInitialized = GlobalValues::adsActive = true;
  for (const char* name : {"Level_1", "Piercing", "Level_1", "Piercing"}) {
    world.LoadScene(name);
    engine.Frame(1.0f / 60);
    EXPECT_EQ(world.activeSceneName(), name);
    EXPECT_TRUE(GlobalValues::startGame);
    EXPECT_TRUE(GlobalValues::isMusicTemplateInitialized);
    EXPECT_TRUE(GlobalValues::adsActive);
  }
  EXPECT_EQ(builds, 5);
  GlobalValues::ResetStaticState();
  EXPECT_FALSE(GlobalValues::startGame || GlobalValues::isMusicTemplateInitialized || GlobalValues::adsActive);
}

}  // namespace
