// Pieces of jewellery on the rack: dragged onto the piercing, snapped onto the point,
// or sent back to their place on the rack.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class Manager;

class MouseListener : public eng::Behaviour {
  ENG_BEHAVIOUR(MouseListener)
 public:
  eng::Ref<Manager> manager;
  eng::Vec3 initialEarRingEulerAngle{0};
  eng::Ref<eng::Node> initialEarRingParent;
  eng::Vec3 initialEarRingLocalPosition{0};
  float timeCounter = 0;     // kept for its name: no operation uses it
  bool isMouseDown = false;  // kept for its name: no operation uses it
  eng::Ref<eng::Node> rack;
  eng::Vec3 inititialPosition{0};
  eng::Vec3 difference{0};
  eng::Vec3 nextPosition{0};
  eng::Vec3 additionVector{0};

  // A release nearer the piercing than this (xy) places the piece.
  static constexpr float kPlaceDistance = 0.1f;
  // Between a press on the piece and its release (what the near sign reads).
  [[nodiscard]] bool held() const { return held_; }

  void Start() override;
  void OnPointerDown() override;
  void OnPointerHeld() override;
  void OnPointerUp() override;

  static void Bind(eng::ClassBinder<MouseListener>& b) {
    b.Method("MoveInRack", &MouseListener::MoveInRack);
    b.Method("EnableCollider", &MouseListener::EnableCollider);
    b.Method("ResetPosition", &MouseListener::ResetPosition);
  }

 private:
  void InRack();
  void MoveInRack();
  void EnableCollider();
  void ResetPosition();
  bool held_ = false;
};

// A second, UI-driven way of dragging a piece.
class EaringInfo : public eng::Behaviour {
  ENG_BEHAVIOUR(EaringInfo)
 public:
  static inline eng::Ref<eng::Node> selectedEaring;  // nothing assigns it: a scene or test may
  static void ResetStaticState() { selectedEaring.reset(); }
  eng::Vec3 inititialPosition{0};
  eng::Vec3 difference{0};
  eng::Vec3 nextPosition{0};
  eng::Vec3 additionVector{0};

  void OnBeginDrag();
  void Drag();
  void EndDrag();
  static void Bind(eng::ClassBinder<EaringInfo>& b) {
    b.Method("OnBeginDrag", &EaringInfo::OnBeginDrag);
    b.Method("Drag", &EaringInfo::Drag);
    b.Method("EndDrag", &EaringInfo::EndDrag);
  }
};

// Shows one random piece out of its node's children.
class RandomEaringSelection : public eng::Behaviour {
  ENG_BEHAVIOUR(RandomEaringSelection)
 public:
  void Start() override;
};
