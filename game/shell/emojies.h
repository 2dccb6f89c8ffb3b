// Emoji reactions: each call pops one emoji up from a template on a UI area (at the
// template's own spot, or at a random point of the area) and lets it rise to a fixed
// height while it shrinks to nothing; then it is deactivated and stays, inactive.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/core/template.h"
#include "platform/ui/ui.h"

// One emoji of a list: its picture and the name it is looked up by.
struct Emoji {
  std::shared_ptr<eng::Sprite> image;
  std::string name;
};

class Emojies : public eng::Behaviour {
  ENG_BEHAVIOUR(Emojies)
 public:
  std::vector<Emoji> happyEmojis;
  std::vector<Emoji> cryEmojis;
  std::vector<Emoji> angerEmojis;
  std::vector<Emoji> symbolEmojis;
  eng::Template emojiTemplate;  // its child 0 carries the UI image
  eng::Ref<eng::Node> move;     // the emojis rise to this node's world height

  static inline eng::Ref<Emojies> instance;
  static void ResetStaticState() { instance.reset(); }

  static constexpr float kAnimationSeconds = 1;

  void Start() override;
  void Play(const std::string& name, bool isCenter) { InstantiateEmoji(name, isCenter); }
  void InstantiateEmoji(const std::string& name, bool isCenter);
  void Happy();

  static void Bind(eng::ClassBinder<Emojies>& b) {
    b.Method("Happy", &Emojies::Happy);
    b.Method("Destroy", &Emojies::Destroy);
  }

  // The sprite of the first entry named name, searched index by index across the lists
  // (happy, cry, anger, symbol at each index); null when none matches.
  [[nodiscard]] std::shared_ptr<eng::Sprite> GetSelectedEmoji(const std::string& name) const;

 private:
  void AnimateEmoji(eng::Node& emoji);
  void Destroy(eng::Ref<eng::Node> emoji);
  eng::Ref<eng::Node> parent;
};

// Pops up a happy emoji when its node first shows (the post of a finished visit).
class HappyOnShow : public eng::Behaviour {
  ENG_BEHAVIOUR(HappyOnShow)
 public:
  void Start() override { eng::Need(Emojies::instance, "Emojies.instance").Happy(); }
};
