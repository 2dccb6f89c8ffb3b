// The only class that talks to the ad-network SDK: two banner views (top, bottom),
// one interstitial, the choice between test and production units, and the static
// events through which finished shows reach the game.
#pragma once

#include <exception>
#include <functional>
#include <map>
#include <memory>
#include <string>

#include "platform/core/behaviour.h"
#include "platform/log/log.h"
#include "platform/services/ads.h"

// The ad network's published test units; a build may name others.
#ifndef SALON_AD_BANNER_TEST_UNIT
#define SALON_AD_BANNER_TEST_UNIT "ca-app-pub-3940256099942544/6300978111"
#endif
#ifndef SALON_AD_INTERSTITIAL_TEST_UNIT
#define SALON_AD_INTERSTITIAL_TEST_UNIT "ca-app-pub-3940256099942544/1033173712"
#endif
#ifndef SALON_AD_VIDEO_TEST_UNIT
#define SALON_AD_VIDEO_TEST_UNIT "ca-app-pub-3940256099942544/5224354917"
#endif

// A static event with subscribe and unsubscribe. Raising runs the subscribers of the
// moment in subscription order (one that unsubscribes during the raise still runs this
// time, one added during it runs from the next raise on); raising with no subscribers
// does nothing. A subscriber that throws is logged and the others still run, so the
// adapter's own steps after the raise are never skipped.
template <class Delegate>
class StaticEvent {
 public:
  using Handler = Delegate;
  explicit StaticEvent(const char* name) : name_(name) {}
  // Returns a token for Unsubscribe.
  int Subscribe(Handler h) {
    handlers_.emplace(next_, std::move(h));
    return next_++;
  }
  void Unsubscribe(int token) { handlers_.erase(token); }
  template <class... A>
  void Raise(A... args) {
    const auto copy = handlers_;
    for (auto& [token, h] : copy) {
      try {
        h(args...);
      } catch (const std::exception& e) {
        eng::log::Error(std::string(name_) + " subscriber: " + e.what());
      }
    }
  }
  [[nodiscard]] size_t subscribers() const { return handlers_.size(); }
  void Clear() { handlers_.clear(); }

 private:
  const char* name_;
  std::map<int, Handler> handlers_;
  int next_ = 1;
};

class AdsNetworkScript : public eng::Behaviour {
  ENG_BEHAVIOUR(AdsNetworkScript)
 public:
  // status true: watched to the end, the reward is due; false: closed without a reward.
  using VideoWatched = std::function<void(bool status)>;
  // status true: a banner became visible; false: it went away.
  using BannerDelegate = std::function<void(bool status)>;

  std::unique_ptr<eng::BannerView> bannerView1;
  std::unique_ptr<eng::BannerView> bannerView2;
  std::unique_ptr<eng::InterstitialAd> interstitial;
  float deltaTime = 0;  // kept for its name: nothing reads or writes it
  static inline std::string outputMessage;
  static inline StaticEvent<VideoWatched> VideoDone{"VideoDone"};
  static inline StaticEvent<BannerDelegate> BannerChangedEvent{"BannerChangedEvent"};
  // The value the ads node template ships with comes from the build (SALON_ENABLE_TEST_ADS).
  static constexpr bool kShippedEnableTestAds = SALON_ENABLE_TEST_ADS;
  bool EnableTestAds = true;
  std::string BannerId;
  std::string InterstitialId;
  std::string VideoId;  // kept for its name: no request uses it
  std::string BannerIdTest = SALON_AD_BANNER_TEST_UNIT;
  std::string InterstitialIdTest = SALON_AD_INTERSTITIAL_TEST_UNIT;
  std::string VideoIdTest = SALON_AD_VIDEO_TEST_UNIT;  // kept for its name: no request uses it

  AdsNetworkScript();
  static void ResetStaticState() {
    outputMessage.clear();
    VideoDone.Clear();
    BannerChangedEvent.Clear();
  }

  void RequestBanner1();
  void RequestBanner2();
  void ShowBanner1();
  void ShowBanner2();
  void HideBanner1();
  void HideBanner2();
  void RequestInterstitial();
  [[nodiscard]] bool isInterReady() const;
  void ShowInterstitial();
  void RequestRewardBasedVideo() {}
  [[nodiscard]] bool checkInter() const;
  void ShowRewardBasedVideo();
  static void OutputMessage(const std::string& message) { outputMessage = message; }

  // SDK event handlers.
  using Args = eng::AdEventArgs;
  void HandleAdLoaded1(const Args&);
  void HandleAdOpened1(const Args&);
  void HandleAdClosed1(const Args&);
  void HandleAdLoaded2(const Args&);
  void HandleAdOpened2(const Args&);
  void HandleAdClosed2(const Args&);
  void HandleAdFailedToLoad(const Args&) {}
  void HandleAdLeftApplication(const Args&);
  void HandleInterstitialLoaded(const Args&);
  void HandleInterstitialFailedToLoad(const Args&) {}
  void HandleInterstitialOpened(const Args&);
  void HandleInterstitialClosed(const Args&);
  void HandleInterstitialLeftApplication(const Args&);
  void HandleRewardBasedVideoLoaded(const Args&);
  void HandleRewardBasedVideoFailedToLoad(const Args&) {}
  void HandleRewardBasedVideoOpened(const Args&);
  void HandleRewardBasedVideoStarted(const Args&);
  void HandleRewardBasedVideoClosed(const Args&);
  // The reward's amount and type come with the SDK's reward event.
  void HandleRewardBasedVideoRewarded(const Args&, double amount, const std::string& type);
  void HandleRewardBasedVideoLeftApplication(const Args&);

 private:
  // Bound to no event: kept for their names.
  void HandleAdClosing(const Args&);
  void HandleInterstitialClosing(const Args&);
  [[nodiscard]] eng::AdRequest createAdRequest() const { return eng::AdRequest::Builder().Build(); }
  [[nodiscard]] const std::string& BannerUnit() const { return EnableTestAds ? BannerIdTest : BannerId; }
  [[nodiscard]] const std::string& InterstitialUnit() const {
    return EnableTestAds ? InterstitialIdTest : InterstitialId;
  }
  // Binds a handler of this behaviour to an SDK event. The binding holds the behaviour
  // weakly: once it is gone the handler does nothing; a set-up error inside is logged
  // with this node's path.
  eng::AdEvent::Handler Bound(void (AdsNetworkScript::*handler)(const Args&));
};
