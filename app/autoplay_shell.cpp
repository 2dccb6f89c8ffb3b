// The autoplay's part in the app shell: the main menu (Play whenever it shows; once per
// run the share, the sound off and on, and, when asked, Remove ads), and the rewarded
// unlock of a locked piece of jewellery, once per run.
#include <vector>

#include "app/autoplay.h"
#include "game/salon/lock_icon.h"
#include "game/salon/manager.h"
#include "game/shell/ui_events.h"
#include "game/tools/jewellery.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/services/services.h"
#include "platform/services/share_panel.h"

namespace app {
namespace {
constexpr int kSoundPresses = 2;  // off, then on again
constexpr int kUnlockWaitFrames = 20;
constexpr int kPanelReadFrames = 60;
}  // namespace

eng::Node* Autoplay::MenuButton(const char* name) const {
  auto* menu = engine_.world().FindObjectOfType<UI_Events>();
  if (!menu || menu->node().childCount() == 0) return nullptr;
  eng::Node& panel = menu->node().child(0);
  if (!panel.activeInHierarchy()) return nullptr;
  eng::Node* button = panel.FindChild(name);
  return button && button->activeInHierarchy() ? button : nullptr;
}

void Autoplay::WaitForPictures() {
  // Headless frames outrun the PNG worker: without waiting, whether a share reaches the
  // sheet before the visit reloads the scene would depend on the machine's speed.
  eng::ScreenCapture& capture = *engine_.services().capture;
  if (capture.inFlight() > 0) capture.Flush();
}

bool Autoplay::PlanMenu() {
  if (!MenuButton("PlayButton")) return false;
  const char* press = "PlayButton";
  if (removeAdsFromMenu_ && !shell_.removedAds) {
    shell_.removedAds = true;
    press = "RemoveAdsButton";
  } else if (!shell_.shared) {
    shell_.shared = true;
    press = "ShareButton";
  } else if (shell_.soundPresses < kSoundPresses) {
    ++shell_.soundPresses;
    press = "SoundButton";
  }
  eng::Node* button = MenuButton(press);
  if (!button) button = MenuButton("PlayButton");
  Tap({button->position().x, button->position().y});
  return true;
}

bool Autoplay::PlanSharePanel() {
  const eng::ShareSheet* sheet = engine_.services().share.get();
  if (!sheet || !sheet->panelRequest()) return false;
  Idle(kPanelReadFrames);
  Tap(eng::SharePanelLayout::For(engine_.screen()).close.center());
  return true;
}

bool Autoplay::PlanUnlock() {
  if (shell_.unlockAsked || phase_ != Phase::Jewellery) return false;
  Manager* m = engine_.world().FindObjectOfType<Manager>();
  eng::Camera* cam = eng::Camera::Main(engine_);
  if (!m || !m->Rack || !cam) return false;
  // A lock is a button: pressed and released under a still finger, so the rack must
  // have stopped sliding in (nothing else is planned meanwhile: the jewellery waits too).
  if (!Settled(*m->Rack)) return true;
  std::vector<LockIcon*> locks;
  m->Rack->GetComponentsInChildren<LockIcon>(locks, false);
  for (LockIcon* lock : locks) {
    const eng::Vec3 s = cam->WorldToScreenPoint(lock->node().position());
    const eng::Vec2 at{s.x, s.y};
    // Only a lock the finger can really press.
    eng::Ray ray = cam->ScreenPointToRay(at);
    eng::RaycastHit hit;
    if (!engine_.physics().Raycast(ray.origin, ray.direction, hit) || hit.node.get() != &lock->node()) continue;
    shell_.unlockAsked = true;
    shell_.lockedPiece = lock->node().parent();
    Tap(at);
    Idle(kUnlockWaitFrames);  // the probe, then the ad comes up; its close button is tapped then
    return true;
  }
  return false;
}

MouseListener* Autoplay::UnlockedPiece(const std::vector<MouseListener*>& reachable) const {
  eng::Node* piece = shell_.lockedPiece.get();
  if (!piece) return nullptr;
  for (MouseListener* p : reachable)
    if (&p->node() == piece) return p;
  return nullptr;
}

}  // namespace app
