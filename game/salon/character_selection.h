// The roster: draws this visit's customer (never the previous one) and hands out that
// customer's parts to the rest of the visit.
#pragma once

#include <functional>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/render/drawables.h"

class CharacterSelection : public eng::Behaviour {
  ENG_BEHAVIOUR(CharacterSelection)
 public:
  // The draw must come before every other creation step of the salon.
  static constexpr int kExecutionOrder = -1000;

  static inline eng::Ref<CharacterSelection> instance;
  // Index (0 to 5) of the current customer; kept across scene loads.
  static inline int _selectedCharacter = 0;
  static void ResetStaticState() {
    instance.reset();
    _selectedCharacter = 0;
  }

  // Per customer, indexed by customer number; six entries each (scene data).
  std::vector<eng::Ref<eng::Node>> character;
  std::vector<eng::Ref<eng::Node>> pinPoint;
  std::vector<eng::Ref<eng::Node>> dust;
  std::vector<eng::Ref<eng::Node>> beard;
  std::vector<eng::Ref<eng::Node>> blackHead;
  std::vector<eng::Ref<eng::Node>> blackHeads_strip;
  std::vector<eng::Ref<eng::SkinnedMesh>> blendShape;
  // Called with the drawn customer right after the draw, before anything reads the
  // lists: fills in that customer's entries, so a scene need build only the customer it
  // shows. Unset when every entry is there from the start.
  std::function<void(CharacterSelection&, int customer)> prepareCustomer;

  void Start() override;

  // The current customer's entries.
  [[nodiscard]] eng::Node& Character() const;
  [[nodiscard]] eng::Node& PinPoint() const;
  [[nodiscard]] eng::Node& Dust() const;
  [[nodiscard]] eng::Node& Beard() const;
  [[nodiscard]] eng::Node& Blackhead() const;
  [[nodiscard]] eng::Node& BlackHeads_strip() const;
  [[nodiscard]] eng::SkinnedMesh& EyeBlendShape() const;
  // Men sit at sibling positions 3 to 5.
  [[nodiscard]] bool isMale() const;
};

// On an eye mesh: keeps a reference to its own skinned mesh.
class EyeMovement : public eng::Behaviour {
  ENG_BEHAVIOUR(EyeMovement)
 public:
  eng::Ref<eng::SkinnedMesh> renderer;
  void Start() override;
};

// On a customer's model node, next to its animator; called by an animation event.
class AnimationEvents : public eng::Behaviour {
  ENG_BEHAVIOUR(AnimationEvents)
 public:
  void Stand();
  static void Bind(eng::ClassBinder<AnimationEvents>& b) { b.Method("Stand", &AnimationEvents::Stand); }
};
