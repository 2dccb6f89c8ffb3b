/*
 * Keeps the covered canvas enabled exactly while the panel is not showing; an unset panel counts
 * as not showing.
 */
#include "game/shell/menu_cover.h"

void MenuCover::LateUpdate() {
  eng::Canvas* canvas = covered.get();
  if (!canvas) return;
  const eng::Node* shade = panel.get();
  const bool menuShows = shade && shade->activeInHierarchy();
  if (canvas->enabled() == menuShows) canvas->SetEnabled(!menuShows);
}
