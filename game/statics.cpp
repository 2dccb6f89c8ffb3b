/*
 * Returns the game to its starting state inside a running process by asking each listed class to
 * reset its own statics. A class that gains static state needs a call here, or its values carry
 * over into the next run or test.
 */
#include "game/statics.h"

#include "game/levels/level_events.h"
#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/visit_events.h"
#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/shell/emojies.h"
#include "game/shell/share_updated.h"
#include "game/shell/shell_events.h"
#include "game/state/global_values.h"
#include "game/tools/jewellery.h"

void ResetGameStatics() {
  Manager::ResetStaticState();
  CharacterSelection::ResetStaticState();
  CamController::ResetStaticState();
  AudioManager::ResetStaticState();
  ShareUpdated::ResetStaticState();
  Emojies::ResetStaticState();
  Ads_Script::ResetStaticState();
  AdsNetworkScript::ResetStaticState();
  // Clears three flags; the ad unit strings and probeUrl stay as they are.
  GlobalValues::ResetStaticState();
  EaringInfo::ResetStaticState();
  VisitEvents::Reset();
  LevelEvents::Reset();
  ShellEvents::Reset();
}
