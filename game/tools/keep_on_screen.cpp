/*
 * Keeps a dragged tool or piece inside the main camera's picture, less a pixel margin, by moving
 * it within its own depth plane.
 */
#include "game/tools/keep_on_screen.h"

#include <algorithm>

#include "game/salon/manager.h"
#include "game/tools/tools_controller.h"
#include "platform/render/camera.h"

bool KeepOnScreen::Dragged() const {
  const ToolsController* tools = controller.get();
  // Without a controller, a missing parent stands for being dragged: MouseListener detaches a
  // piece when it is pressed.
  if (!tools) return node().parent() == nullptr;
  return tools->selectedToolTransform.get() == &node() && tools->isMouseDown && !Manager::isPointPlaced;
}

void KeepOnScreen::LateUpdate() {
  if (!Dragged()) return;
  const eng::Camera* main = eng::Camera::Main(ctx());
  if (!main) return;
  const eng::Vec3 p = node().position();
  eng::Vec3 s = main->WorldToScreenPoint(p);
  if (s.z <= 0) return;  // behind the camera: no frame to keep it in
  const float w = static_cast<float>(main->pixelWidth()), h = static_cast<float>(main->pixelHeight());
  const eng::Vec3 kept(std::clamp(s.x, margin, w - margin), std::clamp(s.y, margin, h - margin), s.z);
  if (kept.x == s.x && kept.y == s.y) return;
  // Back onto the node's own depth plane: the drag never changes z.
  const eng::Ray ray = main->ScreenPointToRay({kept.x, kept.y});
  if (ray.direction.z == 0) return;
  // Ray length to the plane z = p.z: origin z 10, direction z -0.5 and p.z 2 give 16.
  const float t = (p.z - ray.origin.z) / ray.direction.z;
  const eng::Vec3 at = ray.origin + ray.direction * t;
  node().SetPosition({at.x, at.y, p.z});
}
