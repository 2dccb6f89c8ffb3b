// Ad orchestration on the persistent "Ads" node: one top banner shortly after start,
// one interstitial kept loaded and shown on request, a rewarded show that reuses the
// interstitial, and nothing at all once the player has removed ads.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/template.h"

class AdsNetworkScript;

class Ads_Script : public eng::Behaviour {
  ENG_BEHAVIOUR(Ads_Script)
 public:
  eng::Ref<AdsNetworkScript> ads;
  // request_banner, Need_Interstitial_Ads, Need_video_Ads, timer and count are never
  // read, Banner_Shown, IsBanner_Loaded and isBannerVisible1/2 only written: kept for
  // their names.
  static inline bool request_banner = true;
  static inline bool Need_Interstitial_Ads = false;
  static inline bool Need_video_Ads = false;
  float timer = 5;
  static inline bool Hide_Banner = false;
  static inline bool Banner_Shown = false;
  static inline bool IsBanner_Loaded = false;
  static inline bool Interstitial_Shown = false;
  static inline bool Reward_Video_Shown = false;
  static inline bool DontShowOnLoad1 = false;
  static inline bool DontShowOnLoad2 = true;
  bool isBannerVisible1 = false;
  bool isBannerVisible2 = false;
  static inline eng::Ref<Ads_Script> current;
  int count = 0;
  static inline bool rewardInterstitalAd = false;

  static void ResetStaticState() {
    request_banner = true;
    Need_Interstitial_Ads = Need_video_Ads = false;
    Hide_Banner = Banner_Shown = IsBanner_Loaded = false;
    Interstitial_Shown = Reward_Video_Shown = false;
    DontShowOnLoad1 = false;
    DontShowOnLoad2 = true;
    current.reset();
    rewardInterstitalAd = false;
  }

  void Start() override;
  void Update() override;
  void ShowFullScreenAd();
  bool ShowRewardedVideoAd();
  bool IsInterReady();
  void HideBanner1();
  void HideBanner2();
  void ShowBanner1();
  void ShowBanner2();

  static void Bind(eng::ClassBinder<Ads_Script>& b) {
    b.Method("RequestBanner1", &Ads_Script::RequestBanner1);
    b.Method("ShowBanner1", &Ads_Script::ShowBanner1);
    b.Method("Show_Interstitial_Ads", &Ads_Script::Show_Interstitial_Ads);
  }

 private:
  void RequestBanner1();
  void RequestBanner2();
  void Show_Interstitial_Ads();
  void Show_Video_Ads();
};

// Creates the persistent ads node once per run.
class Ads : public eng::Behaviour {
  ENG_BEHAVIOUR(Ads)
 public:
  eng::Template myAds;
  void Start() override;
};

// For scene buttons: asks the "Ads" node for an interstitial by message.
class AdsCalling : public eng::Behaviour {
  ENG_BEHAVIOUR(AdsCalling)
 public:
  void googleInterstitialAds();
  void rewardVideoAds();
  static void Bind(eng::ClassBinder<AdsCalling>& b) {
    b.Method("googleInterstitialAds", &AdsCalling::googleInterstitialAds);
    b.Method("rewardVideoAds", &AdsCalling::rewardVideoAds);
  }
};
