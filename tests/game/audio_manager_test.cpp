// The sound switchboard: each effect plays its own source only while the stored sound
// setting is on (read on every call), muting silences all eight without stopping them,
// and the switchboard with its flags outlives scene loads.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "game/shell/audio_manager.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "platform/storage/preferences.h"
#include "tests/game/audio_fixture.h"
#include "tests/platform/storage_test_support.h"

namespace {

using Field = eng::Ref<eng::AudioSource> AudioManager::*;
// Plain functions, not member pointers: the sanitizer build trips over member-pointer calls here.
using Effect = void (*)(AudioManager&);

// Ties one sound call to the member whose source it must play. The name is only used in failure
// messages.
struct EffectCase {
  const char* name;
  Effect effect;
  Field source;
};
// Seven entries for eight sources: bg has no effect of its own, so its play count has to stay at 0
// while these run.
const EffectCase kEffects[] = {
    {"ClickSound", [](AudioManager& a) { a.ClickSound(); }, &AudioManager::click},
    {"CompletionSound", [](AudioManager& a) { a.CompletionSound(); }, &AudioManager::completion},
    {"PinPointSound", [](AudioManager& a) { a.PinPointSound(); }, &AudioManager::pinPoint},
    {"SnapShotSound", [](AudioManager& a) { a.SnapShotSound(); }, &AudioManager::snapshot},
    {"NiddleSound", [](AudioManager& a) { a.NiddleSound(); }, &AudioManager::niddle},
    {"PickSound", [](AudioManager& a) { a.PickSound(); }, &AudioManager::pick},
    {"SpraySound", [](AudioManager& a) { a.SpraySound(); }, &AudioManager::spray},
};
using audiotest::kSources;

class AudioManagerTest : public ::testing::Test {
 protected:
  // The statics are cleared first because AudioManager::instance outlives a single test; a
  // leftover from the test before would otherwise be seen here. Both scenes are registered before
  // any load asks for them by name.
  AudioManagerTest() {
    ResetGameStatics();
    world.RegisterScene("Piercing", [](eng::World& w) { w.CreateNode("SalonThing"); });
    world.RegisterScene("Level_1", [](eng::World& w) { w.CreateNode("LevelThing"); });
    // The music node, as the menu creates it: the switchboard and its eight sources.
    audio = &audiotest::BuildMusicNode(world);
    music = &audio->node();
    // One frame passes here so that the node is set up before a test body uses it.
    engine.Frame(kDt);
  }
  // Runs before the members are destroyed, so the statics let go of the switchboard while the
  // engine still exists.
  ~AudioManagerTest() override { ResetGameStatics(); }

  // Dereferences the field, so the source must be set; tests that punch holes check the field
  // before they call this.
  eng::AudioSource& Src(Field f) { return *(audio->*f); }
  // Counts come in the order of kSources, so index i here and kSources[i] speak of the same
  // source.
  std::vector<int> PlayCounts() {
    std::vector<int> out;
    for (auto [field, name] : kSources) out.push_back(Src(field).playCount());
    return out;
  }

