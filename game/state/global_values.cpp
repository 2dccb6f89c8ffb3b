/*
 * Maps the settings accessors onto the engine's preferences store and gives the ad unit and probe
 * strings their build-time values. Getter and setter of a setting share one constant, so its key
 * and default are spelled once; both go through Read and Write, which reach the store through the
 * context passed in.
 */
#include "game/state/global_values.h"

#include <string_view>

#include "platform/storage/preferences.h"

namespace {

// Changing a key orphans the value already stored under it, and the setting then reads as its
// default again.
struct Setting {
  std::string_view key;
  int defaultValue;
};

constexpr Setting kRemoveAds{"removeAds", 0};
constexpr Setting kIsMusicOn{"IsMusicOn", 1};
constexpr Setting kGameLevel{"GameLevel", 0};
constexpr Setting kLevelNum{"LevelNum", 1};

int Read(const eng::Context& engine, const Setting& s) { return engine.preferences().GetInt(s.key, s.defaultValue); }

// Saves after the one SetInt, so a caller that changes two settings pays for two saves.
void Write(const eng::Context& engine, const Setting& s, int value) {
  eng::Preferences& store = engine.preferences();
  store.SetInt(s.key, value);
  store.Save();
}

}  // namespace

// One unit each: the second banner and the rewarded video reuse the first banner and
// the interstitial.
std::string GlobalValues::bannerID1 = SALON_AD_BANNER_UNIT;
std::string GlobalValues::bannerID2 = SALON_AD_BANNER_UNIT;
std::string GlobalValues::interstitialID = SALON_AD_INTERSTITIAL_UNIT;
std::string GlobalValues::videoID = SALON_AD_INTERSTITIAL_UNIT;
std::string GlobalValues::probeUrl = SALON_PROBE_URL;

int GlobalValues::removeAds(const eng::Context& engine) { return Read(engine, kRemoveAds); }
void GlobalValues::removeAds(const eng::Context& engine, int value) { Write(engine, kRemoveAds, value); }
int GlobalValues::IsMusicOn(const eng::Context& engine) { return Read(engine, kIsMusicOn); }
void GlobalValues::IsMusicOn(const eng::Context& engine, int value) { Write(engine, kIsMusicOn, value); }
int GlobalValues::GameLevel(const eng::Context& engine) { return Read(engine, kGameLevel); }
void GlobalValues::GameLevel(const eng::Context& engine, int value) { Write(engine, kGameLevel, value); }
int GlobalValues::LevelNum(const eng::Context& engine) { return Read(engine, kLevelNum); }
void GlobalValues::LevelNum(const eng::Context& engine, int value) { Write(engine, kLevelNum, value); }
