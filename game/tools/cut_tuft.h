// On a beard patch: once the clipper has cut it (its box collider off), its tuft shrinks
// away as it starts to fall, so no cut hair is left lying on the shirt or the lap.
// Does NOT: move the patch (its fall is the clipper's) or count it.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class CutTuft : public eng::Behaviour {
  ENG_BEHAVIOUR(CutTuft)
 public:
  eng::Ref<eng::Node> tuft;  // the visible hair, a child of the patch
  float shrinkSeconds = 0.6f;

  void Update() override;
  [[nodiscard]] bool cut() const;

 private:
  float shrunk_ = 0;  // seconds since the cut
  eng::Vec3 size_{1};
};

// On the jewellery rack: once a piece is on the piercing and the rack has slid down out
// of the face view, the rack is put away, so the wide shot of the leaving customer does
// not show it hanging across the lap.
class RackStow : public eng::Behaviour {
  ENG_BEHAVIOUR(RackStow)
 public:
  eng::Ref<eng::Node> piercing;  // read from the director each frame when empty
  float stowBelow = 2.2f;        // world y under the face view

  void LateUpdate() override;
};
