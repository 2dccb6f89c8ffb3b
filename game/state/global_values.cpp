#include "game/state/global_values.h"

#include <string_view>

#include "platform/storage/preferences.h"

namespace {

struct Setting {
  std::string_view key;
  int defaultValue;
};

constexpr Setting kRemoveAds{"removeAds", 0};
constexpr Setting kIsMusicOn{"IsMusicOn", 1};
constexpr Setting kGameLevel{"GameLevel", 0};
constexpr Setting kLevelNum{"LevelNum", 1};

int Read(const Setting& s) { return eng::Preferences::Current().GetInt(s.key, s.defaultValue); }

void Write(const Setting& s, int value) {
  eng::Preferences& store = eng::Preferences::Current();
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

int GlobalValues::removeAds() { return Read(kRemoveAds); }
void GlobalValues::removeAds(int value) { Write(kRemoveAds, value); }
int GlobalValues::IsMusicOn() { return Read(kIsMusicOn); }
void GlobalValues::IsMusicOn(int value) { Write(kIsMusicOn, value); }
int GlobalValues::GameLevel() { return Read(kGameLevel); }
void GlobalValues::GameLevel(int value) { Write(kGameLevel, value); }
int GlobalValues::LevelNum() { return Read(kLevelNum); }
void GlobalValues::LevelNum(int value) { Write(kLevelNum, value); }
