// The rewarded unlock: the probe first (offline keeps the lock and says so), then the
// ad's readiness, then one subscription per request; the icon passed last is the one
// removed, a declined ad keeps it, and the alert shows for 1.5 s as a toast.
#include <gmock/gmock.h>

#include "game/salon/lock_icon.h"
#include "game/salon/manager.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/ui/ui.h"
#include "tests/game/shell_test_support.h"

namespace {

using shelltest::ShellTest;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

class UnlockTest : public ShellTest {
 protected:
  // Only hooks are set here. The scene is built during LoadSalon, so manager, toast and the locks
  // are empty until a test has loaded it.
  UnlockTest() {
    afterBuild = [this](eng::World& w) { BuildUnlockScene(w); };
    ShellEvents::onAlert = [this](std::string_view t) { alerts.emplace_back(t); };
    ShellEvents::onUnlock = [this](std::string_view n) { unlocked.emplace_back(n); };
  }
  void BuildUnlockScene(eng::World& w) {
    eng::Node& cam = w.CreateNode("Main Camera");
    cam.SetTag("MainCamera");
    cam.AddComponent<eng::Camera>();
    manager = &cam.AddComponent<Manager>();
    // The tests call the manager while it is disabled, so alerts and their timed hiding must work
    // in that state too.
    manager->SetEnabled(false);  // as in the salon until the customer sits
    eng::Node& canvas = w.CreateNode("Canvas");
    canvas.AddComponent<eng::Canvas>();
    eng::Node& toastNode = w.CreateNode("Toast", &canvas);
    manager->alertText = &w.CreateNode("AlertText", &toastNode).AddComponent<eng::Text>();
    // The text is a child of the toast, and it is the toast that tests watch: an alert has to
    // activate the text's parent, not just set the string.
    toastNode.SetActive(false);
    toast = &toastNode;
    eng::Node& item = w.CreateNode("Item");
    // The node names matter: onUnlock reports the removed icon by name.
    lockA = &w.CreateNode("LockA", &item);
    lockA->AddComponent<LockIcon>();
    lockB = &w.CreateNode("LockB", &item);
    lockB->AddComponent<LockIcon>();
  }
  // Scripts the probe's answer. A test that does not call this runs offline.
  void Online() { http().Script(GlobalValues::probeUrl, {200, ""}); }
  // Until the first interstitial has loaded.
  void LoadSalonWithAd() {
    LoadSalon(40);
    // Checked here so that a test about the probe or the reward cannot pass or fail merely because
    // no ad was ready.
    ASSERT_TRUE(Ads_Script::current->IsInterReady());
  }
  // Clicks the centre of the ad's close button as the network reports it for the current screen,
  // then runs three frames so that the close and its reward arrive.
  void ClickClose() {
    const eng::Vec2 c = net->CloseButtonRect(engine().screen()).center();
    input.Press(c);
    input.Release(c);
    Frames(3);
  }

