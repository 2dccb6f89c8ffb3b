#include "content/content.h"

#include "content/level_scenes.h"
#include "content/models.h"
#include "content/piercing_scene.h"
#include "content/reference_sets.h"
#include "content/shell.h"
#include "platform/core/world.h"

namespace content {

void RegisterContent(eng::World& world) {
  RegisterModels(world);
  RegisterReferenceSets(world);
  RegisterShellTemplates(world);
  world.RegisterScene("Piercing", BuildPiercingScene);
  RegisterLevelScenes(world);
}

}  // namespace content
