// The salon's hand tools: selects one at a time for the visit director, tweens it to
// its rest place, moves it with the pointer, detects the piercing point under the
// highlighter's tip, and locks the needle or loop onto the point.
#pragma once

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/physics/physics.h"

class ToolsController : public eng::Behaviour {
  ENG_BEHAVIOUR(ToolsController)
 public:
  // After the camera rig has created the customer's reference set.
  static constexpr int kExecutionOrder = -800;
  // The needle or loop locks onto its point nearer than this (xy).
  static constexpr float kLockDistance = 0.01f;

  enum class Tools {
    Niddle = 0,
    Loop = 1,
    PinchMachine = 2,
    Tweezer = 3,
    Clipper = 4,
    Bottle = 5,
    BlackHeadRemover = 6,
    BlackHeadsStrip = 7,
    NoseHairTrimmer = 8,
    Highlighter = 9,
  };

  // Fields in declaration order.
  eng::RaycastHit hit;
  Tools selectedTool = Tools::Niddle;
  bool readyToStart = false;
  eng::Ref<eng::Node> niddle, loop, pinchMachine, tweezer, clippers, bottle, blackHeadRemover, BlackHeadsRemoverStrip,
      noseHairTrimmer, highlighter;
  eng::Ref<eng::Node> selectedToolTransform;
  eng::Ref<eng::Node> lastDetectedPoint;
  eng::Ref<eng::Node> previousPoint;
  eng::Vec3 inititialPosition{0};
  eng::Vec3 difference{0};
  eng::Vec3 additionVector{0};
  eng::Vec3 nextPosition{0};
  eng::Vec3 ScaleChange{0};  // read only by Delayed, which nothing starts: kept for its name
  eng::Vec3 positionToMove{0};
  std::vector<eng::Ref<eng::Node>> ToolsPositions;
  bool isMouseDown = false;

  void Start() override;
  void Update() override;
  void FixedUpdate() override;

  void toolsSelection(Tools _tool, bool isFront);
  void CameraOnEyebrows();
  void scaleUp();
  void scaleDown();

  static void Bind(eng::ClassBinder<ToolsController>& b) {
    b.Method("niddleFunctionalityOn", &ToolsController::niddleFunctionalityOn);
    b.Sequence("Delayed", &ToolsController::Delayed);
  }

 private:
  void niddleFunctionalityOn();
  void InputManagement();
  void LockNeedleOrLoop();
  void DetectPoint();
  eng::Sequence Delayed();  // no operation starts it: kept for its name (and a test starts it)
  [[nodiscard]] eng::Ref<eng::Node> ToolNode(Tools tool) const;
  // The world position of entry `entry` of ToolsPositions; a set-up error naming this
  // node when the list is too short.
  [[nodiscard]] eng::Vec3 RestPosition(int entry) const;

 public:
  // The field that holds a tool's node, for messages.
  [[nodiscard]] static const char* FieldOf(Tools tool);
};
