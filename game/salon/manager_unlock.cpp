// The rewarded unlock: a lock icon's button asks for a full-screen ad in exchange for
// the item; the connectivity probe and the ad's readiness come first, and the alert
// text shows for 1.5 s as a toast.
#include <string>

#include "game/salon/connectivity.h"
#include "game/salon/manager.h"
#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/shell/shell_events.h"
#include "game/state/global_values.h"
#include "platform/core/world.h"
#include "platform/services/services.h"

namespace {
constexpr double kAlertSeconds = 1.5;
}  // namespace

void Manager::watchVideoAd(eng::Ref<eng::Node> _adIcon) {
  adIcon = _adIcon;
  if (!CheckForInternet()) {
    showAlertMessage(kNoInternet);
    return;
  }
  Ads_Script& ads = eng::Need(Ads_Script::current, "Ads_Script.current");
  if (!ads.IsInterReady()) {
    showAlertMessage(kNoAd);
    return;
  }
  // One subscription per request, as many as were asked for; each event removes one.
  eng::Ref<Manager> self = this;
  videoDoneTokens_.push_back(AdsNetworkScript::VideoDone.Subscribe([self](bool isdone) {
    if (Manager* m = self.get()) m->rewardedEvent(isdone);
  }));
  ads.ShowRewardedVideoAd();
}

void Manager::rewardedEvent(bool isdone) {
  if (isdone) RewardVideoAd();
  if (!videoDoneTokens_.empty()) {
    AdsNetworkScript::VideoDone.Unsubscribe(videoDoneTokens_.back());
    videoDoneTokens_.pop_back();
  }
}

void Manager::RewardVideoAd() {
  eng::Node* icon = adIcon.get();
  if (!icon) return;
  ShellEvents::Tell(ShellEvents::onUnlock, icon->name());
  // At once: a second subscriber of the same event finds it gone.
  node().world().DestroyImmediate(*icon);
}

void Manager::showAlertMessage(const std::string& message) {
  CancelInvoke("hideAlertMessage");
  Invoke("hideAlertMessage", kAlertSeconds);
  ShellEvents::Tell(ShellEvents::onAlert, message);
  // The toast is the scene's to give; without one the timer still runs.
  if (eng::Text* text = alertText.get()) {
    text->text = message;
    if (eng::Node* toast = text->node().parent()) toast->SetActive(true);
  }
}

void Manager::hideAlertMessage() {
  if (eng::Text* text = alertText.get()) {
    if (eng::Node* toast = text->node().parent()) toast->SetActive(false);
  }
}

bool Manager::CheckForInternet() { return !GetHtmlFromUri(GlobalValues::probeUrl).empty(); }

std::string Manager::GetHtmlFromUri(const std::string& resource) {
  return connectivity::GetHtmlFromUri(*ctx().services().http, resource);
}

void Manager::OnDestroy() {
  for (int token : videoDoneTokens_) AdsNetworkScript::VideoDone.Unsubscribe(token);
  videoDoneTokens_.clear();
}
