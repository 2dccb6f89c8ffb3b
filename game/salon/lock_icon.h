// A lock icon over an item: its collider sits in front of the item, so the item cannot
// be pressed while the icon lives, and a press on it is the icon's button: it asks the
// visit director for the rewarded ad with this icon (Manager::watchVideoAd), on a
// release over the icon, as a button does (a finger that slid off asks nothing).
#pragma once

#include "game/main_camera.h"
#include "game/salon/manager.h"
#include "platform/core/behaviour.h"

class LockIcon : public eng::Behaviour {
  ENG_BEHAVIOUR(LockIcon)
 public:
  void OnPointerClick() override { OnMainCamera<Manager>(ctx()).watchVideoAd(&node()); }
};
