// The salon scene: six customers, their reference camera and tool sets, the tools,
// the jewellery rack, the UI and the director.
#pragma once

namespace eng {
class World;
}

namespace content {

void BuildPiercingScene(eng::World& world);

}  // namespace content
