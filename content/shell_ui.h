// The app shell's widgets in the salon's UI: the photo post's emoji reactions (the four
// lists with pictures drawn from the colour emoji font, empty where the renderer draws
// nothing, headless; the floating emoji template; the area over the photo; the bar of
// reaction buttons under it; a happy emoji when the post shows) and the director's alert
// toast.
#pragma once

class Emojies;

namespace eng {
class Node;
class Text;
class World;
}  // namespace eng

namespace content {

Emojies& BuildReactionBar(eng::World& world, eng::Node& post);
// A small toast on canvas, hidden; the label's parent is the toast (what the director
// shows and hides).
eng::Text& BuildAlertToast(eng::World& world, eng::Node& canvas);

}  // namespace content