  eng::Ref<Manager> manager;
  // References, not raw pointers, so that alive() can still be asked after an icon was removed.
  eng::Ref<eng::Node> toast, lockA, lockB;
  std::vector<std::string> alerts, unlocked;
};

TEST_F(UnlockTest, OfflineTheLockStaysAndTheToastSaysSoForOneAndAHalfSeconds) {
  LoadSalonWithAd();
  manager->watchVideoAd(lockA);
  // An ad is ready, yet the failed probe ends the request: one probe, no subscription and no ad
  // shown.
  EXPECT_THAT(http().requests(), ElementsAre(GlobalValues::probeUrl));
  EXPECT_THAT(alerts, ElementsAre("Internet is not Available."));
  EXPECT_TRUE(toast->activeSelf());
  EXPECT_EQ(manager->alertText->text, "Internet is not Available.");
  EXPECT_EQ(AdsNetworkScript::VideoDone.subscribers(), 0u);
  EXPECT_FALSE(net->IsInterstitialShowing());
  Frames(70);  // 1.4 s
  EXPECT_TRUE(toast->activeSelf());
  // Brings the total to 80 frames, 1.6 s, just past the 1.5 s the toast stays.
  Frames(10);
  EXPECT_FALSE(toast->activeSelf());
  EXPECT_TRUE(lockA.alive());
  EXPECT_EQ(manager->adIcon.get(), lockA.get());  // kept, never cleared
}

// The lock is a button: it asks for the ad on a release over itself, and a finger that
// slid off it before lifting asks nothing.
struct LockPress {
  const char* label;
  eng::Vec2 releaseOffset;  // from the lock's spot on the screen, in pixels
  bool asks;
};

class LockPresses : public UnlockTest, public ::testing::WithParamInterface<LockPress> {};

TEST_P(LockPresses, AskForTheAdOnlyOnAReleaseOverTheLock) {
  LoadSalonWithAd();
  lockA->parent()->SetPosition({0, 0, 5});
  lockA->AddComponent<eng::BoxCollider>().size = eng::Vec3(1);
  const eng::Vec3 s = eng::Camera::Main(engine())->WorldToScreenPoint(lockA->position());
  const eng::Vec2 at(s.x, s.y), off = at + GetParam().releaseOffset;
  input.Move(at);
  input.Press(at);
  input.Hold(at + GetParam().releaseOffset * 0.5f);
  input.Hold(off);
  input.Release(off);
  Frames(6);
  if (GetParam().asks) {
    EXPECT_THAT(http().requests(), ElementsAre(GlobalValues::probeUrl));
    EXPECT_THAT(alerts, ElementsAre("Internet is not Available."));
  } else {
    EXPECT_THAT(http().requests(), IsEmpty());
    EXPECT_THAT(alerts, IsEmpty());
  }
  EXPECT_TRUE(lockA.alive());
}

INSTANTIATE_TEST_SUITE_P(Cases, LockPresses,
                         ::testing::Values(LockPress{"ReleasedOnIt", {0, 0}, true},
                                           LockPress{"ReleasedNearItsEdge", {30, -30}, true},
                                           LockPress{"SlidOff", {600, 0}, false}),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(UnlockTest, AProbeAnsweredOutsideTwoHundredToTwoNinetyEightIsOffline) {
  LoadSalonWithAd();
  // The pairs sit on both sides of the upper limit: 298 is still online, 299 no longer.
  const std::pair<int, bool> cases[] = {{200, true}, {298, true}, {299, false}, {404, false}, {500, false}};
  for (auto [status, online] : cases) {
    http().Script(GlobalValues::probeUrl, {status, ""});
    EXPECT_EQ(manager->CheckForInternet(), online) << status;
  }
  // A body of 1 MiB, of which only the first 80 characters come back. The byte count then shows
  // that reading stops early instead of fetching everything and cutting it.
  http().Script(GlobalValues::probeUrl, {200, std::string(1 << 20, 'x')});
  EXPECT_EQ(manager->GetHtmlFromUri(GlobalValues::probeUrl), std::string(80, 'x'));
  EXPECT_LT(http().bytesRead(), size_t{1} << 20);
}

TEST_F(UnlockTest, OnlineWithoutALoadedAdTheLockStaysWithTheSecondText) {
  // Set before the load, since the salon asks for its first ad while loading.
  net->SetFailLoads(true);
  Online();
  LoadSalon(40);
  manager->watchVideoAd(lockA);
  EXPECT_THAT(alerts, ElementsAre("Ad Not Available"));
  // The readiness test comes before subscribing, so a refused request leaves no handler behind
  // that a later ad could trigger.
  EXPECT_EQ(AdsNetworkScript::VideoDone.subscribers(), 0u);
  Frames(10);
  EXPECT_TRUE(lockA.alive());
}

TEST_F(UnlockTest, TwoLockPressesBeforeTheAdIsWatchedRemoveOnlyTheIconPassedLast) {
  Online();
  LoadSalonWithAd();
  manager->watchVideoAd(lockA);
  ASSERT_EQ(AdsNetworkScript::VideoDone.subscribers(), 1u);
  // The ad is up, so no second one is ready: the second press only takes the icon.
  manager->watchVideoAd(lockB);
  // Still one subscription, made for lockA. It acts on the icon held when the reward arrives,
  // which by now is lockB.
  EXPECT_EQ(AdsNetworkScript::VideoDone.subscribers(), 1u);
  EXPECT_THAT(alerts, ElementsAre("Ad Not Available"));
  Frames(1);
  ASSERT_TRUE(net->IsInterstitialShowing());
  EXPECT_TRUE(lockB.alive());  // the reward waits for the close
  ClickClose();
  EXPECT_FALSE(lockB.alive());
  EXPECT_TRUE(lockA.alive());
  EXPECT_THAT(unlocked, ElementsAre("LockB"));
  // The handler takes itself off once it has run, so one ad unlocks one icon.
  EXPECT_EQ(AdsNetworkScript::VideoDone.subscribers(), 0u);
  // A later event finds nothing to remove.
  AdsNetworkScript::VideoDone.Raise(true);
  EXPECT_TRUE(lockA.alive());
  EXPECT_THAT(unlocked, ElementsAre("LockB"));
}

TEST_F(UnlockTest, AnAdClosedWithoutTheRewardKeepsTheLockAndUnsubscribes) {
  Online();
  LoadSalonWithAd();
  manager->watchVideoAd(lockA);
  ASSERT_EQ(AdsNetworkScript::VideoDone.subscribers(), 1u);
  // Raised directly, without showing or closing an ad, to stand for an ad that ended with no
  // reward.
  AdsNetworkScript::VideoDone.Raise(false);
  EXPECT_EQ(AdsNetworkScript::VideoDone.subscribers(), 0u);
  EXPECT_TRUE(lockA.alive());
  EXPECT_THAT(unlocked, IsEmpty());
}

TEST_F(UnlockTest, WithAdsRemovedBeforeTheRunEveryUnlockStopsAtTheReadinessTest) {
  // Stored before the new run starts, so that the run finds ads already removed.
  prefs().SetInt("removeAds", 1);
  NewRun();
  // Set again for the new run, so that its alerts are recorded.
  ShellEvents::onAlert = [this](std::string_view t) { alerts.emplace_back(t); };
  Online();
  LoadSalon(100);
  manager->watchVideoAd(lockA);
  manager->watchVideoAd(lockB);
  EXPECT_THAT(alerts, ElementsAre("Ad Not Available", "Ad Not Available"));
  // No interstitial was ever requested, which is why none can be ready although the probe
  // succeeds.
  EXPECT_EQ(net->RequestCount(SALON_AD_INTERSTITIAL_TEST_UNIT), 0);
  EXPECT_TRUE(lockA.alive() && lockB.alive());
}

// With the second alert at 1.0 s the toast is due to hide at 2.5 s. It is still up at 1.9 s, where
// the first timer would have hidden it at 1.5 s, and gone at 2.6 s.
TEST_F(UnlockTest, ASecondAlertRestartsTheHideTimer) {
  LoadSalonWithAd();
  manager->watchVideoAd(lockA);
  Frames(50);  // 1 s
  manager->watchVideoAd(lockB);
  Frames(45);  // 1.9 s after the first, 0.9 s after the second
  EXPECT_TRUE(toast->activeSelf());
  Frames(35);  // 1.6 s after the second
  EXPECT_FALSE(toast->activeSelf());
}

TEST_F(UnlockTest, ALockPressedThroughThePointerAsksForTheAdWithItsOwnIcon) {
  LoadSalonWithAd();
  // The collider gives the pointer something to hit; the icon is then placed in front of the
  // camera.
  lockB->AddComponent<eng::BoxCollider>().size = {1, 1, 0.1f};
  lockB->SetPosition({0, 0, 5});
  Frames(2);
  eng::Camera& cam = *eng::Camera::Main(engine());
  // The click position is derived from the camera, so it holds for any screen size.
  const eng::Vec3 at = cam.WorldToScreenPoint(lockB->position());
  input.Press({at.x, at.y});
  input.Release({at.x, at.y});
  Frames(3);
  // The test never calls the manager here: the click on the icon must reach it and pass that icon
  // along. The single alert shows that press and release together make one request.
  EXPECT_EQ(manager->adIcon.get(), lockB.get());
  EXPECT_THAT(alerts, ElementsAre("Internet is not Available."));
}

}  // namespace
