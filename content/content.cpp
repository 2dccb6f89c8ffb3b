#include "content/content.h"

#include "content/piercing_scene.h"
#include "platform/core/world.h"

namespace content {

void RegisterContent(eng::World& world) {
  world.RegisterScene("Piercing", [](eng::World& w) { BuildPiercingScene(w); });
}

}  // namespace content
