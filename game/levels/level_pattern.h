// What every bonus level shares: the pulsing hint, the closing move of the kit to its
// final pose with the level-end panel, and Next back to the salon.
#pragma once

#include <functional>
#include <initializer_list>

#include "game/main_camera.h"
#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"
#include "platform/time/sequence.h"

namespace levels {

// Runs each step guarded, in order: a hole in the scene is logged with the level's class
// and node, and the steps after it still run, so a damaged level still reaches its
// level-end panel and its way back to the salon.
void EachStep(eng::Behaviour& level, const char* phase, std::initializer_list<std::function<void()>> steps);

// A scene reference of a level, named as its field.
struct Field {
  const char* name;
  eng::Ref<eng::Node> ref;
};

// The checks at load: each field that is not set, a container without its lid (child 0)
// and a level-end panel whose parent lacks the in-play UI element (child 2) is its own
// set-up error naming the level's node. Pass an empty container for a kit with no lid.
void CheckSetup(eng::Behaviour& level, std::initializer_list<Field> fields, const eng::Ref<eng::Node>& container,
                const eng::Ref<eng::Node>& levelEndUI);

// The lid: child 0 of the container.
eng::Node& LidOf(eng::Node& container);

// The hint label's endless ping-pong pulse to 1.2 over 1.5 s, ease-in-bounce.
void StartHintPulse(eng::Node& hintText);

// The closing timeline shared by the kit levels: hides the in-play UI element (child 2 of
// the level-end panel's parent), waits 1 s, moves `moved` (local position to the
// marker's world coordinates, 2 s; local rotation to finalAngles, 1 s), waits 1.5 s and
// shows the level-end panel. movedField names the moved node's field in errors.
eng::Sequence LevelCompleteTimeline(eng::Behaviour& level, eng::Ref<eng::Node> moved, const char* movedField,
                                    eng::Ref<eng::Node> finalPosition, eng::Ref<eng::Node> levelEndUI,
                                    eng::Vec3 finalAngles);

// The in-play UI element: child 2 of the level-end panel's parent.
eng::Node& InPlayUiOf(eng::Node& levelEndUI);
void HideInPlayUi(eng::Node& levelEndUI);

// The click, a full-screen ad, and the salon scene; the scene loads whatever else fails.
void NextToSalon(eng::Behaviour& level);

}  // namespace levels
