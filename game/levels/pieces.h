// The pieces the bonus levels put on their objects: items dragged over the ground plane
// into a slot, loose objects that drop away when tapped, fragments that vanish after
// landing on the floor.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

class Level_5;

class DragObjectWithTouch : public eng::Behaviour {
  ENG_BEHAVIOUR(DragObjectWithTouch)
 public:
  // Fields in declaration order; scene data unless noted.
  bool isPointPlaced = false;  // snapped into its slot: drags are ignored from then on
  eng::Vec3 TouchOffset{0};    // added to the dragged position on x and z
  eng::Vec3 ScaleInContainer{1};
  eng::Ref<eng::Node> inContainerPosition;  // the slot
  eng::Vec2 TouchInputDirection{1, 1};      // per-axis factor on the pointer's pixels
  eng::Vec3 localInitialPosition{0};        // home, in the parent's space
  float catchDistance = 0.5f;               // snap radius in the ground plane

  void OnPointerHeld() override;  // drag step
  void OnPointerUp() override;    // release test

  // Whether a release now would snap the item into its slot: the release's own test.
  [[nodiscard]] bool WouldLand() const;

 private:
  // Hands a placed item to the level of the active scene.
  void LevelFunctionality();
};

class DragObjectsLevel_5 : public eng::Behaviour {
  ENG_BEHAVIOUR(DragObjectsLevel_5)
 public:
  bool isPointPlaced = false;  // lies in a half: drags are ignored
  eng::Vec2 TouchInputDirection{1, 1};
  eng::Vec3 localInitialPosition{0};  // home in the tray's space
  eng::Vec3 TouchOffset{0};
  eng::Vec3 ScaleInContainer{1};
  eng::Ref<Level_5> Lvl5;

  void OnPointerHeld() override;
  void OnPointerUp() override;
  // Back to the tray: re-parented to itemParent and tweened home.
  void reset(eng::Node& itemParent);
};

class FallingObjects : public eng::Behaviour {
  ENG_BEHAVIOUR(FallingObjects)
 public:
  eng::Ref<eng::Node> garbage;  // receives the object 1 s after a tap

  void OnPointerDown() override;  // tap step

  static void Bind(eng::ClassBinder<FallingObjects>& b) { b.Method("moveToGarbage", &FallingObjects::moveToGarbage); }

 private:
  void moveToGarbage();
};

class BrokenMeshParticles : public eng::Behaviour {
  ENG_BEHAVIOUR(BrokenMeshParticles)
 public:
  void OnCollisionEnter(eng::Node& other) override;  // the floor test
};
