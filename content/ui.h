// The salon's screen-space UI: the start button, the hint panel and the pointing hints
// (mirroring the customers' point groups), and the photo-post panel with its restart.
#pragma once

#include <memory>
#include <vector>

namespace eng {
class Node;
class World;
class Text;
class UiImage;
class RawImage;
class Button;
struct Sprite;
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
};

UiParts BuildUi(eng::World& world);

// Profile pictures of the post: 0 for women, 1 for men.
std::vector<std::shared_ptr<eng::Sprite>> ProfileSprites();

}  // namespace content
