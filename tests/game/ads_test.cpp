// Ad orchestration and the ad-network adapter on the test network: the ads node made
// once per run, the banner and interstitial flow, the player's close button, the
// rewarded show, removed ads, failed loads (no retry, no log), the exact log texts,
// and an ads node destroyed with loads still pending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"

namespace {

using ::testing::ElementsAre;
using ::testing::ElementsAreArray;
using ::testing::IsEmpty;

constexpr float kDt = 0.05f;
const std::string kTestBanner = SALON_AD_BANNER_TEST_UNIT;
const std::string kTestInterstitial = SALON_AD_INTERSTITIAL_TEST_UNIT;

// Chooses what LoadSalon puts on the ads node. linkAdapter matters only while withOrchestration is
// true, because the link is made inside that branch.
struct Template {
  bool enableTestAds = true;
  bool withOrchestration = true;
  bool linkAdapter = true;
};

// Fixture that drives whole game runs against the test network. The usual order is to set
// failures, latency or the stored removal first, then call LoadSalon, then step time, since the
// first interstitial is requested as soon as the ads node is created.
class AdsGame : public ::testing::Test {
 protected:
  AdsGame() { NewRun(true); }
  ~AdsGame() override {
    // The engine goes before the statics are reset, so nothing its components do to them while
    // being destroyed can leak into the next test.
    engine.reset();
    ResetGameStatics();
  }

  // A fresh process: new engine, statics back to their start (the store is kept, as
  // it is across runs); a fresh network too when asked, so request counts start at 0.
  void NewRun(bool freshNetwork = false) {
    eng::Engine::Options options;
    // The store has to be taken out before the old engine is destroyed on the next line. In the
    // constructor's call there is no engine yet, so the options keep their defaults.
    if (engine) options.preferences = engine->SetPreferences(nullptr);
    engine.reset();
    ResetGameStatics();
    // A network that is kept also keeps its settings, so a test may call SetFailLoads and then
    // NewRun() and still get failing loads.
    if (freshNetwork || !net) net = std::make_unique<eng::AdNetwork>();
    engine = std::make_unique<eng::Engine>(std::move(options));
    engine->input().SetSource(&input);
    net->Install(*engine);
    // Drops whatever the teardown and the new engine logged, so line counts start from this run.
    cap.Clear();
  }

  eng::World& world() { return engine->world(); }

  // The salon scene with only the ads bootstrap in it, loaded; runs the first frame.
  void LoadSalon(Template t = {}) {
    // The template is captured by value because the world keeps this builder and runs it again on
    // later loads of the scene, after LoadSalon has returned.
    world().RegisterScene("Piercing", [t](eng::World& w) {
      eng::Node& boot = w.CreateNode("AdsBootstrap");
      boot.AddComponent<Ads>().myAds = eng::Template("AdsNode", [t](eng::World& w2, eng::Node* parent) -> eng::Node& {
        eng::Node& n = w2.CreateNode("AdsNode", parent);
        auto& adapter = n.AddComponent<AdsNetworkScript>();
        // Set while the node is being built, so the value is in place before the first
        // interstitial is requested.
        adapter.EnableTestAds = t.enableTestAds;
        if (t.withOrchestration) {
          auto& script = n.AddComponent<Ads_Script>();
          if (t.linkAdapter) script.ads = &adapter;
        }
        return n;
      });
    });
    world().LoadScene("Piercing");
    world().ApplyPendingLoad();
    // Without the orchestration Ads_Script::current would never come alive, so that variant waits
    // for the node by name instead. A failed assertion here leaves only this helper, not the test
    // that called it.
    ASSERT_TRUE(engine->RunUntil(
        [&] { return t.withOrchestration ? Ads_Script::current.alive() : world().Find("Ads") != nullptr; }, 3, kDt));
    // RunUntilTime measures from this moment, when the ads node has come up. A later LoadScene
    // called directly does not move it.
    start = world().time();
  }
  // Needs a live Ads_Script with its adapter linked. The set-up error test breaks one or the other
  // on purpose and fetches the component from the node instead.
  AdsNetworkScript& adapter() { return *Ads_Script::current->ads; }
  Ads_Script& script() { return *Ads_Script::current; }

  void Frames(int n) { engine->RunFrames(n, kDt); }
  // Runs frames until the engine clock has reached start + t.
  void RunUntilTime(double t) {
    // The small slack absorbs rounding from adding up 0.05 steps: nine of them may come to
    // slightly less than 0.45, and without the slack one extra frame would run. As t counts from
    // start and not from the call, successive calls need growing times.
    engine->RunUntil([&] { return world().time() >= start + t - 1e-6; }, 100000, kDt);
  }
  void ClickClose() {
    const eng::Vec2 c = net->CloseButtonRect(engine->screen()).center();
    input.Press(c);
    input.Release(c);
    Frames(3);  // press, release, then the closed event arrives
  }
  // The info lines the ad code wrote, in order.
  std::vector<std::string> AdLines() const {
    // Errors are left out so that the ordered comparisons see only the event texts. Tests that
    // care about errors ask the capture for that level directly.
    std::vector<std::string> out;
    for (auto& l : cap.lines())
      if (l.level == eng::log::Level::Info) out.push_back(l.text);
    return out;
  }
  // Matches the whole text at any level, so a line that merely contains the text is not counted.
  int Count(const std::string& text) const {
    int n = 0;
    for (auto& l : cap.lines()) n += l.text == text;
    return n;
  }
  // Lists the banners on screen. A banner that has loaded but is hidden does not appear here, so
  // an empty result does not mean that nothing was loaded.
  [[nodiscard]] std::vector<eng::AdOverlay> Banners() const {
    std::vector<eng::AdOverlay> out;
    for (auto& o : net->Overlays(engine->screen()))
      if (o.format == eng::AdFormat::Banner) out.push_back(o);
    return out;
  }
  // Looks at root nodes only, which is where the ads node lives so that it can outlast a scene
  // load.
  int AdsNodes() {
    int n = 0;
    for (auto& r : world().roots()) n += r->name() == "Ads";
    return n;
  }

