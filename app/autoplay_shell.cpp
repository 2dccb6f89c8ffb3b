// The autoplay's part in the app shell: the main menu (and, later, the rewarded unlock).
#include "app/autoplay.h"
#include "game/shell/ui_events.h"
#include "platform/core/world.h"

namespace app {

eng::Node* Autoplay::MenuButton(const char* name) const {
  auto* menu = engine_.world().FindObjectOfType<UI_Events>();
  if (!menu || menu->node().childCount() == 0) return nullptr;
  eng::Node& panel = menu->node().child(0);
  if (!panel.activeInHierarchy()) return nullptr;
  eng::Node* button = panel.FindChild(name);
  return button && button->activeInHierarchy() ? button : nullptr;
}

bool Autoplay::PlanMenu() {
  eng::Node* play = MenuButton("PlayButton");
  if (!play) return false;
  Tap({play->position().x, play->position().y});
  return true;
}

}  // namespace app
