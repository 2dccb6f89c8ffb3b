#include "content/shell_ui.h"

#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "content/build.h"
#include "content/salon_layout.h"
#include "game/shell/emojies.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"
#include "platform/ui/screen_anchor.h"
#include "platform/ui/ui.h"

namespace content {
namespace {

using eng::Vec2;
using eng::Vec3;

// The name is the key that a button passes to Play and GetSelectedEmoji, and utf8 is the text
// handed to the glyph renderer.
struct EmojiGlyph {
  const char* name;
  const char* utf8;
};
constexpr EmojiGlyph kHappy[] = {{"grinning", "\xF0\x9F\x98\x80"},
                                 {"heart_eyes", "\xF0\x9F\x98\x8D"},
                                 {"smiling_hearts", "\xF0\x9F\xA5\xB0"},
                                 {"cool", "\xF0\x9F\x98\x8E"}};
constexpr EmojiGlyph kCry[] = {{"cry", "\xF0\x9F\x98\xA2"}, {"sob", "\xF0\x9F\x98\xAD"}};
constexpr EmojiGlyph kAnger[] = {{"angry", "\xF0\x9F\x98\xA0"}, {"rage", "\xF0\x9F\x98\xA1"}};
constexpr EmojiGlyph kSymbol[] = {{"heart", "\xE2\x9D\xA4\xEF\xB8\x8F"},
                                  {"thumbs_up", "\xF0\x9F\x91\x8D"},
                                  {"sparkles", "\xE2\x9C\xA8"},
                                  {"fire", "\xF0\x9F\x94\xA5"}};

// The pictures at the colour font's own strike (136 px wide), not filtered down: the
// floating emoji shows them larger than the bar does.
constexpr int kPicturePixels = 136;
// It rises to the top of the photo in a quarter of a second and then shrinks there to
// nothing: at the bar's 108 it would spend most of its second as a speck. At 200 it is
// still 100 across halfway through.
constexpr float kFloatingEmoji = 200;
constexpr float kBarFace = 108;

// N is deduced from the table, so a row can be added without updating a count.
template <size_t N>
std::vector<Emoji> Emojis(eng::Renderer& renderer, const EmojiGlyph (&glyphs)[N]) {
  std::vector<Emoji> out;
  for (const EmojiGlyph& g : glyphs) {
    // Without a renderer that draws (headless) the picture stays empty.
    auto image = std::make_shared<eng::Image>(renderer.RenderGlyphs(g.utf8, SALON_EMOJI_FONT_PATH, kPicturePixels));
    out.push_back({std::make_shared<eng::Sprite>(eng::Sprite{g.name, std::move(image)}), g.name});
  }
  return out;
}

eng::Node& UiNode(eng::World& w, std::string name, eng::Node* parent, Vec2 at, Vec2 size) {
  eng::Node& n = MakeNode(w, std::move(name), parent);
  eng::ScreenAnchor::Place(n, Vec3(at, 0));
  n.AddComponent<eng::RectTransform>().size = size;
  return n;
}

// One floating emoji: a holder, its picture on child 0.
eng::Node& BuildFloatingEmoji(eng::World& w, eng::Node* parent) {
  eng::Node& holder = MakeNode(w, "Emoji", parent, {{0, -180, 0}});
  holder.AddComponent<eng::RectTransform>().size = {kFloatingEmoji, kFloatingEmoji};
  eng::Node& picture = MakeNode(w, "Image", &holder);
  picture.AddComponent<eng::RectTransform>().size = {kFloatingEmoji, kFloatingEmoji};
  picture.AddComponent<eng::UiImage>();
  return holder;
}

}  // namespace

Emojies& BuildReactionBar(eng::World& w, eng::Node& post) {
  eng::Renderer& renderer = w.context().renderer();
  eng::Node& root = UiNode(w, "Reactions", &post, layout::kReactionArea, {1, 1});
  auto& emojies = root.AddComponent<Emojies>();
  emojies.happyEmojis = Emojis(renderer, kHappy);
  emojies.cryEmojis = Emojis(renderer, kCry);
  emojies.angerEmojis = Emojis(renderer, kAnger);
  emojies.symbolEmojis = Emojis(renderer, kSymbol);
  emojies.emojiTemplate = eng::Template("Emoji", BuildFloatingEmoji);
  // Child 0: the area they pop up in, over the photo; they rise to the photo's top.
  UiNode(w, "EmojiArea", &root, layout::kReactionArea, layout::kReactionAreaSize);
  emojies.move = &MakeNode(w, "EmojiTop", &root, {Vec3(0, layout::kReactionTop, 0)});
  eng::ScreenAnchor::Place(*emojies.move, Vec3(layout::kReactionArea.x, layout::kReactionTop, 0));

  // The bar: one button per reaction, under the photo.
  const char* bar[] = {"heart_eyes", "heart", "fire", "sob"};
  eng::Ref<Emojies> target = &emojies;
  for (size_t i = 0; i < std::size(bar); ++i) {
    const Vec2 at = layout::kReactionBar + Vec2(static_cast<float>(i) * layout::kReactionStep, 0);
    eng::Node& button = UiNode(w, std::string("React_") + bar[i], &post, at, {144, 144});
    auto& round = button.AddComponent<eng::UiImage>();
    round.color = {1, 0.93f, 0.96f, 1};
    round.cornerRadius = 72;
    round.shadow = 10;
    const std::string name = bar[i];
    button.AddComponent<eng::Button>().onClick = [target, name] {
      if (Emojies* e = target.get()) e->Play(name, false);
    };
    eng::Node& face = UiNode(w, "Face", &button, at, {kBarFace, kBarFace});
    face.AddComponent<eng::UiImage>().sprite = emojies.GetSelectedEmoji(name);
  }
  // A visit's post opens with a happy emoji.
  MakeNode(w, "Cheer", &post).AddComponent<HappyOnShow>();
  return emojies;
}

eng::Text& BuildAlertToast(eng::World& w, eng::Node& canvas) {
  eng::Node& toast = UiNode(w, "AlertToast", &canvas, layout::kAlertToast, layout::kAlertToastSize);
  auto& panel = toast.AddComponent<eng::UiImage>();
  panel.color = {0.1f, 0.1f, 0.12f, 0.8f};
  panel.cornerRadius = layout::kAlertToastSize.y / 2;
  eng::Node& label = UiNode(w, "AlertText", &toast, layout::kAlertToast, layout::kAlertToastSize - Vec2(30, 9));
  auto& text = label.AddComponent<eng::Text>();
  text.fontSize = 45;
  text.color = {1, 1, 1, 1};
  eng::ScreenAnchor::Pin(toast, eng::ScreenAnchor::Edge::Top);  // under the hint panel
  toast.SetActive(false);
  return text;
}

}  // namespace content