  eng::log::Capture cap;
  std::unique_ptr<eng::AdNetwork> net;
  eng::ScriptedInput input;
  // Declared after the network and the input source it is given, so both still exist whenever the
  // engine is destroyed.
  std::unique_ptr<eng::Engine> engine;
  double start = 0;
};

TEST_F(AdsGame, TheFirstLoadMakesOneAdsNodeAndReloadsMakeNone) {
  LoadSalon();
  EXPECT_EQ(AdsNodes(), 1);
  EXPECT_TRUE(GlobalValues::adsActive);
  eng::Node* ads = world().Find("Ads");
  ASSERT_NE(ads, nullptr);
  EXPECT_EQ(&script().node(), ads);
  EXPECT_EQ(Ads_Script::current->ads.get(), ads->GetComponent<AdsNetworkScript>());
  Ads_Script* first = Ads_Script::current.get();

  // Each load runs the scene builder again, bootstrap included. Comparing the pointer as well as
  // the node count shows that the first script survived, not that a new one took its place.
  for (int reload = 0; reload < 3; ++reload) {
    world().LoadScene("Piercing");
    Frames(3);
    EXPECT_EQ(AdsNodes(), 1);
    EXPECT_EQ(Ads_Script::current.get(), first);
  }
  // Runs well past the 0.5 s banner delay, so a second delayed request started by a reload would
  // show up in the counts.
  RunUntilTime(3);
  EXPECT_EQ(net->RequestCount(kTestInterstitial), 1) << "reloads requested another interstitial";
  EXPECT_EQ(net->RequestCount(kTestBanner), 1);
}

TEST_F(AdsGame, AdFlowOfARunWithAdsOn) {
  int bannerVisible = 0;
  // A hide is weighted so that it cannot cancel out a show: one true gives 1, while one true and
  // one false give -99. Subscribing before LoadSalon catches events from the very first frame.
  AdsNetworkScript::BannerChangedEvent.Subscribe([&](bool status) { bannerVisible += status ? 1 : -100; });
  LoadSalon();
  // At creation: the first interstitial, and the two delayed calls.
  EXPECT_EQ(net->RequestCount(kTestInterstitial), 1);
  EXPECT_EQ(net->RequestCount(kTestBanner), 0);
  EXPECT_TRUE(script().IsInvoking("RequestBanner1"));
  EXPECT_TRUE(script().IsInvoking("ShowBanner1"));

  // 0.45 and 0.55 lie on either side of the 0.5 s delay, which pins the banner request to that
  // moment. The interstitial, requested at creation, has already loaded by then.
  RunUntilTime(0.45);
  EXPECT_EQ(net->RequestCount(kTestBanner), 0);
  EXPECT_TRUE(script().IsInterReady());
  RunUntilTime(0.55);
  EXPECT_EQ(net->RequestCount(kTestBanner), 1);
  ASSERT_NE(adapter().bannerView1, nullptr);
  EXPECT_EQ(adapter().bannerView1->position(), eng::AdPosition::Top);
  EXPECT_EQ(adapter().bannerView1->size(), eng::AdSize::Banner);
  EXPECT_EQ(adapter().bannerView2, nullptr) << "banner 2 is never requested by the game";

  RunUntilTime(3);
  auto banners = Banners();
  ASSERT_EQ(banners.size(), 1u);
  EXPECT_EQ(banners[0].rect, eng::AdNetwork::BannerRect(engine->screen(), eng::AdSize::Banner, eng::AdPosition::Top));
  EXPECT_TRUE(Ads_Script::IsBanner_Loaded);
  EXPECT_TRUE(Ads_Script::Banner_Shown);
  EXPECT_TRUE(script().isBannerVisible1);
  EXPECT_FALSE(script().isBannerVisible2);
  // Banner 1 is free to appear when it loads, while banner 2 is held back until someone shows it.
  EXPECT_FALSE(Ads_Script::DontShowOnLoad1);
  EXPECT_TRUE(Ads_Script::DontShowOnLoad2);
  EXPECT_EQ(bannerVisible, 1);
  EXPECT_THAT(AdLines(), ElementsAre("HandleInterstitialLoaded event received.", "HandleAdLoaded event received.",
                                     "HandleAdOpened event received"));
  EXPECT_EQ(net->RequestCount(kTestInterstitial), 1);
  EXPECT_EQ(net->RequestCount(kTestBanner), 1);
}

TEST_F(AdsGame, EachRequestUsesOnlyTheUnitsOfItsKind) {
  struct Case {
    bool enableTestAds;
    std::string banner, interstitial;
  };
  const Case cases[] = {{true, kTestBanner, kTestInterstitial},
                        {false, GlobalValues::bannerID1, GlobalValues::interstitialID}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.enableTestAds ? "test ads" : "production ads");
    NewRun(true);
    LoadSalon({.enableTestAds = c.enableTestAds});
    RunUntilTime(2);
    // The orchestration requests only banner 1, so banner 2 is requested by hand. That makes two
    // requests for the banner unit: one from the delayed call and one from here.
    adapter().RequestBanner2();
    Frames(20);
    std::map<std::string, int, std::less<>> expected{{c.banner, 2}, {c.interstitial, 1}};
    // Comparing the whole map, not single counts, also proves that no other unit was requested.
    EXPECT_EQ(net->requests(), expected);
  }
  EXPECT_NE(kTestBanner, GlobalValues::bannerID1);
  EXPECT_NE(kTestInterstitial, GlobalValues::interstitialID);
  EXPECT_EQ(adapter().BannerId, GlobalValues::bannerID1);
  EXPECT_EQ(adapter().InterstitialId, GlobalValues::interstitialID);
  EXPECT_EQ(adapter().VideoId, GlobalValues::videoID);
}

