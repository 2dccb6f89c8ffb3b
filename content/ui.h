// The salon's screen-space UI: the start button, the hint panel and the pointing hints
// (mirroring the customers' point groups), the photo-post panel with its restart and
// share, and the main menu.
#pragma once

#include <memory>
#include <vector>

class PlayFeedback;
class StrokeMeter;

namespace eng {
class Context;
class Node;
class World;
class Text;
class UiImage;
class RawImage;
class Button;
struct Sprite;
struct Model;
}  // namespace eng

namespace content {

struct UiParts {
  eng::Node* canvas = nullptr;
  eng::Node* startButton = nullptr;
  eng::Text* textHint = nullptr;
  eng::Node* hintPoints = nullptr;
  eng::Node* winnerPanel = nullptr;
  eng::UiImage* profilePic = nullptr;
  eng::Text* characterName = nullptr;
  eng::Text* postCaption = nullptr;
  eng::Text* numberOfLikes = nullptr;
  eng::RawImage* rawImage = nullptr;
  eng::Button* start = nullptr;
  eng::Button* restart = nullptr;
  eng::Button* share = nullptr;        // on the post: the menu's share
  StrokeMeter* strokeMeter = nullptr;  // under the hint; the scene tells it which tasks to follow
};

// The main menu: a canvas over the salon's, its panel at child 0 (a full-screen shade
// that takes every press, the title, the six buttons) and the two indicators.
struct MenuParts {
  eng::Node* root = nullptr;
  eng::Node* panel = nullptr;
  std::vector<eng::Button*> buttons;  // by identifier: Play, Rate, Like, Remove ads, Sound, Share
  eng::Node* musicOnOff = nullptr;    // on the sound button
  eng::Node* adsOnOff = nullptr;      // on the remove-ads button
};

MenuParts BuildMainMenu(eng::World& world);

// The hint points are left empty for BuildHintPoints.
UiParts BuildUi(eng::World& world);
// One marker per point of each group of the customer shown, laid out where the point
// lies relative to its group on the face close-up.
void BuildHintPoints(eng::World& world, eng::Node& hintPoints, const eng::Model& customer);

// The hint's ring for a grooming task's spot, on the canvas, hidden (PlayFeedback places it).
eng::Node& BuildTaskMarker(eng::World& world, eng::Node& canvas);

// The answers every scene gives a step, on a new "PlayFeedback" node: the word badge,
// last on `canvas` so it is drawn over every panel, and the pop and refusal sounds.
// The scene adds its own sparkle and rings.
PlayFeedback& BuildFeedbackBadgeAndSounds(eng::World& world, eng::Node& canvas, const char* nodeName);

// Profile pictures of the post: 0 for women, 1 for men. Read only where the renderer
// shows pictures: headless they keep their names and no pixels, like the models' textures.
std::vector<std::shared_ptr<eng::Sprite>> ProfileSprites(const eng::Context& context);

}  // namespace content
