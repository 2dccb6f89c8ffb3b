/*
 * Runs the menu: button numbers become actions on the stored settings, the sound, the banners and
 * the host's pages. Initialization makes the music node, then a delayed MusicInitialization brings
 * the mute state and both indicators in line with the store. From then on UI_Button looks up the
 * handler, reports its name to ShellEvents and runs it. Sound and RemoveAds write their setting
 * before touching the scene, so the next menu load starts from the player's last choice.
 */
#include "game/shell/ui_events.h"

#include <iterator>
#include <string>

#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/shell/share_updated.h"
#include "game/shell/shell_events.h"
#include "game/state/global_values.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/services/services.h"

namespace {

AudioManager& Switchboard() { return eng::Need(AudioManager::instance, "AudioManager.instance"); }
Ads_Script& AdPolicy() { return eng::Need(Ads_Script::current, "Ads_Script.current"); }

void OpenUrl(eng::Context& engine, const std::string& url) { engine.services().urls->Open(url); }

}  // namespace

std::string UI_Events::StorePageUrl(const eng::Context& engine) {
  return std::string(GlobalValues::storeAddress) + "/store/apps/details?id=" + engine.services().app.packageId;
}

void UI_Events::Initialization() {
  // The flag is static and outlives the scene, so loading the menu again does not add a second
  // music node.
  if (!GlobalValues::isMusicTemplateInitialized) {
    musicTemplate.Instantiate(node().world());
    GlobalValues::isMusicTemplateInitialized = true;
  }
  // Found by the name registered in Bind, so a rename must change both.
  Invoke("MusicInitialization", 0.1);
}

// Any stored value but 1 counts as sound off, the same test Sound uses to choose its direction.
bool UI_Events::SoundOffShown(const eng::Context& engine) { return GlobalValues::IsMusicOn(engine) != 1; }

bool UI_Events::AdsShown(const eng::Context& engine) { return GlobalValues::removeAds(engine) != 1; }

void UI_Events::MusicInitialization() {
  const bool soundOff = SoundOffShown(ctx());
  Switchboard().MuteManagement(soundOff);
  eng::Need(musicOnOff, "musicOnOff").SetActive(soundOff);
  eng::Need(adsOnOff, "adsOnOff").SetActive(AdsShown(ctx()));
}

void UI_Events::UI_Button(int identifier) {
  AudioManager::Play(&AudioManager::ClickSound);
  struct Action {
    const char* name;
    void (UI_Events::*run)();
  };
  // A row's position is its button identifier, so the order must match the header's enum: 3 picks
  // RemoveAds, 4 picks Sound.
  static constexpr Action kActions[] = {{"Play", &UI_Events::Play},     {"RateUs", &UI_Events::RateUs},
                                        {"LikeUs", &UI_Events::LikeUs}, {"RemoveAds", &UI_Events::RemoveAds},
                                        {"Sound", &UI_Events::Sound},   {"ShareUs", &UI_Events::ShareUs}};
  if (identifier < 0 || identifier >= static_cast<int>(std::size(kActions))) {
    eng::log::Error("Galat Button Select Kiya hai apne");
    return;
  }
  const Action& action = kActions[identifier];
  // Told before the action runs, so an observer has the name even when the handler throws.
  ShellEvents::Tell(ShellEvents::onMenu, action.name);
  (this->*action.run)();
}

void UI_Events::Play() {
  GlobalValues::startGame = true;
  node().child(0).SetActive(false);
}

void UI_Events::RateUs() { OpenUrl(ctx(), StorePageUrl(ctx())); }

void UI_Events::LikeUs() {
  if (checkPackageAppIsPresent(ctx(), kSocialApp)) {
    OpenUrl(ctx(), GlobalValues::makerPageAppLink);
  } else {
    OpenUrl(ctx(), GlobalValues::makerPageUrl);
  }
}

void UI_Events::RemoveAds() {
  GlobalValues::removeAds(ctx(), 1);
  eng::Need(adsOnOff, "adsOnOff").SetActive(false);
  Ads_Script& ads = AdPolicy();
  ads.HideBanner1();
  ads.HideBanner2();
}

void UI_Events::Sound() {
  if (GlobalValues::IsMusicOn(ctx()) == 1) {
    GlobalValues::IsMusicOn(ctx(), 0);
    eng::Need(musicOnOff, "musicOnOff").SetActive(true);
    Switchboard().MuteManagement(true);
  } else {
    GlobalValues::IsMusicOn(ctx(), 1);
    eng::Need(musicOnOff, "musicOnOff").SetActive(false);
    Switchboard().MuteManagement(false);
  }
}

void UI_Events::ShareUs() {
  eng::Need(ShareUpdated::instance, "ShareUpdated.instance").ShareScreenshotWithText(texture);
}

bool UI_Events::checkPackageAppIsPresent(eng::Context& engine, std::string_view package) {
  eng::ObjectBridge& bridge = *engine.services().bridge;
  const eng::HostValue activity = bridge.GetStatic(eng::ObjectBridge::kPlayerClass, "currentActivity");
  const eng::HostValue packageManager = bridge.Call(activity, "getPackageManager");
  // The argument 0 asks for no optional package details; the package name is filled in regardless.
  const eng::HostValue packages = bridge.Call(packageManager, "getInstalledPackages", {0});
  const int n = eng::AsInt(bridge.Call(packages, "size"), "size");
  // Each entry costs two calls over the bridge, so the walk stops at the first match; an empty
  // list gives false.
  for (int i = 0; i < n; ++i) {
    const eng::HostValue info = bridge.Call(packages, "get", {i});
    if (eng::AsString(bridge.Get(info, "packageName"), "packageName") == package) return true;
  }
  return false;
}
