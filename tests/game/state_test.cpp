// GlobalValues: first-launch defaults, every write on disk before it returns, and no
// cached copy between the game and the store. That a write on disk survives a kill right
// after it is the store's promise (StoragePreferences).
#include <gtest/gtest.h>

#include <string>

#include "content/content.h"
#include "content/shell.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/storage/preferences.h"
#include "tests/platform/storage_test_support.h"

namespace {

using eng::Preferences;

struct Property {
  const char* key;
  int (*get)(const eng::Context&);
  void (*set)(const eng::Context&, int);
  int firstLaunch;
};

const Property kProperties[] = {
    {"removeAds", &GlobalValues::removeAds, &GlobalValues::removeAds, 0},
    {"IsMusicOn", &GlobalValues::IsMusicOn, &GlobalValues::IsMusicOn, 1},
    {"GameLevel", &GlobalValues::GameLevel, &GlobalValues::GameLevel, 0},
    {"LevelNum", &GlobalValues::LevelNum, &GlobalValues::LevelNum, 1},
};

// An engine on a store over a file of its own.
std::unique_ptr<eng::Engine> EngineOn(const std::filesystem::path& file) {
  eng::Engine::Options options;
  options.preferences = Preferences::Open(file);
  return std::make_unique<eng::Engine>(std::move(options));
}

class GameState : public ::testing::Test {
 protected:
  storage_test::TempDir dir;
  std::filesystem::path file = dir / std::string(Preferences::kFileName);
  std::unique_ptr<eng::Engine> process = EngineOn(file);
  eng::Engine& engine = *process;
};

TEST_F(GameState, FirstLaunchReadsTheDefaults) {
  ASSERT_TRUE(engine.preferences().isPersistent());
  for (const Property& p : kProperties) {
    EXPECT_EQ(p.get(engine), p.firstLaunch) << p.key;
    EXPECT_FALSE(engine.preferences().HasKey(p.key)) << p.key << ": reading must not store";
  }
}

TEST_F(GameState, EachWriteIsReadBackAndIsInTheFileAtOnce) {
  int value = 10;
  for (const Property& p : kProperties) {
    SCOPED_TRACE(p.key);
    p.set(engine, ++value);
    EXPECT_EQ(p.get(engine), value);
    // A second store on the same file: the value is under the exact key, on disk.
    EXPECT_EQ(Preferences::Open(file)->GetInt(p.key, -1), value);
  }
  // Writes to one property leave the others alone.
  value = 10;
  for (const Property& p : kProperties) EXPECT_EQ(p.get(engine), ++value) << p.key;
}

TEST_F(GameState, ReadsSeeAnotherWriterAtOnce) {
  auto other = Preferences::Open(file);
  for (const Property& p : kProperties) {
    SCOPED_TRACE(p.key);
    EXPECT_EQ(p.get(engine), p.firstLaunch);
    other->SetInt(p.key, 42);
    EXPECT_EQ(p.get(engine), 42);
    other->DeleteKey(p.key);
    EXPECT_EQ(p.get(engine), p.firstLaunch);
  }
}

TEST(GameStateWithoutStore, WorksOnAStoreInMemory) {
  eng::Engine engine;
  for (const Property& p : kProperties) EXPECT_EQ(p.get(engine), p.firstLaunch) << p.key;
  GlobalValues::GameLevel(engine, 2);
  EXPECT_EQ(GlobalValues::GameLevel(engine), 2);
}

TEST(GameStateAdUnits, ComeFromTheBuildAndArePaired) {
  EXPECT_EQ(GlobalValues::bannerID1, SALON_AD_BANNER_UNIT);
  EXPECT_EQ(GlobalValues::interstitialID, SALON_AD_INTERSTITIAL_UNIT);
  EXPECT_EQ(GlobalValues::bannerID2, GlobalValues::bannerID1);
  EXPECT_EQ(GlobalValues::videoID, GlobalValues::interstitialID);
  EXPECT_NE(GlobalValues::bannerID1, GlobalValues::interstitialID);
}

// The flags guard the once-per-run work of the real scenes: the first load of a run makes
// the music node (the sound switchboard) and the ads node, and no later load makes them
// again. So a load that cleared a flag would show as a second switchboard or ads node, and
// a new process whose reset missed one would find no music or no ads node at all.
TEST(GameStateFlags, SurviveSceneLoadsAndResetOnlyForANewProcess) {
  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE("run " + std::to_string(run));
    ResetGameStatics();  // a new process
    EXPECT_FALSE(GlobalValues::startGame);
    EXPECT_FALSE(GlobalValues::isMusicTemplateInitialized);
    EXPECT_FALSE(GlobalValues::adsActive);
    eng::log::Capture log;
    eng::AdNetwork network;
    eng::Engine engine;
    network.Install(engine);
    eng::World& world = engine.world();
    content::RegisterContent(world);
    // A bonus level's shell: the same music and ads bootstraps as the salon's.
    if (!world.HasScene("Level_1")) {
      world.RegisterScene("Level_1", [](eng::World& w) {
        content::EnsureMusicNode(w);
        content::BuildAdsBootstrap(w);
      });
    }
    auto onceEach = [&] {
      EXPECT_EQ(world.FindObjectsOfType<AudioManager>().size(), 1u);
      EXPECT_EQ(world.FindObjectsOfType<Ads_Script>().size(), 1u);
    };
    world.LoadScene("Piercing");
    world.ApplyPendingLoad();
    engine.Frame(1.0f / 60);
    EXPECT_TRUE(GlobalValues::isMusicTemplateInitialized);
    EXPECT_TRUE(GlobalValues::adsActive);
    onceEach();
    GlobalValues::startGame = true;
    for (const char* name : {"Level_1", "Piercing", "Level_1", "Piercing"}) {
      world.LoadScene(name);
      engine.Frame(1.0f / 60);
      engine.Frame(1.0f / 60);  // the new scene's creation steps
      EXPECT_EQ(world.activeSceneName(), name);
      EXPECT_TRUE(GlobalValues::startGame);
      EXPECT_TRUE(GlobalValues::isMusicTemplateInitialized);
      EXPECT_TRUE(GlobalValues::adsActive);
      onceEach();
    }
    EXPECT_EQ(log.Count(eng::log::Level::Error), 0u) << log.lines().front().text;
  }
  GlobalValues::ResetStaticState();
  EXPECT_FALSE(GlobalValues::startGame || GlobalValues::isMusicTemplateInitialized || GlobalValues::adsActive);
}

}  // namespace