  static constexpr float kDt = 0.02f;
  // Declared before the engine, so it is built first and destroyed last and can capture what the
  // engine logs in between. The world reference below likewise needs the engine to exist already.
  eng::log::Capture cap;
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::Node* music = nullptr;
  AudioManager* audio = nullptr;
};

// Loads twice because one load would not show that a scene's own nodes go: LevelThing must have
// vanished with Level_1, while the music node keeps the same address through both loads.
TEST_F(AudioManagerTest, CreationPublishesTheSwitchboardAndKeepsItsNodeAcrossLoads) {
  EXPECT_EQ(AudioManager::instance.get(), audio);
  EXPECT_TRUE(music->survivesLoad());
  world.LoadScene("Level_1");
  engine.Frame(kDt);
  world.LoadScene("Piercing");
  engine.Frame(kDt);
  ASSERT_TRUE(AudioManager::instance);
  EXPECT_EQ(AudioManager::instance.get(), audio);
  EXPECT_EQ(world.Find("Music"), music);
  EXPECT_EQ(world.Find("LevelThing"), nullptr);
  EXPECT_NE(world.Find("SalonThing"), nullptr);
  for (auto [field, name] : kSources) EXPECT_TRUE(audio->*field) << name;
}

TEST_F(AudioManagerTest, EachEffectPlaysOnlyItsOwnSourceWhenTheSettingIsMissing) {
  // The precondition of the whole test: with no stored key the setting has to count as on.
  ASSERT_FALSE(engine.preferences().HasKey("IsMusicOn"));
  for (const EffectCase& c : kEffects) {
    SCOPED_TRACE(c.name);
    std::vector<int> before = PlayCounts();
    c.effect(*audio);
    std::vector<int> after = PlayCounts();
    // Compares all eight counts around one call. For ClickSound, click must go up by 1 and the
    // other seven by 0, so an effect wired to the wrong source fails twice, once for each source.
    for (size_t i = 0; i < std::size(kSources); ++i) {
      const bool own = kSources[i].first == c.source;
      EXPECT_EQ(after[i] - before[i], own ? 1 : 0) << kSources[i].second;
    }
    EXPECT_TRUE(Src(c.source).isPlaying());
  }
  EXPECT_EQ(Src(&AudioManager::bg).playCount(), 0) << "nothing here starts the music";
  EXPECT_FALSE(engine.preferences().HasKey("IsMusicOn")) << "reading does not store";
}

// The values alternate so that a cached setting would show: 0 after 1 must silence the effects
// again. 2 and -1 rule out a test for exactly 1.
TEST_F(AudioManagerTest, TheStoredSettingIsReadOnEveryCallAndAnyNonZeroIsOn) {
  struct Case {
    int stored;
    bool plays;
  };
  const Case cases[] = {{0, false}, {1, true}, {0, false}, {2, true}, {-1, true}};
  for (const Case& c : cases) {
    GlobalValues::IsMusicOn(engine, c.stored);
    for (const EffectCase& e : kEffects) {
      // Sources keep their counts from case to case, so only the difference counts; by the end
      // each of these has played three times, for 1, 2 and -1.
      const int before = Src(e.source).playCount();
      e.effect(*audio);
      EXPECT_EQ(Src(e.source).playCount() - before, c.plays ? 1 : 0) << e.name << " with " << c.stored;
    }
  }
}

// Mute flag and stored setting are separate: clearing the first must not override the second.
TEST_F(AudioManagerTest, SoundOffPlaysNothingEvenWhileUnmuted) {
  audio->MuteManagement(false);
  GlobalValues::IsMusicOn(engine, 0);
  for (const EffectCase& e : kEffects) e.effect(*audio);
  for (int n : PlayCounts()) EXPECT_EQ(n, 0);
}

TEST_F(AudioManagerTest, MutingSilencesAllEightWithoutStoppingTheMusicAndSurvivesLoads) {
  eng::AudioSource& bg = Src(&AudioManager::bg);
  // Looping keeps the music from running out by itself, so isPlaying can only turn false if
  // something stops it.
  bg.loop = true;
  bg.Play();
  // Calls the method by its name, and the test ends here if that call does not report success.
  ASSERT_TRUE(audio->CallMethod("MuteManagement", true));
  for (auto [field, name] : kSources) EXPECT_TRUE(Src(field).mute) << name;
  EXPECT_TRUE(bg.isPlaying()) << "muted, not stopped";
  world.LoadScene("Level_1");
  engine.Frame(kDt);
  for (auto [field, name] : kSources) EXPECT_TRUE(Src(field).mute) << name << " keeps its flag across a load";
  audio->MuteManagement(false);
  for (auto [field, name] : kSources) EXPECT_FALSE(Src(field).mute) << name;
  EXPECT_TRUE(bg.isPlaying());
  // Still 1: unmuting let the running music be heard again and did not start it a second time.
  EXPECT_EQ(bg.playCount(), 1);
}

// Two fields are emptied, pick and click, and one call has to name both and still reach the other
// six.
TEST_F(AudioManagerTest, AHoleInTheSourcesIsNamedAndTheRestAreStillMuted) {
  audio->pick.reset();
  audio->click.reset();
  audio->CallMethod("MuteManagement", true);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "AudioManager on /Music")) << cap.lines().size();
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "audio sources not set: pick, click"));
  for (auto [field, name] : kSources)
    if (audio->*field) {
      EXPECT_TRUE(Src(field).mute) << name;
    }
}