// One row of the full-screen test. notReadyLines and interstitialRequests are the counts after a
// single ShowFullScreenAd and before any close; a shown ad adds one more request once it is
// closed.
struct FullScreenCase {
  const char* name;
  int removeAdsAtStart;  // stored before the run
  int removeAdsLater;    // stored once the interstitial has loaded (-1: untouched)
  bool failLoads;
  bool shown;
  int notReadyLines;
  int interstitialRequests;
};

class AdsFullScreen : public AdsGame, public ::testing::WithParamInterface<FullScreenCase> {};

TEST_P(AdsFullScreen, ShowsTheLoadedAdOnlyWhileAdsAreOn) {
  const FullScreenCase& c = GetParam();
  // The failure setting and the stored removal must both be in place before LoadSalon, because the
  // first interstitial is requested during it.
  net->SetFailLoads(c.failLoads);
  if (c.removeAdsAtStart) GlobalValues::removeAds(*engine, c.removeAdsAtStart);
  LoadSalon();
  RunUntilTime(2);
  if (c.removeAdsLater >= 0) GlobalValues::removeAds(*engine, c.removeAdsLater);
  script().ShowFullScreenAd();
  Frames(2);
  EXPECT_EQ(net->IsInterstitialShowing(), c.shown);
  // With ads removed before the run nothing is loaded, yet no line is expected: the removal has to
  // be checked before readiness, or those rows would log one.
  EXPECT_EQ(Count("Interstitial is not ready yet."), c.notReadyLines);
  EXPECT_EQ(net->RequestCount(kTestInterstitial), c.interstitialRequests);
  if (c.removeAdsAtStart) {
    EXPECT_FALSE(script().IsInterReady());
    EXPECT_TRUE(net->requests().empty()) << "nothing is requested in a run with ads removed";
    EXPECT_THAT(Banners(), IsEmpty());
    EXPECT_FALSE(script().IsInvoking("RequestBanner1"));
  }
  if (c.shown) {
    ClickClose();
    RunUntilTime(4);
    EXPECT_TRUE(script().IsInterReady()) << "a fresh interstitial follows each close";
  }
  // The run goes on; no retry of anything that failed.
  RunUntilTime(10);
  // Only a close brings another request. The loaded row goes from 1 to 2, while the failed row
  // stays at 1 through the remaining eight seconds.
  EXPECT_EQ(net->RequestCount(kTestInterstitial), c.interstitialRequests + (c.shown ? 1 : 0));
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

// The row with a stored 2 shows that any such value blocks requests and full-screen ads just as 1
// does, although the per-frame banner check reacts to 1 alone.
INSTANTIATE_TEST_SUITE_P(Cases, AdsFullScreen,
                         ::testing::Values(FullScreenCase{"AdsOnAndLoaded", 0, -1, false, true, 0, 1},
                                           FullScreenCase{"LoadFailed", 0, -1, true, false, 1, 1},
                                           FullScreenCase{"RemovedBeforeTheRun", 1, -1, false, false, 0, 0},
                                           FullScreenCase{"StoredTwoBeforeTheRun", 2, -1, false, false, 0, 0},
                                           FullScreenCase{"RemovedDuringTheRun", 0, 1, false, false, 0, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AdsGame, ClosingTheAdWithItsButtonRequestsTheNextOneTheFrameAfter) {
  int videoDone = 0;
  AdsNetworkScript::VideoDone.Subscribe([&](bool) { ++videoDone; });
  LoadSalon();
  RunUntilTime(2);
  // Removes the lines of the first load, so the sequence checked at the end begins with the ad
  // opening.
  cap.Clear();
  script().ShowFullScreenAd();
  Frames(1);
  ASSERT_TRUE(net->IsInterstitialShowing());
  EXPECT_FALSE(script().IsInterReady());

  // Pointer input: press and release on the close button.
  const eng::Vec2 close = net->CloseButtonRect(engine->screen()).center();
  input.Press(close);
  input.Release(close);
  Frames(2);  // the release frame closes the ad
  EXPECT_FALSE(net->IsInterstitialShowing());
  // Still one request, because the closed event has not reached the adapter yet. In the next frame
  // the per-frame check finds Interstitial_Shown set, clears it and makes the second request.
  EXPECT_EQ(net->RequestCount(kTestInterstitial), 1);
  Frames(1);  // the closed event arrives between frames; the per-frame check requests
  EXPECT_FALSE(Ads_Script::Interstitial_Shown) << "a one-frame signal";
  EXPECT_EQ(net->RequestCount(kTestInterstitial), 2);
  Frames(10);
  EXPECT_TRUE(script().IsInterReady());
  EXPECT_EQ(videoDone, 0) << "a plain interstitial pays no reward";
  EXPECT_THAT(AdLines(),
              ElementsAre("HandleInterstitialOpened event received", "HandleInterstitialClosed event received",
                          "HandleInterstitialLoaded event received."));
}

TEST_F(AdsGame, ARewardedShowRaisesVideoDoneOnceWhenClosed) {
  LoadSalon();
  RunUntilTime(2);
  ASSERT_TRUE(script().IsInterReady());
  // The rewarded unlock's contract: subscribe, show, get true on close, unsubscribe.
  std::vector<bool> got;
  int token = 0;
  // The token is captured by reference because the callback is created before Subscribe returns
  // the value. Unsubscribing happens while the event is being raised, so the event must tolerate
  // losing the subscriber it is calling.
  token = AdsNetworkScript::VideoDone.Subscribe([&](bool status) {
    got.push_back(status);
    AdsNetworkScript::VideoDone.Unsubscribe(token);
  });
  EXPECT_TRUE(script().ShowRewardedVideoAd());
  EXPECT_TRUE(Ads_Script::rewardInterstitalAd);
  Frames(1);
  ASSERT_TRUE(net->IsInterstitialShowing());
  EXPECT_THAT(got, IsEmpty()) << "the reward waits for the close";
  ClickClose();
  EXPECT_THAT(got, ElementsAre(true));
  EXPECT_EQ(AdsNetworkScript::VideoDone.subscribers(), 0u);
  // The flag marks the next close as a rewarded one. If it stayed set, closing the plain ad shown
  // below would pay a reward too.
  EXPECT_FALSE(Ads_Script::rewardInterstitalAd) << "spent by the rewarded close";

  // A plain full-screen ad afterwards rewards no one, even a listener left behind.
  RunUntilTime(4);
  int stray = 0;
  AdsNetworkScript::VideoDone.Subscribe([&](bool) { ++stray; });
  script().ShowFullScreenAd();
  Frames(1);
  ClickClose();
  EXPECT_EQ(stray, 0);
}

TEST_F(AdsGame, ARewardedShowWithNothingLoadedDoesNothingAndSaysTrue) {
  struct Case {
    const char* name;
    bool failLoads;
    bool removeAds;
  };
  for (Case c : {Case{"load failed", true, false}, Case{"ads removed before the run", false, true}}) {
    SCOPED_TRACE(c.name);
    // The network keeps this setting and NewRun hands the store to the next engine, so both lines
    // shape the run that follows. The second case also switches the failures of the first one off.
    net->SetFailLoads(c.failLoads);
    GlobalValues::removeAds(*engine, c.removeAds ? 1 : 0);
    NewRun();
    LoadSalon();
    RunUntilTime(2);
    EXPECT_FALSE(script().IsInterReady());
    // The result is true even though no ad appears, so a caller cannot use it to tell whether a
    // reward is coming. Only VideoDone tells that.
    EXPECT_TRUE(script().ShowRewardedVideoAd());
    Frames(2);
    EXPECT_FALSE(net->IsInterstitialShowing());
    EXPECT_FALSE(Ads_Script::rewardInterstitalAd);
    EXPECT_THAT(AdLines(), IsEmpty()) << "the rewarded path logs nothing when nothing is loaded";
  }
}

TEST_F(AdsGame, ARewardedShowStillWorksAfterAdsAreRemoved) {
  LoadSalon();
  RunUntilTime(2);
  // Stored after the interstitial has loaded. The plain show is now refused, but the same loaded
  // ad remains available to the rewarded show.
  GlobalValues::removeAds(*engine, 1);
  script().ShowFullScreenAd();
  Frames(1);
  EXPECT_FALSE(net->IsInterstitialShowing());
  std::vector<bool> got;
  AdsNetworkScript::VideoDone.Subscribe([&](bool s) { got.push_back(s); });
  EXPECT_TRUE(script().ShowRewardedVideoAd());
  Frames(1);
  ASSERT_TRUE(net->IsInterstitialShowing());
  ClickClose();
  EXPECT_THAT(got, ElementsAre(true));
  RunUntilTime(6);
  // With ads removed the per-frame check no longer acts on the close signal, so the spent ad is
  // not replaced and a further rewarded show would find nothing loaded.
  EXPECT_EQ(net->RequestCount(kTestInterstitial), 1) << "no interstitial is requested once ads are removed";
  EXPECT_FALSE(script().IsInterReady());
}

TEST_F(AdsGame, ASubscriberThatThrowsDoesNotStopTheNextRequest) {
  LoadSalon();
  RunUntilTime(2);
  // The exception has to be caught around the event and logged with its text. The second request
  // counted below shows that the close was still processed to its end.
  AdsNetworkScript::VideoDone.Subscribe([](bool) { throw eng::SetupError("lock icon is gone"); });
  script().ShowRewardedVideoAd();
  Frames(1);
  ClickClose();
  Frames(1);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "VideoDone subscriber: lock icon is gone"));
  EXPECT_EQ(net->RequestCount(kTestInterstitial), 2);
}

struct FailCase {
  const char* name;
  bool failInterstitial, failBanner;
};

class AdsFailedLoads : public AdsGame, public ::testing::WithParamInterface<FailCase> {};

TEST_P(AdsFailedLoads, AreNotRetriedAndLogNothing) {
  const FailCase& c = GetParam();
  net->SetFailLoads(c.failInterstitial);
  LoadSalon();
  // Switched between the two requests, so each kind gets its own outcome: in the first row the
  // interstitial fails and the banner loads.
  net->SetFailLoads(c.failBanner);  // the banner is requested 0.5 s later
  // Thirty seconds leave ample room for a retry, so a count of 1 really means that none is made.
  RunUntilTime(30);
  EXPECT_EQ(net->RequestCount(kTestInterstitial), 1);
  EXPECT_EQ(net->RequestCount(kTestBanner), 1);
  EXPECT_EQ(script().IsInterReady(), !c.failInterstitial);
  EXPECT_EQ(Banners().size(), c.failBanner ? 0u : 1u);
  EXPECT_EQ(Ads_Script::IsBanner_Loaded, !c.failBanner);
  EXPECT_TRUE(Ads_Script::Banner_Shown) << "the delayed ShowBanner1 sets it whatever the load did";
  // The interstitial comes first because it is requested at creation, half a second before the
  // banner. A banner that loads and may be shown adds two lines, loaded and then opened.
  std::vector<std::string> expected;
  if (!c.failInterstitial) expected.push_back("HandleInterstitialLoaded event received.");
  if (!c.failBanner) {
    expected.push_back("HandleAdLoaded event received.");
    expected.push_back("HandleAdOpened event received");
  }
  EXPECT_EQ(AdLines(), expected);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);

  cap.Clear();
  script().ShowFullScreenAd();
  Frames(1);
  EXPECT_EQ(net->IsInterstitialShowing(), !c.failInterstitial);
  EXPECT_EQ(Count("Interstitial is not ready yet."), c.failInterstitial ? 1 : 0);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdsFailedLoads,
                         ::testing::Values(FailCase{"Interstitial", true, false}, FailCase{"Banner", false, true},
                                           FailCase{"Both", true, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AdsGame, RemovingAdsHidesTheBannersAndKeepsALateOneHidden) {
  // The long latency puts the removal at 1.2 s between the request and the load, so the banner
  // arrives when it is no longer wanted.
  net->SetLoadLatency(2.0);  // banner 1: requested at 0.5 s, loads at 2.5 s
  int changes = 0;
  // Adds 1 for a true and 0 for a false, so only reports of a banner becoming visible are counted.
  AdsNetworkScript::BannerChangedEvent.Subscribe([&](bool status) { changes += status; });
  LoadSalon();
  RunUntilTime(1.2);  // the delayed ShowBanner1 has run
  EXPECT_FALSE(Ads_Script::DontShowOnLoad1);

  // The menu's remove-ads action.
  GlobalValues::removeAds(*engine, 1);
  script().HideBanner1();
  script().HideBanner2();
  EXPECT_TRUE(Ads_Script::DontShowOnLoad1);
  EXPECT_TRUE(Ads_Script::DontShowOnLoad2);
  // Calling the two hide methods directly does not set this flag. It is set by the per-frame check
  // in the next frame.
  EXPECT_FALSE(Ads_Script::Hide_Banner);
  Frames(1);
  EXPECT_TRUE(Ads_Script::Hide_Banner) << "the per-frame check hides them once more";

  RunUntilTime(4);
  EXPECT_THAT(Banners(), IsEmpty()) << "the late banner arrived visible";
  EXPECT_TRUE(adapter().bannerView1->HasAd());
  EXPECT_TRUE(Ads_Script::IsBanner_Loaded);
  // The flag is true while no banner is on screen, so it follows the load and says nothing about
  // what the player sees. Banners() gives the real state.
  EXPECT_TRUE(script().isBannerVisible1);
  EXPECT_EQ(changes, 1);

  // Nothing more is requested or shown.
  script().CallMethod("RequestBanner1");
  eng::SendMessage(script().node(), "Show_Interstitial_Ads");
  script().ShowFullScreenAd();
  Frames(2);
  EXPECT_FALSE(net->IsInterstitialShowing());
  EXPECT_EQ(net->RequestCount(kTestBanner), 1);
  EXPECT_EQ(Count("Interstitial is not ready yet."), 0);
}

TEST_F(AdsGame, ThePerFrameCheckHidesTheBannersOnlyForAStoredOne) {
  for (int stored : {1, 2}) {
    SCOPED_TRACE(stored);
    NewRun();
    // The store survives NewRun, so the second round would start with the 1 left by the first and
    // never request a banner. The reset must therefore come before LoadSalon.
    GlobalValues::removeAds(*engine, 0);
    LoadSalon();
    RunUntilTime(2);
    ASSERT_EQ(Banners().size(), 1u);
    GlobalValues::removeAds(*engine, stored);
    Frames(3);
    // The check hides banners for exactly 1. A stored 2 leaves the visible banner and its flags
    // untouched.
    EXPECT_EQ(Ads_Script::Hide_Banner, stored == 1);
    EXPECT_EQ(Banners().size(), stored == 1 ? 0u : 1u);
    EXPECT_EQ(Ads_Script::DontShowOnLoad1, stored == 1);
  }
}

struct BannerCase {
  const char* name;
  int banner;  // 1 top, 2 bottom
  eng::AdPosition position;
  bool shownOnLoad;  // DontShowOnLoad1 starts false, DontShowOnLoad2 true
};

class AdsBanners : public AdsGame, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(AdsBanners, LoadAtTheirEdgeAndObeyDontShowOnLoad) {
  const BannerCase& c = GetParam();
  // A run that starts with ads removed never schedules the delayed banner calls, so after the
  // value is put back to 0 only the requests made by this test reach the banners.
  GlobalValues::removeAds(*engine, 1);  // keep the orchestration's own requests out of the way
  LoadSalon();
  Frames(1);
  GlobalValues::removeAds(*engine, 0);
  // The per-frame check hid both banners; back to the flags of a fresh run.
  Ads_Script::DontShowOnLoad1 = false;
  Ads_Script::DontShowOnLoad2 = true;
  auto& a = adapter();
  // Reads the field afresh on every call, because a new request replaces the view object and a
  // saved pointer would go stale.
  auto view = [&] { return c.banner == 1 ? a.bannerView1.get() : a.bannerView2.get(); };
  auto visible = [&] { return c.banner == 1 ? script().isBannerVisible1 : script().isBannerVisible2; };

  // Showing before any request shows nothing but still records the show.
  c.banner == 1 ? a.ShowBanner1() : a.ShowBanner2();
  EXPECT_TRUE(Ads_Script::Banner_Shown);
  EXPECT_EQ(view(), nullptr);
  // Cleared so that the check after the load shows what the load itself did: the top banner sets
  // it again, while the held-back bottom one leaves it false.
  Ads_Script::Banner_Shown = false;

  c.banner == 1 ? a.RequestBanner1() : a.RequestBanner2();
  ASSERT_NE(view(), nullptr);
  EXPECT_EQ(view()->position(), c.position);
  Frames(20);
  EXPECT_TRUE(Ads_Script::IsBanner_Loaded);
  EXPECT_TRUE(visible());
  EXPECT_EQ(Ads_Script::Banner_Shown, c.shownOnLoad);
  ASSERT_EQ(Banners().size(), c.shownOnLoad ? 1u : 0u);
  if (!c.shownOnLoad) {
    // Showing clears the hold flag and reveals the loaded banner at once; no frame runs before the
    // next checks.
    c.banner == 1 ? script().ShowBanner1() : script().ShowBanner2();
    EXPECT_EQ(c.banner == 1 ? Ads_Script::DontShowOnLoad1 : Ads_Script::DontShowOnLoad2, false);
    ASSERT_EQ(Banners().size(), 1u);
  }
  EXPECT_EQ(Banners()[0].rect, eng::AdNetwork::BannerRect(engine->screen(), eng::AdSize::Banner, c.position));

  // A second request hides the old view at once and replaces it.
  const eng::AdId old = view()->id();
  c.banner == 1 ? a.RequestBanner1() : a.RequestBanner2();
  EXPECT_NE(view()->id(), old);
  EXPECT_THAT(Banners(), IsEmpty());
  Frames(20);
  // Holds for the bottom banner as well, because showing it earlier cleared its hold flag and the
  // replacement may now appear on load.
  ASSERT_EQ(Banners().size(), 1u);
  EXPECT_EQ(Banners()[0].id, view()->id());

  c.banner == 1 ? script().HideBanner1() : script().HideBanner2();
  EXPECT_THAT(Banners(), IsEmpty());
  EXPECT_TRUE(c.banner == 1 ? Ads_Script::DontShowOnLoad1 : Ads_Script::DontShowOnLoad2);
}

INSTANTIATE_TEST_SUITE_P(Cases, AdsBanners,
                         ::testing::Values(BannerCase{"Top", 1, eng::AdPosition::Top, true},
                                           BannerCase{"Bottom", 2, eng::AdPosition::Bottom, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(AdsGame, ARequestWhileTheLastIsStillLoadingGetsOneLoad) {
  LoadSalon();
  RunUntilTime(0.6);  // banner 1 requested, not loaded yet
  ASSERT_EQ(net->RequestCount(kTestBanner), 1);
  ASSERT_FALSE(adapter().bannerView1->HasAd());
  // Replaces the view whose load is still under way. The old load must then report nothing, or the
  // loaded and opened lines would each appear twice.
  adapter().RequestBanner1();
  RunUntilTime(3);
  EXPECT_EQ(Count("HandleAdLoaded event received."), 1);
  EXPECT_EQ(Count("HandleAdOpened event received"), 1);
  EXPECT_EQ(Banners().size(), 1u);
}

TEST_F(AdsGame, AdsCallingSendsTheMessageToTheAdsNode) {
  using Call = void (AdsCalling::*)();
  // Both buttons are expected to behave alike: even rewardVideoAds puts up a plain interstitial
  // and leaves the reward flag false, so closing it pays nothing.
  for (Call call : {&AdsCalling::googleInterstitialAds, &AdsCalling::rewardVideoAds}) {
    NewRun();
    eng::Node& button = world().CreateNode("Button");
    AdsCalling& calling = button.AddComponent<AdsCalling>();
    cap.Clear();
    (calling.*call)();  // no "Ads" node yet: nothing happens
    EXPECT_EQ(cap.lines().size(), 0u);
    // The reference can report that its component is gone, where a plain pointer would dangle once
    // the scene load destroys the button. The test then builds a new button to go on with.
    eng::Ref<AdsCalling> ref = &calling;
    LoadSalon();
    EXPECT_FALSE(ref.alive()) << "the scene load replaced the button";
    AdsCalling& again = world().CreateNode("Button").AddComponent<AdsCalling>();
    RunUntilTime(2);
    (again.*call)();
    Frames(1);
    EXPECT_TRUE(net->IsInterstitialShowing());
    EXPECT_FALSE(Ads_Script::rewardInterstitalAd);
    ClickClose();
  }
}

TEST_F(AdsGame, DestroyingTheAdsNodeWithLoadsPendingLeavesNoCallback) {
  LoadSalon();
  RunUntilTime(0.6);  // the interstitial has loaded, banner 1 is loading
  // Guards the test itself: with nothing pending, the checks after the destruction would pass
  // without proving anything.
  ASSERT_GT(net->pendingEvents(), 0u);
  eng::Ref<AdsNetworkScript> adapterRef = &adapter();
  cap.Clear();
  world().Destroy(*world().Find("Ads"));
  Frames(1);
  EXPECT_FALSE(adapterRef.alive());
  EXPECT_FALSE(Ads_Script::current.alive());
  EXPECT_EQ(net->pendingEvents(), 0u);
  RunUntilTime(5);
  // Covers every log level for over four seconds after the destruction, so a late load event that
  // still reached a handler would show up as a line.
  EXPECT_THAT(cap.lines(), IsEmpty());
  EXPECT_THAT(net->Overlays(engine->screen()), IsEmpty());
}

TEST_F(AdsGame, ASceneLoadWithLoadsPendingKeepsTheAdsNodeAndItsLoads) {
  LoadSalon();
  RunUntilTime(0.6);
  // Comes while banner 1 is still loading. The single loaded line at the end shows that the load
  // was neither dropped with the old scene nor started again.
  world().LoadScene("Piercing");
  RunUntilTime(3);
  EXPECT_EQ(AdsNodes(), 1);
  EXPECT_EQ(Banners().size(), 1u);
  EXPECT_EQ(Count("HandleAdLoaded event received."), 1);
}

TEST_F(AdsGame, SetUpErrorsAreLoggedWithTheNodeAndTheGameGoesOn) {
  struct Case {
    const char* name;
    Template t;
    const char* error;
  };
  const Case cases[] = {
      {"adapter not linked", {.linkAdapter = false}, "Ads_Script on /Ads (Start): reference is not set"},
      {"no orchestration", {.withOrchestration = false}, "AdsNetworkScript on /Ads (ad event): reference is not set"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    NewRun();
    LoadSalon(c.t);
    // The adapter requests nothing by itself. This request makes a load event arrive, and its
    // handler then fails on the missing orchestration, which is logged under the ad event instead
    // of stopping the game.
    if (!c.t.withOrchestration) world().Find("Ads")->GetComponent<AdsNetworkScript>()->RequestBanner1();
    RunUntilTime(3);
    EXPECT_TRUE(cap.Contains(eng::log::Level::Error, c.error)) << (cap.lines().empty() ? "" : cap.lines()[0].text);
  }
}

TEST_F(AdsGame, ThePerFrameCheckConsumesTheRewardedVideoSignal) {
  LoadSalon();
  RunUntilTime(2);
  const auto before = net->requests();
  // Set by hand in place of a closed rewarded video. One frame is enough for the check to clear
  // it.
  Ads_Script::Reward_Video_Shown = true;
  Frames(1);
  EXPECT_FALSE(Ads_Script::Reward_Video_Shown);
  EXPECT_EQ(net->requests(), before) << "RequestRewardBasedVideo requests nothing";

  GlobalValues::removeAds(*engine, 1);
  Ads_Script::Reward_Video_Shown = true;
  Ads_Script::Interstitial_Shown = true;
  Frames(3);
  // Both signals stay set after three frames, so the check returns before looking at them when ads
  // are removed.
  EXPECT_TRUE(Ads_Script::Reward_Video_Shown) << "with ads removed the check does nothing else";
  EXPECT_TRUE(Ads_Script::Interstitial_Shown);
  EXPECT_EQ(net->requests(), before);
}

// The handlers no SDK event is bound to, called as the SDK would.
TEST(AdsNetworkScriptHandlers, UnboundHandlersLogTheirExactTexts) {
  // There is no fixture here, so the test resets the statics itself at both ends; flags and
  // subscribers would otherwise carry over between tests.
  ResetGameStatics();
  eng::Engine engine;
  // The node has no Ads_Script. The handlers called below get by without one, as they touch only
  // static state, the log and the adapter itself.
  AdsNetworkScript& a = engine.world().CreateNode("Ads").AddComponent<AdsNetworkScript>();
  std::vector<bool> done, banner;
  AdsNetworkScript::VideoDone.Subscribe([&](bool s) { done.push_back(s); });
  AdsNetworkScript::BannerChangedEvent.Subscribe([&](bool s) { banner.push_back(s); });
  const eng::AdEventArgs args;

  struct Case {
    std::function<void()> call;
    std::vector<std::string> lines;
  };
  // The order of the rows matters, because the event values pile up across them and are compared
  // as one sequence afterwards. The amounts 10 and 2.5 check that numbers are written without
  // trailing zeros.
  const Case cases[] = {
      {[&] { a.HandleAdLeftApplication(args); }, {"HandleAdLeftApplication event received"}},
      {[&] { a.HandleInterstitialLeftApplication(args); }, {"HandleInterstitialLeftApplication event received"}},
      {[&] { a.HandleRewardBasedVideoLoaded(args); }, {"HandleRewardBasedVideoLoaded event received."}},
      {[&] { a.HandleRewardBasedVideoFailedToLoad(args); }, {}},
      {[&] { a.HandleInterstitialFailedToLoad(args); }, {}},
      {[&] { a.HandleAdFailedToLoad(args); }, {}},
      {[&] { a.HandleRewardBasedVideoOpened(args); }, {"HandleRewardBasedVideoOpened event received"}},
      {[&] { a.HandleRewardBasedVideoStarted(args); }, {"HandleRewardBasedVideoStarted event received"}},
      {[&] { a.HandleRewardBasedVideoClosed(args); }, {"HandleRewardBasedVideoClosed event received"}},
      {[&] { a.HandleRewardBasedVideoRewarded(args, 10, "coins"); },
       {"Rewarded..", "HandleRewardBasedVideoRewarded event received for 10 coins"}},
      {[&] { a.HandleRewardBasedVideoRewarded(args, 2.5, "gems"); },
       {"Rewarded..", "HandleRewardBasedVideoRewarded event received for 2.5 gems"}},
      {[&] { a.HandleRewardBasedVideoLeftApplication(args); },
       {"HandleRewardBasedVideoLeftApplication event received"}},
      {[&] { a.ShowRewardBasedVideo(); }, {"Reward based video ad is not ready yet."}},
      {[&] { a.ShowInterstitial(); }, {"Interstitial is not ready yet."}},
  };
  for (const Case& c : cases) {
    // A fresh capture for each row, so its lines come from that one call alone.
    eng::log::Capture cap;
    c.call();
    std::vector<std::string> lines;
    for (auto& l : cap.lines()) {
      EXPECT_EQ(l.level, eng::log::Level::Info) << l.text;
      lines.push_back(l.text);
    }
    EXPECT_EQ(lines, c.lines);
  }
  EXPECT_THAT(done, ElementsAre(false, true, true));  // closed, then the two rewards
  EXPECT_THAT(banner, ElementsAre(false));            // left application
  // No frame runs in this test, so the signal stays set with no per-frame check to consume it.
  EXPECT_TRUE(Ads_Script::Reward_Video_Shown);
  EXPECT_FALSE(Ads_Script::Interstitial_Shown);

  EXPECT_FALSE(a.isInterReady()) << "before any request";
  EXPECT_FALSE(a.checkInter());
  a.RequestRewardBasedVideo();
  AdsNetworkScript::OutputMessage("hello");
  EXPECT_EQ(AdsNetworkScript::outputMessage, "hello");

  ResetGameStatics();
}

TEST(AdsNetworkScriptHandlers, InterstitialClosedWithoutARewardOnlySetsTheSignal) {
  ResetGameStatics();
  eng::Engine engine;
  AdsNetworkScript& a = engine.world().CreateNode("Ads").AddComponent<AdsNetworkScript>();
  int raised = 0;
  AdsNetworkScript::VideoDone.Subscribe([&](bool) { ++raised; });
  eng::log::Capture cap;
  // The reset left the reward flag false, so this counts as the close of a plain ad: the signal is
  // set for the next request and VideoDone is not raised.
  a.HandleInterstitialClosed({});
  EXPECT_EQ(raised, 0);
  EXPECT_TRUE(Ads_Script::Interstitial_Shown);
  ASSERT_EQ(cap.lines().size(), 1u);
  EXPECT_EQ(cap.lines()[0].text, "HandleInterstitialClosed event received");
  ResetGameStatics();
}

}  // namespace
