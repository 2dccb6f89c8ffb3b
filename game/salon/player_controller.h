// Staging: walks the customer to the chair, turns and seats it, hands over to the
// visit director; turns it during a piercing job; stands it up at the end.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class PlayerController : public eng::Behaviour {
  ENG_BEHAVIOUR(PlayerController)
 public:
  enum class PlayerPosition { Front = 0, Left = 1, Right = 2 };

  PlayerPosition playerPosition = PlayerPosition::Front;
  eng::Ref<eng::Node> startButton;

  // The seated pose, world units and degrees.
  static constexpr eng::Vec3 kSeatPosition{-2.05f, 0.545f, -1.487f};
  static constexpr eng::Vec3 kSeatEuler{0, 180, 0};

  void Start() override;
  void CharacterOutOfScene();
  void Left();
  void Right();
  void front();

  eng::Sequence MoveInCharacter();
  eng::Sequence MoveOutCharacter();

 private:
  void TurnTo(PlayerPosition pose, eng::Vec3 euler);
};
