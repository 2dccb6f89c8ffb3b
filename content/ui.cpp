#include "content/ui.h"

#include <cmath>
#include <filesystem>
#include <string>

#include "content/build.h"
#include "content/customers.h"
#include "content/salon_layout.h"
#include "content/sounds.h"
#include "game/salon/hint_pop.h"
#include "game/salon/play_feedback.h"
#include "game/salon/stroke_meter.h"
#include "game/salon/text_fit.h"
#include "game/tools/pointer_drag.h"
#include "platform/assets/image.h"
#include "platform/audio/audio.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/storage/png.h"
#include "platform/ui/screen_anchor.h"
#include "platform/ui/ui.h"

namespace content {
namespace {

using eng::Vec2;
using eng::Vec3;
using Edge = eng::ScreenAnchor::Edge;

eng::Node& UiNode(eng::World& w, std::string name, eng::Node* parent, Vec2 at, Vec2 size) {
  // UI positions are screen pixels, whatever the parent's position.
  eng::Node& n = MakeNode(w, std::move(name), parent);
  eng::ScreenAnchor::Place(n, Vec3(at, 0));
  n.AddComponent<eng::RectTransform>().size = size;
  return n;
}

eng::Text& Label(eng::World& w, std::string name, eng::Node* parent, Vec2 at, Vec2 size, std::string text,
                 int fontSize) {
  eng::Node& n = UiNode(w, std::move(name), parent, at, size);
  auto& t = n.AddComponent<eng::Text>();
  t.text = std::move(text);
  t.fontSize = fontSize;
  return t;
}

// The salon's palette: a warm pink for what the player presses, plum for text panels.
constexpr eng::Color kPink{0.96f, 0.42f, 0.58f, 1};
constexpr eng::Color kBlue{0.33f, 0.55f, 0.93f, 1};
constexpr eng::Color kPlum{0.27f, 0.13f, 0.25f, 0.78f};
constexpr eng::Color kInk{0.22f, 0.12f, 0.2f, 1};
// The hint panel, narrow enough that its pop (HintPop::kLargest) keeps it whole.
constexpr Vec2 kHintPanelSize{960, 130};

// A rounded panel with a soft shadow under it.
eng::UiImage& RoundedPanel(eng::Node& n, eng::Color color, float radius, float shadow) {
  auto& img = n.AddComponent<eng::UiImage>();
  img.color = color;
  img.cornerRadius = radius;
  img.shadow = shadow;
  return img;
}

// The label keeps to one line of its rectangle, as large as fits up to `size`.
void FitOnOneLine(eng::Text& label, int size) {
  auto& fit = label.node().AddComponent<TextFit>();
  fit.label = &label;
  fit.preferredSize = size;
  fit.smallestSize = 30;
}

// A pill-shaped button with its caption.
eng::Button& ButtonAt(eng::World& w, std::string name, eng::Node* parent, Vec2 at, Vec2 size, std::string caption,
                      int fontSize = 66, eng::Color color = kPink) {
  eng::Node& n = UiNode(w, std::move(name), parent, at, size);
  RoundedPanel(n, color, size.y * 0.5f, 18);
  auto& b = n.AddComponent<eng::Button>();
  Label(w, "Label", &n, at, size, std::move(caption), fontSize).color = {1, 1, 1, 1};
  return b;
}

// A small badge at the top right corner of a button.
eng::Node& Badge(eng::World& w, std::string name, eng::Button& button, std::string text, eng::Color color) {
  const auto& rect = button.node().RequireComponent<eng::RectTransform>();
  const Vec2 corner = rect.max() - Vec2(27, 27);
  eng::Node& n = UiNode(w, std::move(name), &button.node(), corner, {114, 60});
  RoundedPanel(n, color, 30, 6);
  Label(w, "Label", &n, corner, {114, 60}, std::move(text), 33).color = {1, 1, 1, 1};
  return n;
}

// The hint's yellow ring of dots, centred on its node.
constexpr int kHintDots = 8;
constexpr float kHintRingRadius = 62, kHintDot = 18;
eng::Node& HintRing(eng::World& w, const std::string& name, eng::Node* parent, Vec3 at = Vec3(0)) {
  eng::Node& marker = MakeNode(w, name, parent, {at});
  marker.AddComponent<eng::RectTransform>().size = {2 * kHintRingRadius, 2 * kHintRingRadius};
  for (int k = 0; k < kHintDots; ++k) {
    const float a = glm::two_pi<float>() * static_cast<float>(k) / kHintDots;
    eng::Node& dot = MakeNode(w, "Dot", &marker, {Vec3(std::cos(a), std::sin(a), 0) * kHintRingRadius});
    dot.AddComponent<eng::RectTransform>().size = {kHintDot, kHintDot};
    RoundedPanel(dot, {1.0f, 0.85f, 0.1f, 1}, kHintDot * 0.5f, 4);
  }
  marker.SetActive(false);
  return marker;
}

}  // namespace

// Each marker is a ring of dots centred on its point as the face close-up shows it: the
// container goes to the group's centre (raised for a sideways group), and one world unit
// there spans drag::kPixelsPerUnit pixels.
void BuildHintPoints(eng::World& w, eng::Node& hintPoints, const eng::Model& customer) {
  constexpr float kSideRaise = 100;  // the director raises a sideways group's hint by this
  for (int g = 0; g < kGroups; ++g) {
    eng::Node& group = MakeNode(w, "HintGroup" + std::to_string(g), &hintPoints);
    const auto points = GroupPoints(customer, g);
    const Vec3 centre = GroupCentre(customer, g);
    for (size_t p = 0; p < points.size(); ++p) {
      const Vec3 d = points[p] - centre;
      // A sideways group is seen turned: the left turn brings model +z to screen right,
      // the right turn to screen left; facing front, model +x is screen left.
      const Vec2 offset = g == 0 ? Vec2(d.z, d.y) : g == 1 ? Vec2(-d.z, d.y) : Vec2(-d.x, d.y);
      Vec2 at = offset * drag::kPixelsPerUnit;
      if (g <= 1) at.y -= kSideRaise;
      eng::Node& point = MakeNode(w, "HintPoint" + std::to_string(p), &group, {Vec3(at, 0)});
      HintRing(w, "Marker", &point);
    }
    group.SetActive(false);
  }
}

eng::Node& BuildTaskMarker(eng::World& w, eng::Node& canvas) { return HintRing(w, "TaskMarker", &canvas); }

PlayFeedback& BuildFeedbackBadgeAndSounds(eng::World& w, eng::Node& canvas, const char* nodeName) {
  eng::Node& root = MakeNode(w, nodeName, nullptr);
  auto& feedback = root.AddComponent<PlayFeedback>();
  eng::Node& badge = MakeNode(w, "FeedbackBadge", &canvas);
  badge.AddComponent<eng::RectTransform>().size = {440, 124};
  auto& panel = badge.AddComponent<eng::UiImage>();
  panel.cornerRadius = 62;
  panel.shadow = 14;
  eng::Node& word = MakeNode(w, "Word", &badge);
  word.AddComponent<eng::RectTransform>().size = {420, 110};
  auto& text = word.AddComponent<eng::Text>();
  text.fontSize = 64;
  text.color = {1, 1, 1, 1};
  badge.SetActive(false);
  feedback.badge = &badge;
  feedback.word = &text;
  auto source = [&](const char* name, eng::AudioClipPtr clip) {
    auto& s = MakeNode(w, name, &root).AddComponent<eng::AudioSource>();
    s.clip = std::move(clip);
    return &s;
  };
  feedback.pop = source("Pop", sounds::Sparkle());
  feedback.refusal = source("Refusal", sounds::Refusal());
  return feedback;
}

namespace {

// A bar in the hint panel's plum, its fill in the pink of what the player presses.
StrokeMeter& BuildStrokeMeter(eng::World& w, eng::Node& playPanel) {
  eng::Node& n = MakeNode(w, "StrokeMeter", &playPanel);
  auto& meter = n.AddComponent<StrokeMeter>();
  eng::Node& bar = UiNode(w, "Bar", &n, layout::kStrokeMeter, layout::kStrokeMeterSize);
  RoundedPanel(bar, kPlum, layout::kStrokeMeterSize.y * 0.5f, 10);
  constexpr float kFillHeight = layout::kStrokeMeterSize.y - 14;
  eng::Node& fill = UiNode(w, "Fill", &bar, layout::kStrokeMeter, {kFillHeight, kFillHeight});
  RoundedPanel(fill, kPink, kFillHeight * 0.5f, 0);
  eng::ScreenAnchor::Pin(bar, Edge::Top);  // under the hint panel
  meter.bar = &bar;
  meter.fill = &fill;
  meter.fillHeight = kFillHeight;
  bar.SetActive(false);
  return meter;
}

std::shared_ptr<eng::Image> Avatar(eng::Color bg, eng::Color fg) {
  auto img = std::make_shared<eng::Image>(64, 64);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      float dx = static_cast<float>(x) - 31.5f, dy = static_cast<float>(y) - 31.5f;
      bool head = dx * dx + (dy - 8) * (dy - 8) < 14 * 14;
      bool shoulders = dy < -8 && dx * dx + (dy + 30) * (dy + 30) < 24 * 24;
      eng::Color c = head || shoulders ? fg : bg;
      uint8_t* px = img->pixel(x, y);
      px[0] = static_cast<uint8_t>(c.r * 255);
      px[1] = static_cast<uint8_t>(c.g * 255);
      px[2] = static_cast<uint8_t>(c.b * 255);
      px[3] = dx * dx + dy * dy < 32 * 32 ? 255 : 0;
    }
  return img;
}

// A profile picture from assets/ui (made from the game's own renders by
// scripts/make-avatars); one that cannot be read is logged and drawn as a silhouette.
// Not shown (headless), none is read.
std::shared_ptr<eng::Sprite> ProfilePicture(const char* name, eng::Color bg, eng::Color fg, bool shown) {
  if (!shown) return std::make_shared<eng::Sprite>(eng::Sprite{name, nullptr});
  const std::filesystem::path file = std::filesystem::path(SALON_ASSETS_DIR) / "ui" / (std::string(name) + ".png");
  std::string why;
  if (auto image = eng::ReadPng(file, why))
    return std::make_shared<eng::Sprite>(eng::Sprite{name, std::make_shared<eng::Image>(std::move(*image))});
  eng::log::Error("The profile picture " + file.string() + " cannot be read (" + why + "); a silhouette stands in");
  return std::make_shared<eng::Sprite>(eng::Sprite{name, Avatar(bg, fg)});
}

}  // namespace

