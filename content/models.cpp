/*
 * Lists the model paths, registers each one as a template in a world, and makes posed instances of
 * them by path. Registration comes first, because placing looks the path up in that same world.
 */
#include "content/models.h"

#include <memory>
#include <string>

#include "platform/render/model_template.h"

namespace content {
namespace {

// PlaceModel's callers pass these same strings, such as "kits/mirror_glass" for the mirror level's
// new glass, so renaming an entry means changing its callers too.
constexpr std::string_view kModels[] = {
    "salon/room",
    "salon/chair",
    "tools/tray",
    "tools/highlighter",
    "tools/needle",
    "tools/loop_handle",
    "tools/loop_ring",
    "tools/pinch_machine",
    "tools/tweezer",
    "tools/nose_hair_trimmer",
    "tools/clipper",
    "tools/bottle",
    "tools/blackhead_remover",
    "jewellery/stud",
    "jewellery/hoop",
    "jewellery/dangle",
    "jewellery/rack",
    "jewellery/lock",
    "kits/lipstick",
    "kits/mascara",
    "kits/brush",
    "kits/pencil",
    "kits/powder",
    "kits/palette",
    "kits/nail_polish",
    "kits/perfume",
    "kits/blush",
    "kits/mirror_glass",
};

}  // namespace

std::shared_ptr<eng::ModelLibrary> RegisterModels(eng::World& world) {
  auto library = std::make_shared<eng::ModelLibrary>(SALON_ASSETS_DIR);
  for (std::string_view path : kModels) library->RegisterTemplate(world, std::string(path));
  return library;
}

eng::Node& PlaceModel(eng::World& world, std::string_view path, eng::Node* parent, const Pose& pose) {
  eng::Node& n = world.LoadTemplate(path).Instantiate(world, parent);
  // These replace the instance root's own local position, turn and scale, so whatever the caller
  // wants there must come in through pose.
  n.SetLocalPosition(pose.position);
  n.SetLocalEulerAngles(pose.euler);
  n.SetLocalScale(pose.scale);
  return n;
}

}  // namespace content
