// The main menu of the salon scene: makes the music node once per run, brings the sound
// and ads indicators in line with the stored settings 0.1 s after it appears, and runs
// the menu's buttons (play, rate, like, remove ads, sound, share) through UI_Button.
#pragma once

#include <memory>
#include <string_view>

#include "platform/assets/image.h"
#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/core/template.h"

class UI_Events : public eng::Behaviour {
  ENG_BEHAVIOUR(UI_Events)
 public:
  eng::Template musicTemplate;
  eng::Ref<eng::Node> musicOnOff;       // active exactly while sound is off
  eng::Ref<eng::Node> adsOnOff;         // active exactly while ads are not removed
  std::shared_ptr<eng::Image> texture;  // handed to the share; empty captures the screen
  eng::Ref<eng::Node> winnerPanel;

  // The button identifiers of UI_Button.
  enum : int { kPlay = 0, kRateUs = 1, kLikeUs = 2, kRemoveAds = 3, kSound = 4, kShareUs = 5 };
  static constexpr std::string_view kSocialApp = "com.facebook.katana";

  void Start() override { Initialization(); }
  void UI_Button(int identifier);
  void RateUs();
  void LikeUs();
  void RemoveAds();
  void Sound();
  void ShareUs();
  // Whether an app with this package id is installed, walking the host's object bridge.
  [[nodiscard]] static bool checkPackageAppIsPresent(eng::Context& engine, std::string_view package);
  // Whether the stored settings show each indicator: the scene builds them so, so a load
  // never flashes the wrong one before MusicInitialization.
  [[nodiscard]] static bool SoundOffShown(const eng::Context& engine);
  [[nodiscard]] static bool AdsShown(const eng::Context& engine);
  // The store's page of this app (https).
  [[nodiscard]] static std::string StorePageUrl(const eng::Context& engine);

  static void Bind(eng::ClassBinder<UI_Events>& b) {
    b.Method("UI_Button", &UI_Events::UI_Button);
    b.Method("MusicInitialization", &UI_Events::MusicInitialization);
    b.Method("RateUs", &UI_Events::RateUs);
    b.Method("LikeUs", &UI_Events::LikeUs);
    b.Method("RemoveAds", &UI_Events::RemoveAds);
    b.Method("Sound", &UI_Events::Sound);
    b.Method("ShareUs", &UI_Events::ShareUs);
  }

 private:
  void Play();
  void Initialization();
  void MusicInitialization();
};