std::vector<std::shared_ptr<eng::Sprite>> ProfileSprites(const eng::Context& context) {
  const bool shown = context.renderer().shows();
  return {ProfilePicture("profile_woman", {0.98f, 0.8f, 0.86f, 1}, {0.8f, 0.3f, 0.45f, 1}, shown),
          ProfilePicture("profile_man", {0.78f, 0.86f, 0.98f, 1}, {0.25f, 0.35f, 0.7f, 1}, shown)};
}

UiParts BuildUi(eng::World& w) {
  UiParts ui;
  const Vec2 screen = layout::kScreen;
  eng::Node& canvas = MakeNode(w, "Canvas", nullptr);
  canvas.AddComponent<eng::Canvas>().renderMode = eng::Canvas::RenderMode::ScreenSpaceCamera;
  ui.canvas = &canvas;

  // Child 0 holds the two states the start button switches between.
  eng::Node& panels = MakeNode(w, "Panels", &canvas);
  eng::Node& startPanel = MakeNode(w, "StartPanel", &panels);
  ui.start = &ButtonAt(w, "StartButton", &startPanel, layout::kStartButton, {480, 170}, "Start", 78);
  eng::ScreenAnchor::Pin(ui.start->node(), Edge::Bottom);
  ui.startButton = &ui.start->node();
  ui.startButton->SetActive(false);

  eng::Node& playPanel = MakeNode(w, "PlayPanel", &panels);
  eng::Node& hintPanel = UiNode(w, "HintPanel", &playPanel, layout::kHintPanel, kHintPanelSize);
  RoundedPanel(hintPanel, kPlum, 40, 12);
  ui.textHint = &Label(w, "HintText", &hintPanel, layout::kHintPanel, kHintPanelSize - Vec2(30, 10), "", 46);
  ui.textHint->color = {1, 1, 1, 1};
  FitOnOneLine(*ui.textHint, 46);
  hintPanel.AddComponent<HintPop>().label = ui.textHint;
  eng::ScreenAnchor::Pin(hintPanel, Edge::Top);
  hintPanel.SetActive(false);
  eng::Node& hintContainer = MakeNode(w, "HintContainer", &playPanel);
  eng::Node& hintPoints = MakeNode(w, "HintPoints", &hintContainer);
  ui.hintPoints = &hintPoints;
  hintContainer.SetActive(false);
  ui.strokeMeter = &BuildStrokeMeter(w, playPanel);
  playPanel.SetActive(false);

  // The photo post.
  // The photo post: a card like a social network's, the face photo large in the middle.
  eng::Node& winner = UiNode(w, "WinnerPanel", &canvas, screen * 0.5f, screen);
  winner.AddComponent<eng::UiImage>().color = {0.99f, 0.95f, 0.95f, 1};
  eng::Node& profile = UiNode(w, "ProfilePic", &winner, {125, 1600}, {150, 150});
  ui.profilePic = &RoundedPanel(profile, {1, 1, 1, 1}, 75, 10);
  ui.characterName = &Label(w, "CharacterName", &winner, {470, 1600}, {500, 90}, "", 60);
  ui.characterName->color = kInk;
  eng::Node& photo = UiNode(w, "Photo", &winner, {540, 1045}, {870, 870});
  auto& raw = photo.AddComponent<eng::RawImage>();
  raw.cornerRadius = 40;
  ui.rawImage = &raw;
  // The count (up to seven digits) ends just before its word.
  ui.numberOfLikes = &Label(w, "Likes", &winner, {395, 400}, {290, 90}, "0", 62);
  ui.numberOfLikes->color = kPink;
  Label(w, "LikesCaption", &winner, {610, 400}, {150, 90}, "likes", 50).color = kInk;
  ui.postCaption = &Label(w, "PostCaption", &winner, {540, 305}, {960, 90}, "", 46);
  ui.postCaption->color = kInk;
  FitOnOneLine(*ui.postCaption, 46);
  ui.restart = &ButtonAt(w, "RestartButton", &winner, layout::kRestartButton, {600, 150}, "Next customer", 60);
  ui.share = &ButtonAt(w, "ShareButton", &winner, layout::kPostShareButton, {180, 144}, "Share", 44, kBlue);
  // The card fills the screen: its header keeps to the top, the next customer's button
  // to the bottom, the photo and what goes with it to the middle.
  eng::ScreenAnchor::Pin(winner, Edge::Stretch);
  eng::ScreenAnchor::Pin(profile, Edge::Top);
  eng::ScreenAnchor::Pin(ui.characterName->node(), Edge::Top);
  eng::ScreenAnchor::Pin(ui.restart->node(), Edge::Bottom);
  winner.SetActive(false);
  ui.winnerPanel = &winner;
  return ui;
}

