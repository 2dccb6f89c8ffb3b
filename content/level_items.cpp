/*
 * Builds the makeup items out of ready-made models. BuildItem makes the node, has AddItemShapes
 * hang the model under it and tint its parts by material name, then gives the node a box collider
 * a little larger than the item. AddItemShapes also works alone, where only the look is wanted.
 * Models and sizes sit in two separate switches, so a new kind of item needs a case in both.
 */
#include "content/level_items.h"

#include <string_view>
#include <vector>

#include "content/level_kit.h"
#include "content/meshes.h"
#include "content/models.h"
#include "platform/physics/physics.h"

namespace content::levels {
namespace {

using eng::Color;
using eng::Vec3;

// Each item's model (tools/art/kits.py). Its parts in the "Tint" materials take the
// item's colour, "TintDark" and "TintLight" a shade either side; the rest keep their own.
std::string_view ItemModel(Item item) {
  switch (item) {
    case Item::Lipstick: return "kits/lipstick";
    case Item::Mascara: return "kits/mascara";
    case Item::Brush: return "kits/brush";
    case Item::Pencil: return "kits/pencil";
    case Item::Powder: return "kits/powder";
    case Item::Palette: return "kits/palette";
    case Item::NailPolish: return "kits/nail_polish";
    case Item::Perfume: return "kits/perfume";
    case Item::Blush: return "kits/blush";
  }
  return "kits/lipstick";
}

// Parts outside the three tint materials get white, which leaves their own colour, but they still
// take the item's alpha so that the model fades as a whole.
Color PartColour(const eng::MeshRenderer& part, Color item) {
  const std::string_view material = part.material ? std::string_view(part.material->name) : std::string_view();
  if (material == "Tint") return item;
  if (material == "TintDark") return Shade(item, 0.75f);
  if (material == "TintLight") return Shade(item, 1.12f);
  return {1, 1, 1, item.a};
}

}  // namespace

Vec3 ItemSize(Item item) {
  switch (item) {
    case Item::Lipstick: return {0.84f, 0.26f, 0.26f};
    case Item::Mascara: return {1.12f, 0.22f, 0.22f};
    case Item::Brush: return {1.4f, 0.24f, 0.32f};
    case Item::Pencil: return {1.1f, 0.12f, 0.12f};
    case Item::Powder: return {0.8f, 0.16f, 0.8f};
    case Item::Palette: return {0.94f, 0.14f, 0.62f};
    case Item::NailPolish: return {0.4f, 0.62f, 0.4f};
    case Item::Perfume: return {0.5f, 0.64f, 0.5f};
    case Item::Blush: return {1.9f, 0.1f, 1.9f};
  }
  return Vec3(0.5f);
}

void AddItemShapes(eng::World& w, eng::Node& node, Item item, Color color, float alpha) {
  eng::Node& model = PlaceModel(w, ItemModel(item), &node);
  std::vector<eng::MeshRenderer*> parts;
  model.GetComponentsInChildren<eng::MeshRenderer>(parts, true);
  for (eng::MeshRenderer* part : parts) {
    const Color c = PartColour(*part, color);
    // The ghost's alpha scales the part's rather than replacing it: 0.8 drawn at 0.5 ends at 0.4.
    part->color = WithAlpha(c, c.a * alpha);
  }
}

eng::Node& BuildItem(eng::World& w, std::string name, eng::Node* parent, Item item, Color color, Vec3 at) {
  eng::Node& n = MakeNode(w, std::move(name), parent, {at});
  AddItemShapes(w, n, item, color);
  n.AddComponent<eng::MeshCollider>().mesh = Block(ItemSize(item) + Vec3(0.1f));  // a finger is wider than a pencil
  return n;
}

eng::MeshPtr Block(Vec3 size) {
  // Box hands out one shared mesh, so it is copied first; scaling it in place would resize the
  // other boxes too.
  auto m = std::make_shared<eng::Mesh>(*meshes::Box());
  m->name = "block";
  for (Vec3& p : m->positions) p *= size;
  return m;
}

}  // namespace content::levels
