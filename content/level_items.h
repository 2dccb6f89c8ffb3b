// The makeup the bonus levels are made of, as procedural models: each item is a node
// whose children are its shapes, centred on the node's origin, lying or standing as it
// rests on a tray. Items are built in one colour scheme (a body colour and a metal).
#pragma once

#include <string>

#include "content/build.h"
#include "platform/assets/image.h"
#include "platform/assets/mesh.h"
#include "platform/core/math.h"

namespace content::levels {

enum class Item {
  Lipstick,    // lying along x
  Mascara,     // lying along x
  Brush,       // lying along x
  Pencil,      // an eyeliner, lying along x
  Powder,      // a round compact, lying flat
  Palette,     // an eyeshadow palette, lying flat
  NailPolish,  // standing
  Perfume,     // standing
  Blush,       // a round pan of pressed blush, lying flat
};

// The item's extent (x, y, z) around its origin, for its collider and its slot.
[[nodiscard]] eng::Vec3 ItemSize(Item item);

// Builds the item's shapes under node in its colour; alpha below 1 makes a ghost (the
// outline a slot shows of the item it takes).
void AddItemShapes(eng::World& w, eng::Node& node, Item item, eng::Color color, float alpha = 1);

// A node with the item's shapes and a mesh collider over its extent, for the finger.
eng::Node& BuildItem(eng::World& w, std::string name, eng::Node* parent, Item item, eng::Color color, eng::Vec3 at);

// A box mesh of the given size centred on the origin (colliders over an item's extent).
[[nodiscard]] eng::MeshPtr Block(eng::Vec3 size);

inline constexpr eng::Color kGoldMetal{0.93f, 0.76f, 0.38f, 1};
inline constexpr eng::Color kSilverMetal{0.82f, 0.84f, 0.88f, 1};

}  // namespace content::levels
