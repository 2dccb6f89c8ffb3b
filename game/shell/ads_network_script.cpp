/*
 * Creates the banner views and the interstitial and turns their SDK events into flags on
 * Ads_Script and raises of the static events. Each request builds a new ad object, adds the
 * handlers through Bound and starts the load last. What happens next is driven by events: a loaded
 * banner shows or stays hidden by its DontShowOnLoad flag, and a closed interstitial pays out if
 * it was marked as rewarded. Show and hide calls act on the object of the latest request and do
 * nothing to a view that was never requested.
 */
#include "game/shell/ads_network_script.h"

#include <sstream>

#include "game/shell/ads_script.h"
#include "game/state/global_values.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

// The production ids are copied here, so a later change in GlobalValues does not reach this
// object. The choice between them and the test ids is made at each request, so a change of
// EnableTestAds counts from the next request on.
AdsNetworkScript::AdsNetworkScript()
    : BannerId(GlobalValues::bannerID1), InterstitialId(GlobalValues::interstitialID), VideoId(GlobalValues::videoID) {}

eng::AdEvent::Handler AdsNetworkScript::Bound(void (AdsNetworkScript::*handler)(const Args&)) {
  // The lambda captures this reference and not the bare pointer, because an SDK event can arrive
  // after the behaviour is gone; get() then yields null and the event is dropped.
  eng::Ref<AdsNetworkScript> self = this;
  return [self, handler](const Args& args) {
    if (AdsNetworkScript* s = self.get()) s->node().world().Guard(s, "ad event", [&] { (s->*handler)(args); });
  };
}

void AdsNetworkScript::RequestBanner1() {
  if (bannerView1) bannerView1->Hide();
  // Replacing the old view destroys it, so a load it still had pending never arrives.
  bannerView1 =
      std::make_unique<eng::BannerView>(ctx().services(), BannerUnit(), eng::AdSize::Banner, eng::AdPosition::Top);
  // The handlers go on before LoadAd, so that no result of the load can arrive unheard. They
  // belong to this view, which is why each request has to add them again.
  bannerView1->OnAdLoaded.Add(Bound(&AdsNetworkScript::HandleAdLoaded1));
  bannerView1->OnAdFailedToLoad.Add(Bound(&AdsNetworkScript::HandleAdFailedToLoad));
  bannerView1->OnAdLoaded.Add(Bound(&AdsNetworkScript::HandleAdOpened1));
  bannerView1->OnAdClosed.Add(Bound(&AdsNetworkScript::HandleAdClosed1));
  bannerView1->LoadAd(createAdRequest());
}

// Same steps as RequestBanner1 for the bottom view. The two views are independent: requesting one
// leaves the other as it is.
void AdsNetworkScript::RequestBanner2() {
  if (bannerView2) bannerView2->Hide();
  bannerView2 =
      std::make_unique<eng::BannerView>(ctx().services(), BannerUnit(), eng::AdSize::Banner, eng::AdPosition::Bottom);
  bannerView2->OnAdLoaded.Add(Bound(&AdsNetworkScript::HandleAdLoaded2));
  bannerView2->OnAdFailedToLoad.Add(Bound(&AdsNetworkScript::HandleAdFailedToLoad));
  bannerView2->OnAdLoaded.Add(Bound(&AdsNetworkScript::HandleAdOpened2));
  bannerView2->OnAdClosed.Add(Bound(&AdsNetworkScript::HandleAdClosed2));
  bannerView2->LoadAd(createAdRequest());
}

void AdsNetworkScript::ShowBanner1() {
  if (bannerView1) bannerView1->Show();
  // Set even when there is no view yet, so it records that a show was asked for, not that a banner
  // is on screen.
  Ads_Script::Banner_Shown = true;
}

void AdsNetworkScript::ShowBanner2() {
  if (bannerView2) bannerView2->Show();
  Ads_Script::Banner_Shown = true;
}

// The view is kept, so ShowBanner1 can bring it back without a new request.
void AdsNetworkScript::HideBanner1() {
  if (bannerView1) bannerView1->Hide();
}

void AdsNetworkScript::HideBanner2() {
  if (bannerView2) bannerView2->Hide();
}

// Replaces the previous interstitial even if that one was loaded and not yet shown; isInterReady
// then depends on the new load alone.
void AdsNetworkScript::RequestInterstitial() {
  interstitial = std::make_unique<eng::InterstitialAd>(ctx().services(), InterstitialUnit());
  interstitial->OnAdLoaded.Add(Bound(&AdsNetworkScript::HandleInterstitialLoaded));
  interstitial->OnAdFailedToLoad.Add(Bound(&AdsNetworkScript::HandleInterstitialFailedToLoad));
  interstitial->OnAdOpening.Add(Bound(&AdsNetworkScript::HandleInterstitialOpened));
  interstitial->OnAdClosed.Add(Bound(&AdsNetworkScript::HandleInterstitialClosed));
  interstitial->LoadAd(createAdRequest());
}

// False before the first request as well as while a load is still pending.
bool AdsNetworkScript::isInterReady() const { return interstitial && interstitial->IsLoaded(); }
bool AdsNetworkScript::checkInter() const { return interstitial && interstitial->IsLoaded(); }

// When nothing is loaded this only logs: it neither starts a request nor keeps the show for later.
void AdsNetworkScript::ShowInterstitial() {
  if (interstitial && interstitial->IsLoaded()) {
    interstitial->Show();
  } else {
    eng::log::Info("Interstitial is not ready yet.");
  }
}

