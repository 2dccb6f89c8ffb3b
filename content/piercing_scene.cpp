#include "content/piercing_scene.h"

#include "platform/core/world.h"

namespace content {

void BuildPiercingScene(eng::World& world) {}

}  // namespace content
