/*
 * Pops up emoji pictures on a UI area and animates them away. Start must have run first, since it
 * sets the area that InstantiateEmoji needs. InstantiateEmoji places a copy of the template, gives
 * it the sprite found by name, tells the onEmoji listeners and starts two tweens, the second of
 * which ends by calling Destroy.
 */
#include "game/shell/emojies.h"

#include <algorithm>

#include "game/shell/shell_events.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

void Emojies::Start() {
  instance = this;
  parent = &node().child(0);
}

std::shared_ptr<eng::Sprite> Emojies::GetSelectedEmoji(const std::string& name) const {
  const std::vector<Emoji>* lists[] = {&happyEmojis, &cryEmojis, &angerEmojis, &symbolEmojis};
  size_t longest = 0;
  for (const auto* list : lists) longest = std::max(longest, list->size());
  // If happy holds two entries and cry one, the order is happy[0], cry[0], happy[1]; a name shared
  // by the last two yields cry's picture.
  for (size_t i = 0; i < longest; ++i)
    for (const auto* list : lists)
      if (i < list->size() && (*list)[i].name == name) return (*list)[i].image;
  return nullptr;
}

void Emojies::InstantiateEmoji(const std::string& name, bool isCenter) {
  eng::Node& area = eng::Need(parent, "parent (child 0 of the Emojies node)");
  const auto& rect = area.RequireComponent<eng::RectTransform>();
  eng::World& world = node().world();
  eng::Node* emoji = nullptr;
  if (isCenter) {
    emoji = &emojiTemplate.Instantiate(world, &area);
  } else {
    // The rectangle in the area's own units: its size about its centre.
    const eng::Vec2 half = rect.size * 0.5f;
    // An area of 200 by 100 gives x from -100 to 100 and y from -50 to 50, added to the area's
    // position.
    const float x = world.random().Range(-half.x, half.x);
    const float y = world.random().Range(-half.y, half.y);
    const eng::Vec3 at = area.position() + eng::Vec3(x, y, 0);
    emoji = &emojiTemplate.Instantiate(world);
    emoji->SetPosition(at);
    emoji->SetEulerAngles(eng::Vec3(0));
    emoji->SetParent(&area, true);
  }
  emoji->child(0).RequireComponent<eng::UiImage>().sprite = GetSelectedEmoji(name);
  ShellEvents::Tell(ShellEvents::onEmoji, name);
  AnimateEmoji(*emoji);
}

void Emojies::Happy() {
  if (happyEmojis.empty()) return;
  const int i = node().world().random().Range(0, static_cast<int>(happyEmojis.size()));
  // Only the name is passed on, so with duplicate names the picture comes from GetSelectedEmoji's
  // first match, not necessarily from entry i.
  InstantiateEmoji(happyEmojis[static_cast<size_t>(i)].name, false);
}

void Emojies::AnimateEmoji(eng::Node& emoji) {
  const float s = static_cast<float>(node().world().random().Range(1, 3));
  emoji.SetLocalScale({s, s, 0});
  const eng::Vec3 p = emoji.position();
  // x and z stay as they are, so the emoji rises straight up whatever the x of the `move` node.
  ctx().tweens().Move(emoji, {p.x, eng::Need(move, "move").position().y, p.z}, kAnimationSeconds);
  ctx()
      .tweens()
      .Scale(emoji, eng::Vec3(0), kAnimationSeconds)
      .SetEase(eng::Ease::Linear)
      .OnComplete(&node(), "Destroy", eng::Ref<eng::Node>(&emoji));
}

// Called by name when the shrink ends, so the name bound in Bind must match the string given to
// OnComplete.
void Emojies::Destroy(eng::Ref<eng::Node> emoji) {
  if (eng::Node* n = emoji.get()) n->SetActive(false);
}