void AdsNetworkScript::ShowRewardBasedVideo() { eng::log::Info("Reward based video ad is not ready yet."); }

void AdsNetworkScript::HandleAdLoaded1(const Args&) {
  Ads_Script::IsBanner_Loaded = true;
  // Read when the load finishes, not when it is requested, so a change made in between still
  // decides whether this banner appears.
  if (Ads_Script::DontShowOnLoad1) {
    if (bannerView1) bannerView1->Hide();
  } else {
    ShowBanner1();
  }
  eng::log::Info("HandleAdLoaded event received.");
}

void AdsNetworkScript::HandleAdOpened1(const Args&) {
  // The event goes out before the flag is set, so a subscriber that reads isBannerVisible1 here
  // still sees the earlier value. On close the order is reversed, and subscribers see false.
  BannerChangedEvent.Raise(true);
  Ads_Script::current->isBannerVisible1 = true;
  eng::log::Info("HandleAdOpened event received");
}

void AdsNetworkScript::HandleAdClosed1(const Args&) {
  Ads_Script::current->isBannerVisible1 = false;
  BannerChangedEvent.Raise(false);
  eng::log::Info("HandleAdClosed event received");
}

void AdsNetworkScript::HandleAdLoaded2(const Args&) {
  Ads_Script::IsBanner_Loaded = true;
  // DontShowOnLoad2 starts as true, unlike DontShowOnLoad1, so by default the bottom banner loads
  // hidden and waits for ShowBanner2.
  if (Ads_Script::DontShowOnLoad2) {
    if (bannerView2) bannerView2->Hide();
  } else {
    ShowBanner2();
  }
  eng::log::Info("HandleAdLoaded event received.");
}

void AdsNetworkScript::HandleAdOpened2(const Args&) {
  // Both banners raise this same event with only a status, so a subscriber cannot tell from it
  // which of the two changed.
  BannerChangedEvent.Raise(true);
  Ads_Script::current->isBannerVisible2 = true;
  eng::log::Info("HandleAdOpened event received");
}

void AdsNetworkScript::HandleAdClosed2(const Args&) {
  Ads_Script::current->isBannerVisible2 = false;
  BannerChangedEvent.Raise(false);
  eng::log::Info("HandleAdClosed event received");
}

void AdsNetworkScript::HandleAdClosing(const Args&) { eng::log::Info("HandleAdClosing event received"); }

void AdsNetworkScript::HandleAdLeftApplication(const Args&) {
  BannerChangedEvent.Raise(false);
  eng::log::Info("HandleAdLeftApplication event received");
}

void AdsNetworkScript::HandleInterstitialLoaded(const Args&) {
  eng::log::Info("HandleInterstitialLoaded event received.");
}

void AdsNetworkScript::HandleInterstitialOpened(const Args&) {
  eng::log::Info("HandleInterstitialOpened event received");
}

void AdsNetworkScript::HandleInterstitialClosing(const Args&) {
  Ads_Script::Interstitial_Shown = true;
  eng::log::Info("HandleInterstitialClosing event received");
}

void AdsNetworkScript::HandleInterstitialClosed(const Args&) {
  eng::log::Info("HandleInterstitialClosed event received");
  if (Ads_Script::rewardInterstitalAd) {
    // Only the rewarded show pays out: a later plain interstitial must not reward a
    // subscriber that is still listening.
    Ads_Script::rewardInterstitalAd = false;
    // The flag is cleared before this raise, so a subscriber that marks another rewarded show from
    // inside the event keeps its mark. Clearing afterwards would wipe it.
    VideoDone.Raise(true);
  }
  // Set for plain and rewarded shows alike, and after the raise, so VideoDone subscribers still
  // see the earlier value.
  Ads_Script::Interstitial_Shown = true;
}

void AdsNetworkScript::HandleInterstitialLeftApplication(const Args&) {
  eng::log::Info("HandleInterstitialLeftApplication event received");
}

void AdsNetworkScript::HandleRewardBasedVideoLoaded(const Args&) {
  eng::log::Info("HandleRewardBasedVideoLoaded event received.");
}

void AdsNetworkScript::HandleRewardBasedVideoOpened(const Args&) {
  eng::log::Info("HandleRewardBasedVideoOpened event received");
}

void AdsNetworkScript::HandleRewardBasedVideoStarted(const Args&) {
  eng::log::Info("HandleRewardBasedVideoStarted event received");
}

void AdsNetworkScript::HandleRewardBasedVideoClosed(const Args&) {
  Ads_Script::Reward_Video_Shown = true;
  VideoDone.Raise(false);
  eng::log::Info("HandleRewardBasedVideoClosed event received");
}

// Subscribers learn only that the reward is due; amount and type go no further than the log.
void AdsNetworkScript::HandleRewardBasedVideoRewarded(const Args&, double amount, const std::string& type) {
  VideoDone.Raise(true);
  eng::log::Info("Rewarded..");
  // A stream drops trailing zeros: 10.0 is logged as "10", where std::to_string would give
  // "10.000000".
  std::ostringstream amountText;
  amountText << amount;  // the platform's default text form of a double
  eng::log::Info("HandleRewardBasedVideoRewarded event received for " + amountText.str() + " " + type);
}

void AdsNetworkScript::HandleRewardBasedVideoLeftApplication(const Args&) {
  eng::log::Info("HandleRewardBasedVideoLeftApplication event received");
}
