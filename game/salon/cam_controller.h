// The camera rig: loads the customer's reference set (cameras and tool places) and
// makes one virtual camera live by priority.
#pragma once

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/render/camera.h"

class CamController : public eng::Behaviour {
  ENG_BEHAVIOUR(CamController)
 public:
  // After the roster's draw, before the tool controller collects its places.
  static constexpr int kExecutionOrder = -900;

  static inline eng::Ref<CamController> instance;
  static void ResetStaticState() { instance.reset(); }

  eng::Ref<eng::Node> ReferenceTransforms;
  std::vector<eng::Ref<eng::VirtualCamera>> virtualCamera;

  void Start() override;
  void AssignCameraPriority(int cam);
};
