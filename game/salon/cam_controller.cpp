/*
 * Instantiates the reference set of the selected character, collects the virtual cameras under the
 * set's first child, and picks one by giving it a higher priority than the rest. Start has to run
 * before AssignCameraPriority can find a camera.
 */
#include "game/salon/cam_controller.h"

#include <string>

#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "platform/core/world.h"

namespace {
constexpr int kLivePriority = 9;
constexpr int kIdlePriority = 8;
constexpr int kOpeningCamera = 0;
}  // namespace

void CamController::Start() {
  virtualCamera.clear();
  // The first controller to start keeps the slot; later ones leave it alone.
  if (!instance) instance = this;
  eng::World& world = node().world();
  const std::string path = "ReferenceTransforms/" + std::to_string(CharacterSelection::_selectedCharacter);
  eng::Node& parent = eng::Need(ReferenceTransforms, "ReferenceTransforms");
  eng::Template referenceSet = world.LoadTemplate(path);
  if (!referenceSet) throw eng::SetupError("no reference set registered at \"" + path + "\"");
  eng::Node& set = referenceSet.Instantiate(world, &parent);
  eng::Node& cameras = set.child(0);
  // Child order decides the index that AssignCameraPriority takes.
  for (size_t i = 0; i < cameras.childCount(); ++i)
    virtualCamera.emplace_back(&cameras.child(static_cast<long long>(i)).RequireComponent<eng::VirtualCamera>());
  AssignCameraPriority(kOpeningCamera);
}

void CamController::AssignCameraPriority(int cam) {
  // Checked before anything changes: a bad index leaves the live camera live.
  eng::VirtualCamera& live =
      eng::Need(eng::At(virtualCamera, cam, "virtualCamera"), "virtualCamera[" + std::to_string(cam) + "]");
  // Lowering all of them first leaves just one at 9, whichever was live before.
  for (size_t i = 0; i < virtualCamera.size(); ++i)
    eng::Need(virtualCamera[i], "virtualCamera[" + std::to_string(i) + "]").priority = kIdlePriority;
  live.priority = kLivePriority;
}
