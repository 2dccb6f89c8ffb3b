/*
 * Registers models first, because the reference sets and the Piercing scene need the library. The
 * scene's lambda shares ownership of it, so it outlives the caller's copy.
 */
#include "content/content.h"

#include "content/level_scenes.h"
#include "content/models.h"
#include "content/piercing_scene.h"
#include "content/reference_sets.h"
#include "content/shell.h"
#include "platform/core/world.h"

namespace content {

std::shared_ptr<eng::ModelLibrary> RegisterContent(eng::World& world) {
  std::shared_ptr<eng::ModelLibrary> models = RegisterModels(world);
  RegisterReferenceSets(world, models);
  RegisterShellTemplates(world);
  world.RegisterScene("Piercing", [models](eng::World& w) { BuildPiercingScene(w, models); });
  RegisterLevelScenes(world);
  return models;
}

}  // namespace content
