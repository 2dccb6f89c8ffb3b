// What every bonus level shares: the pulsing hint, the closing move of the kit to its
// final pose with the level-end panel, and Next back to the salon.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/time/sequence.h"

namespace levels {

// The hint label's endless ping-pong pulse to 1.2 over 1.5 s, ease-in-bounce.
void StartHintPulse(eng::Node& hintText);

// The closing timeline shared by the kit levels: hides the in-play UI element (child 2 of
// the level-end panel's parent), waits 1 s, moves `moved` (local position to the
// marker's world coordinates, 2 s; local rotation to finalAngles, 1 s), waits 1.5 s and
// shows the level-end panel.
eng::Sequence LevelCompleteTimeline(eng::Behaviour& level, eng::Ref<eng::Node> moved,
                                    eng::Ref<eng::Node> finalPosition, eng::Ref<eng::Node> levelEndUI,
                                    eng::Vec3 finalAngles);

// Hides the in-play UI element: child 2 of the level-end panel's parent.
void HideInPlayUi(eng::Node& levelEndUI);

// The click, a full-screen ad, and the salon scene.
void NextToSalon(eng::Behaviour& level);

}  // namespace levels
