// The game's state that outlives a scene: four settings in the preferences store,
// three run-time flags, the ad-unit identifiers, the connectivity probe's address and the
// outgoing links.
// The settings read the store on every access (a lookup in the store's memory; no copy
// is kept here, so another writer is seen at once) and each write is flushed before it
// returns. Keys are spelled like the
// properties.
// Does NOT: own a store (it uses the engine's, Context::preferences()), or validate values.
#pragma once

#include <string>

#include "platform/core/context.h"

class GlobalValues {
 public:
  GlobalValues() = delete;

  // 1 once the player has removed ads; 0 until then.
  static int removeAds(const eng::Context& engine);
  static void removeAds(const eng::Context& engine, int value);
  // 1 = sound on (the default), 0 = off.
  static int IsMusicOn(const eng::Context& engine);
  static void IsMusicOn(const eng::Context& engine, int value);
  // Salon visits ended with the restart button since installation; starts at 0.
  static int GameLevel(const eng::Context& engine);
  static void GameLevel(const eng::Context& engine, int value);
  // The bonus level loaded next, 1 to 6 (6 is turned into 1 by its user); starts at 1.
  static int LevelNum(const eng::Context& engine);
  static void LevelNum(const eng::Context& engine, int value);

  // Run-time flags: false when the process starts; the game only ever sets them.
  static inline bool startGame = false;  // kept for its name: set by Play, never read
  static inline bool isMusicTemplateInitialized = false;
  static inline bool adsActive = false;

  // Ad units, from the build configuration; set before main and left as they are.
  static std::string bannerID1;
  static std::string bannerID2;
  static std::string interstitialID;
  static std::string videoID;
  // The plain-HTTP address the connectivity probe asks; the build's, unless the command
  // line's --probe-url replaced it for the run.
  static std::string probeUrl;
  // The store's web address (secure scheme; the rate and share links add this app's
  // page), and the maker's social-network page: inside its app, and on the web.
  static constexpr const char* storeAddress = SALON_STORE_ADDRESS;
  static constexpr const char* makerPageAppLink = SALON_MAKER_PAGE_APP_LINK;
  static constexpr const char* makerPageUrl = SALON_MAKER_PAGE_URL;

  // Tests: back to the state of a fresh process (the settings live in the store).
  static void ResetStaticState() { startGame = isMusicTemplateInitialized = adsActive = false; }
};
