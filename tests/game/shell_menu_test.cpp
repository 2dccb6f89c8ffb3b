// The main menu: the music node made once per run and started by its template, the
// indicators brought in line with the stored settings 0.1 s after creation, the six
// actions, identifiers outside the table, and the installed-package walk.
#include <gmock/gmock.h>

#include "tests/game/shell_test_support.h"

namespace {

using shelltest::ShellTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class MenuTest : public ShellTest {};

// LoadSalon runs 8 frames of 0.02 s by default, 0.16 s in all, so the menu's step at 0.1 s has
// already run when it returns.
TEST_F(MenuTest, TheFirstLoadOfARunMakesTheMusicNodeAndLaterLoadsMakeNone) {
  LoadSalon();
  ASSERT_EQ(MusicNodes().size(), 1u);
  // The raw pointer can be compared after the later loads because the node outlives its scene.
  eng::Node* music = MusicNodes()[0];
  EXPECT_TRUE(music->survivesLoad());
  EXPECT_TRUE(audio().bg->isPlaying());  // the template starts its music
  EXPECT_TRUE(audio().bg->loop);
  for (int load = 0; load < 2; ++load) LoadSalon();
  ASSERT_EQ(MusicNodes().size(), 1u);
  EXPECT_EQ(MusicNodes()[0], music);
  EXPECT_EQ(audio().bg->playCount(), 1);  // never restarted by a load

  // NewRun destroys the engine and its world, so the pointer in music dangles from here on and
  // only the node count can be checked.
  NewRun();  // a new process makes its own
  LoadSalon();
  EXPECT_EQ(MusicNodes().size(), 1u);
}

// One row of the table; name becomes the suffix of the generated test's name, so it must be unique
// and alphanumeric.
struct StoredSound {
  const char* name;
  std::optional<int> stored;  // nothing: the key is missing
  bool soundOn;
};
class MenuSoundTest : public ShellTest, public ::testing::WithParamInterface<StoredSound> {};

// Only 1 counts as on for the menu; one press of Sound from "off" stores 1.
TEST_P(MenuSoundTest, MusicInitializationFollowsTheStoredSettingAndSoundTogglesIt) {
  const StoredSound c = GetParam();
  if (c.stored) prefs().SetInt("IsMusicOn", *c.stored);
  // Three frames of 0.02 s reach only 0.06 s, short of the 0.1 s step; the six frames further down
  // bring the total to 0.18 s and pass it.
  LoadSalon(3);
  // Before the 0.1 s the scene's own state stands.
  EXPECT_TRUE(menu->musicOnOff->activeSelf());
  EXPECT_FALSE(audio().bg->mute);
  Frames(6);
  // The indicator marks sound that is off, so it is active exactly when the sources are muted.
  EXPECT_EQ(menu->musicOnOff->activeSelf(), !c.soundOn);
  for (auto* src : {&audio().click, &audio().bg, &audio().spray}) EXPECT_EQ((*src)->mute, !c.soundOn);

  menu->UI_Button(UI_Events::kSound);
  // The fallback -1 is a value the menu never stores here, so a missing key cannot pass for a
  // stored 0. With 7 stored, sound counts as off: the first press writes 1 and the second 0, and
  // the 7 does not come back.
  EXPECT_EQ(prefs().GetInt("IsMusicOn", -1), c.soundOn ? 0 : 1);
  EXPECT_EQ(menu->musicOnOff->activeSelf(), c.soundOn);
  EXPECT_EQ(audio().bg->mute, c.soundOn);
  EXPECT_TRUE(audio().bg->isPlaying());  // muted, not stopped
  menu->UI_Button(UI_Events::kSound);
  EXPECT_EQ(prefs().GetInt("IsMusicOn", -1), c.soundOn ? 1 : 0);
  EXPECT_EQ(audio().bg->mute, !c.soundOn);
}
INSTANTIATE_TEST_SUITE_P(Stored, MenuSoundTest,
                         ::testing::Values(StoredSound{"Missing", std::nullopt, true}, StoredSound{"On", 1, true},
                                           StoredSound{"Off", 0, false}, StoredSound{"Seven", 7, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(MenuTest, AnIdentifierOutsideTheTableClicksLogsTheErrorAndDoesNothingElse) {
  LoadSalon();
  // One identifier on each side of the table. The capture is cleared for each, so the count of one
  // error belongs to that identifier alone.
  for (int id : {6, -1}) {
    cap.Clear();
    const int clicks = audio().click->playCount();
    menu->UI_Button(id);
    EXPECT_EQ(audio().click->playCount(), clicks + 1) << id;
    EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Galat Button Select Kiya hai apne")) << id;
    EXPECT_EQ(cap.Count(eng::log::Level::Error), 1u) << id;
  }
  // 30 frames are 0.6 s, enough for an effect started with a short delay to show before the
  // checks.
  Frames(30);
  EXPECT_TRUE(panel->activeSelf());
  EXPECT_FALSE(GlobalValues::startGame);
  EXPECT_THAT(urls().urls(), IsEmpty());
  EXPECT_THAT(sheet().requests(), IsEmpty());
  // Reading back the fallback -1 shows that neither key was written.
  EXPECT_EQ(prefs().GetInt("removeAds", -1), -1);
  EXPECT_EQ(prefs().GetInt("IsMusicOn", -1), -1);
}

TEST_F(MenuTest, PlayHidesThePanelAndEveryLoadShowsItAgain) {
  LoadSalon();
  EXPECT_TRUE(panel->activeSelf());
  menu->UI_Button(UI_Events::kPlay);
  EXPECT_FALSE(panel->activeSelf());
  EXPECT_TRUE(GlobalValues::startGame);
  EXPECT_TRUE(menu->node().activeSelf());
  // The load builds new nodes and BuildScene points panel and menu at them, so the next check
  // looks at the new scene's panel, not the hidden one.
  LoadSalon();
  EXPECT_TRUE(panel->activeSelf());
}

TEST_F(MenuTest, RemoveAdsStoresItHidesBothBannersAndTheIndicatorStaysHiddenInLaterLoads) {
  LoadSalon();
  EXPECT_TRUE(menu->adsOnOff->activeSelf());
  menu->UI_Button(UI_Events::kRemoveAds);
  EXPECT_EQ(prefs().GetInt("removeAds", 0), 1);
  EXPECT_FALSE(menu->adsOnOff->activeSelf());
  EXPECT_TRUE(Ads_Script::DontShowOnLoad1);
  EXPECT_TRUE(Ads_Script::DontShowOnLoad2);
  LoadSalon();
  EXPECT_FALSE(menu->adsOnOff->activeSelf());
  // NewRun hands the old preferences to the new engine while the game's statics are reset, so only
  // the stored removeAds can keep the indicator hidden here.
  NewRun();
  LoadSalon();
  EXPECT_FALSE(menu->adsOnOff->activeSelf());
}

TEST_F(MenuTest, RateOpensTheStorePageOfThisAppOverHttps) {
  LoadSalon();
  menu->UI_Button(UI_Events::kRateUs);
  EXPECT_THAT(urls().urls(), ElementsAre(std::string(GlobalValues::storeAddress) +
                                         "/store/apps/details?id=" + engine().services().app.packageId));
  // The comparison above follows whatever storeAddress holds; this check pins the scheme itself.
  EXPECT_EQ(urls().urls()[0].rfind("https://", 0), 0u);
}

TEST_F(MenuTest, LikeOpensTheDeepLinkOnlyWhereTheSocialAppIsInstalled) {
  Install({"org.gnome.Maps", "com.facebook.katana"});
  LoadSalon();
  menu->UI_Button(UI_Events::kLikeUs);
  // Near misses: one name runs a letter past the wanted one and the other is only its beginning,
  // so a prefix match in either direction would wrongly open the app link again.
  Install({"org.gnome.Maps", "com.facebook.katanax", "com.facebook"});
  menu->UI_Button(UI_Events::kLikeUs);
  EXPECT_THAT(urls().urls(), ElementsAre(GlobalValues::makerPageAppLink, GlobalValues::makerPageUrl));
}

TEST_F(MenuTest, ThePackageWalkLooksAtEveryPackageOnceWhenNoneMatches) {
  Install({"a.b", "c.d", "e.f"});
  EXPECT_FALSE(UI_Events::checkPackageAppIsPresent(engine(), "com.facebook.katana"));
  // The size is asked for once, then each package costs one get and one name read, in index order.
  EXPECT_THAT(bridge().calls(),
              ElementsAre("static eng.PlayerActivity.currentActivity", "call getPackageManager()",
                          "call getInstalledPackages(0)", "call size()", "call get(0)", "get packageName",
                          "call get(1)", "get packageName", "call get(2)", "get packageName"));
  bridge().ClearCalls();
  EXPECT_TRUE(UI_Events::checkPackageAppIsPresent(engine(), "c.d"));
  // "c.d" sits at index 1, so the walk stops after two name reads and never reaches "e.f".
  EXPECT_EQ(std::count(bridge().calls().begin(), bridge().calls().end(), "get packageName"), 2);
  Install({});
  EXPECT_FALSE(UI_Events::checkPackageAppIsPresent(engine(), "c.d"));
}

TEST_F(MenuTest, AMenuWithoutItsIndicatorsIsASetupErrorNamingThem) {
  // The hook runs at the end of BuildScene, after the indicators are wired and before the first
  // frame, so the delayed step already finds the reference empty.
  afterBuild = [this](eng::World&) { menu->adsOnOff.reset(); };
  LoadSalon();
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "adsOnOff"));
  EXPECT_FALSE(audio().bg->mute);  // the sound part ran before the hole
}

}  // namespace
