// Keeps a screen-space UI node of a layout made on the 1080 x 1920 reference in its
// place on a taller screen: a node pinned to the top or bottom edge moves with that
// edge and keeps out of the band the platform covers there (Screen::safeTop and
// safeBottom); a middle node moves with the screen's centre; a stretched node (a
// full-screen panel) stays centred and grows to the screen's height. The move is along
// y and is the node's own: its children go with it, and a pinned child is placed
// relative to its nearest pinned ancestor, so any nesting and any order of pinning
// lands every node where its edge says.
// Applied when pinned (the screen is known before a scene is built) and again whenever
// the screen has changed since (a window resized): in LateUpdate, or as a hidden panel
// is shown.
// Does NOT: move nodes sideways (the screen is always 1080 wide), or pin nodes the game
// itself moves.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/context.h"
#include "platform/core/math.h"

namespace eng {

class ScreenAnchor final : public Behaviour {
  ENG_BEHAVIOUR(ScreenAnchor)
 public:
  enum class Edge { Bottom, Middle, Top, Stretch };

  // Pins the node where it is now (the reference layout) to edge, and places it.
  static ScreenAnchor& Pin(Node& node, Edge edge);
  // Puts a node at its place in the reference layout (screen units), moved as its
  // nearest pinned ancestor is: a node made under a panel pinned already lands where it
  // would have, had it been made first.
  static void Place(Node& node, Vec3 reference);

  // How far the edge moves a node from its reference place on this screen.
  [[nodiscard]] static float Shift(Edge edge, const Screen& screen);
  [[nodiscard]] Edge edge() const { return edge_; }

  void LateUpdate() override;

 protected:
  // A panel shown after the screen changed is placed before its first frame is drawn.
  void OnActiveInHierarchyChanged() override;

 private:
  void Apply();
  // The shift of the nearest pinned ancestor of node on this screen (0: none).
  [[nodiscard]] static float Inherited(const Node& node, const Screen& screen);

  Edge edge_ = Edge::Middle;
  Vec3 reference_{0};      // the node's local position on the reference screen
  Vec2 referenceSize_{0};  // a stretched node's size on it
  Screen applied_{0, 0};
};

}  // namespace eng
