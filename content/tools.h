// The ten tools on their tray, the tool controller, the grooming task behaviours on
// their tools, and the jewellery rack with its pieces.
#pragma once

#include <vector>

namespace eng {
class Node;
class World;
}  // namespace eng

class ToolsController;
class BlackHeads;
class BlackHeadsStrip;
class Clippers;
class Bottle;

namespace content {

struct ToolParts {
  eng::Node* tray = nullptr;
  ToolsController* controller = nullptr;
  BlackHeads* blackHeads = nullptr;
  BlackHeadsStrip* strip = nullptr;
  Clippers* clippers = nullptr;
  Bottle* bottle = nullptr;
};

// The clipper's Beard is left for the bearded customer's build to set: that customer
// (the only one offered the clipper) is built only when a visit shows it.
ToolParts BuildTools(eng::World& world);

struct RackParts {
  eng::Node* rack = nullptr;
  eng::Node* rackPosition = nullptr;
};

RackParts BuildRack(eng::World& world);

}  // namespace content
