/*
 * Decides when the ad adapter behind `ads` is asked for banners and interstitials, with the stored
 * removeAds value gating the requests. Start schedules the first banner and loads the first
 * interstitial; Update then consumes the static "shown" flags to load the next ad. Ads creates the
 * persistent node, and AdsCalling reaches it by node name and message.
 */
#include "game/shell/ads_script.h"

#include "game/shell/ads_network_script.h"
#include "game/state/global_values.h"
#include "platform/core/node.h"
#include "platform/core/world.h"

void Ads_Script::Start() {
  current = this;
  node().world().DontDestroyOnLoad(node());
  if (GlobalValues::removeAds(ctx()) != 0) return;
  // Both calls go by name, so the methods must stay registered in Bind. The show follows the
  // request by half a second (0.5 s, then 1.0 s).
  Invoke("RequestBanner1", 0.5);
  Invoke("ShowBanner1", 1.0);
  ads->RequestInterstitial();
}

void Ads_Script::RequestBanner1() {
  if (GlobalValues::removeAds(ctx()) == 0) ads->RequestBanner1();
}

void Ads_Script::RequestBanner2() {
  if (GlobalValues::removeAds(ctx()) == 0) ads->RequestBanner2();
}

void Ads_Script::ShowBanner1() {
  ads->ShowBanner1();
  DontShowOnLoad1 = false;
}

void Ads_Script::ShowBanner2() {
  ads->ShowBanner2();
  DontShowOnLoad2 = false;
}

void Ads_Script::HideBanner1() {
  ads->HideBanner1();
  DontShowOnLoad1 = true;
}

void Ads_Script::HideBanner2() {
  ads->HideBanner2();
  DontShowOnLoad2 = true;
}

void Ads_Script::Update() {
  const int removed = GlobalValues::removeAds(ctx());
  if (removed != 0) {
    // Hide_Banner is a latch: without it the banners would be hidden again on each frame while
    // removeAds is 1.
    if (removed == 1 && !Hide_Banner) {
      Hide_Banner = true;
      HideBanner1();
      HideBanner2();
    }
    return;
  }
  if (Interstitial_Shown) {
    // Clearing the flag before the request makes one show lead to one request, not one per frame.
    Interstitial_Shown = false;
    ads->RequestInterstitial();
  }
  if (Reward_Video_Shown) {
    Reward_Video_Shown = false;
    ads->RequestRewardBasedVideo();
  }
}

void Ads_Script::Show_Interstitial_Ads() {
  if (GlobalValues::removeAds(ctx()) == 0) ads->ShowInterstitial();
}

void Ads_Script::Show_Video_Ads() {
  if (GlobalValues::removeAds(ctx()) == 0) ads->ShowInterstitial();
}

void Ads_Script::ShowFullScreenAd() {
  if (ads->isInterReady()) {
    Show_Interstitial_Ads();
  } else {
    Show_Video_Ads();
  }
}

bool Ads_Script::ShowRewardedVideoAd() {
  if (ads->isInterReady()) {
    rewardInterstitalAd = true;
    ads->ShowInterstitial();
  }
  return true;
}

bool Ads_Script::IsInterReady() { return ads->isInterReady(); }

void Ads::Start() {
  if (GlobalValues::adsActive) return;
  eng::Node& node = myAds.Instantiate(this->node().world());
  // AdsCalling finds the node by exactly this name.
  node.SetName("Ads");
  GlobalValues::adsActive = true;
}

void AdsCalling::googleInterstitialAds() {
  // A missing "Ads" node is ignored.
  if (eng::Node* ads = node().world().Find("Ads")) eng::SendMessage(*ads, "Show_Interstitial_Ads");
}

void AdsCalling::rewardVideoAds() {
  if (eng::Node* ads = node().world().Find("Ads")) eng::SendMessage(*ads, "Show_Interstitial_Ads");
}
