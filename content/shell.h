// The two nodes that live for the whole process: the music node (the sound
// switchboard and its eight sources) and the ads node (ad orchestration and the
// network adapter), each built from a template the first scene instantiates once (the music node by
// the main menu, the ads node by the ads bootstrap).
#pragma once

#include "platform/core/template.h"

namespace eng {
class World;
}

namespace content {

// Registers "Music" and "Ads".
void RegisterShellTemplates(eng::World& world);
// The music node, once per process, for the bonus levels: a run may start in one
// (--scene), and they have no menu to make it; the stored sound setting applies at once.
void EnsureMusicNode(eng::World& world);
// The scene's ads bootstrap, which creates the ads node once per process.
void BuildAdsBootstrap(eng::World& world);

}  // namespace content
