/*
 * Once a point is locked, swipe distance turns the loop or pushes the needle, and the manager is
 * called when the stroke is long enough; strokeProgress reports the same counter as a fraction. A
 * press must begin after the lock, because until then Update returns before it records one. The
 * clamp works separately, on whatever position the frame has left.
 */
#include "game/tools/needle.h"

#include <algorithm>

#include "game/main_camera.h"
#include "game/salon/manager.h"
#include "game/tools/pointer_drag.h"
#include "game/tools/tools_controller.h"
#include "platform/core/world.h"
#include "platform/input/input.h"

namespace {
constexpr float kLoopDegreesToPierce = 165;
constexpr float kNeedleTravelToPierce = 0.165f;  // world units
constexpr float kNeedlePixelsPerUnit = 400;
}  // namespace

void NiddleControls::Update() {
  if (!Manager::isPointPlaced) return;
  const eng::Input& input = ctx().input();
  if (input.GetMouseButtonDown(0)) {
    inititialPosition = input.mousePosition();
    isMouseDown = true;
  }
  if (input.GetMouseButton(0) && isMouseDown) {
    // Only the length of the movement counts, so a swipe in any direction advances the stroke.
    // With a dt of 0.02, 100 pixels add 2 degrees to the loop, or 100 / 400 * 0.02 = 0.005 units
    // to the needle.
    const float m =
        glm::length(drag::PointerMovement(input.mousePosition(), inititialPosition, nextPosition, difference));
    const float dt = ctx().world().deltaTime();
    switch (eng::Need(toolsController, "toolsController").selectedTool) {
      case ToolsController::Tools::Loop:
        counter += m * dt;
        if (counter > kLoopDegreesToPierce) OnMainCamera<Manager>(ctx()).NiddleFunction();
        node().child(0).Rotate(eng::Vec3(-m * dt, 0, 0), eng::Space::Self);
        break;
      case ToolsController::Tools::Niddle: {
        const float travel = m / kNeedlePixelsPerUnit * dt;
        counter += travel;
        if (counter > kNeedleTravelToPierce) OnMainCamera<Manager>(ctx()).NiddleFunction();
        node().Translate(eng::Vec3(0, -travel, 0), eng::Space::Self);
        break;
      }
      default: break;
    }
  }
  if (input.GetMouseButtonUp(0)) isMouseDown = false;
}

std::optional<float> NiddleControls::strokeProgress() const {
  const ToolsController* controller = toolsController.get();
  if (!isActiveAndEnabled() || !Manager::isPointPlaced || !controller) return std::nullopt;
  switch (controller->selectedTool) {
    // Half a loop stroke, 82.5 degrees, gives 0.5.
    case ToolsController::Tools::Loop: return counter / kLoopDegreesToPierce;
    case ToolsController::Tools::Niddle: return counter / kNeedleTravelToPierce;
    default: return std::nullopt;
  }
}

void MovementClamper::LateUpdate() {
  eng::Vec3 p = node().position();
  node().SetPosition({std::clamp(p.x, kMinX, kMaxX), std::clamp(p.y, kMinY, kMaxY), p.z});
}
