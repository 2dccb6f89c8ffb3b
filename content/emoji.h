// The photo post's emoji reactions: the four lists with pictures drawn from the colour
// emoji font (empty pictures where the renderer draws nothing, headless), the floating
// emoji template, the area over the photo, the bar of reaction buttons under it, and a
// happy emoji when the post shows.
#pragma once

class Emojies;

namespace eng {
class Node;
class World;
}  // namespace eng

namespace content {

Emojies& BuildReactionBar(eng::World& world, eng::Node& post);

}  // namespace content