MenuParts BuildMainMenu(eng::World& w) {
  MenuParts menu;
  const Vec2 screen = layout::kScreen;
  eng::Node& root = MakeNode(w, "MainMenu", nullptr);
  auto& canvas = root.AddComponent<eng::Canvas>();
  canvas.renderMode = eng::Canvas::RenderMode::ScreenSpaceCamera;
  canvas.sortingOrder = 1;  // over the salon's UI
  menu.root = &root;

  // The shade is a button that does nothing: a press anywhere on the menu stays on it.
  eng::Node& panel = UiNode(w, "MenuPanel", &root, screen * 0.5f, screen);
  panel.AddComponent<eng::UiImage>().color = {0.16f, 0.08f, 0.14f, 0.72f};
  panel.AddComponent<eng::Button>();
  menu.panel = &panel;
  Label(w, "Title", &panel, {540, 1350}, {960, 210}, "Salon", 168).color = {1, 0.92f, 0.96f, 1};
  Label(w, "Subtitle", &panel, {540, 1200}, {960, 90}, "piercing & grooming", 54).color = {1, 0.78f, 0.87f, 1};

  struct Entry {
    const char* name;
    const char* caption;
    Vec2 at, size;
    int fontSize;
  };
  const Entry entries[] = {
      {"PlayButton", "Play", layout::kMenuPlay, {540, 210}, 96},
      {"RateButton", "Rate us", layout::kMenuRate, {300, 144}, 48},
      {"LikeButton", "Like us", layout::kMenuLike, {300, 144}, 48},
      {"RemoveAdsButton", "No ads", layout::kMenuRemoveAds, {300, 144}, 48},
      {"SoundButton", "Sound", layout::kMenuSound, {450, 144}, 50},
      {"ShareButton", "Share", layout::kMenuShare, {450, 144}, 50},
  };
  for (const Entry& e : entries)
    menu.buttons.push_back(&ButtonAt(w, e.name, &panel, e.at, e.size, e.caption, e.fontSize));
  menu.musicOnOff = &Badge(w, "musicOnOff", *menu.buttons[4], "OFF", {0.25f, 0.25f, 0.28f, 1});
  menu.adsOnOff = &Badge(w, "adsOnOff", *menu.buttons[3], "ADS", {0.95f, 0.7f, 0.1f, 1});
  eng::ScreenAnchor::Pin(panel, Edge::Stretch);  // the shade covers the screen; the menu keeps to its middle
  return menu;
}

}  // namespace content