// The switchboard mutes spray, pick, niddle, snapshot, pinPoint, completion, bg, click, in
// that order; the holes it meets on the way are named in the same order, whichever order
// they were made in.
TEST_F(AudioManagerTest, MutesInItsOrderAndNamesTheHolesInThatOrder) {
  // Holes are listed in an order that differs from the expected text, so a message built in order
  // of removal would fail.
  struct Case {
    std::vector<Field> holes;  // in the order they are made
    const char* named;
  };
  const Case cases[] = {
      {{&AudioManager::click, &AudioManager::bg, &AudioManager::completion, &AudioManager::pinPoint,
        &AudioManager::snapshot, &AudioManager::niddle, &AudioManager::pick, &AudioManager::spray},
       "spray, pick, niddle, snapshot, pinPoint, completion, bg, click"},
      {{&AudioManager::click, &AudioManager::spray}, "spray, click"},
      {{&AudioManager::bg, &AudioManager::niddle}, "niddle, bg"},
      {{&AudioManager::completion, &AudioManager::snapshot, &AudioManager::pick}, "pick, snapshot, completion"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.named);
    std::vector<std::pair<Field, eng::Ref<eng::AudioSource>>> kept;
    // Takes the reference out and leaves the field empty in one step, keeping the source so that
    // it can be put back.
    for (Field f : c.holes) kept.emplace_back(f, std::exchange(audio->*f, {}));
    cap.Clear();
    audio->CallMethod("MuteManagement", true);
    // One call gives one error, however many holes it met. The text must also end with the list,
    // so an extra name after it would fail.
    ASSERT_EQ(cap.Count(eng::log::Level::Error), 1u);
    EXPECT_TRUE(cap.lines().back().text.ends_with(std::string("audio sources not set: ") + c.named))
        << cap.lines().back().text;
    // Restores the fields before the next case; otherwise holes would pile up and the later lists
    // would be too long. The unmuting then runs on a complete set.
    for (auto& [f, source] : kept) audio->*f = source;
    audio->MuteManagement(false);
  }
}

// Play is static and takes the effect as a member pointer, so callers need no switchboard at hand.
// A missing source or an empty instance is logged, and control comes back to the caller both
// times.
TEST_F(AudioManagerTest, ACallerGoesOnWhenTheSwitchboardOrASourceIsMissing) {
  audio->spray.reset();
  AudioManager::Play(&AudioManager::SpraySound);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "AudioManager on /Music (sound): audio source spray is not set"));
  AudioManager::Play(&AudioManager::ClickSound);
  EXPECT_EQ(Src(&AudioManager::click).playCount(), 1);
  // Empties the instance while the node itself lives on, so the click count can still be read and
  // must stay at 1.
  AudioManager::ResetStaticState();
  cap.Clear();
  AudioManager::Play(&AudioManager::ClickSound);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "AudioManager.instance is empty"));
  EXPECT_EQ(Src(&AudioManager::click).playCount(), 1);
}

// The setting lives in the store: a run that turned sound off stays silent after a
// restart on the same file, and one that turned it back on plays again.
TEST(AudioManagerPersistence, TheSoundSettingOutlivesARestart) {
  eng::log::Capture cap;
  storage_test::TempDir dir;
  const auto file = dir / std::string(eng::Preferences::kFileName);
  ResetGameStatics();
  // Each call opens the file afresh and builds a new engine on it, so nothing but the file links
  // one run to the next.
  auto onTheFile = [&] {  // a new process on the same data
    eng::Engine::Options options;
    options.preferences = eng::Preferences::Open(file);
    return std::make_unique<eng::Engine>(std::move(options));
  };
  // Sets only the click source, as ClickSound needs no other, and reports whether it played
  // exactly once.
  auto playsAfterRestart = [&] {
    auto process = onTheFile();
    eng::Engine& engine = *process;
    eng::Node& music = engine.world().CreateNode("Music");
    auto& audio = music.AddComponent<AudioManager>();
    auto& click = engine.world().CreateNode("click", &music).AddComponent<eng::AudioSource>();
    audio.click = &click;
    engine.Frame(0.02f);
    AudioManager::instance->ClickSound();
    // A real restart would begin with an empty instance, so it is cleared before this engine goes
    // away.
    AudioManager::ResetStaticState();
    return click.playCount() == 1;
  };
  EXPECT_TRUE(playsAfterRestart()) << "first launch: on";
  // The temporary engine lasts until the end of this statement, so it is gone before the next run
  // opens the file.
  GlobalValues::IsMusicOn(*onTheFile(), 0);
  EXPECT_FALSE(playsAfterRestart());
  GlobalValues::IsMusicOn(*onTheFile(), 1);
  EXPECT_TRUE(playsAfterRestart());
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
  ResetGameStatics();
}

}  // namespace
