// Cameras: the main camera's projections between world and screen, cameras that
// render into a texture, and the virtual-camera rig (highest priority is live; the
// brain on the main camera blends its pose towards the live one).
//
// Screen coordinates are pixels with the origin at the bottom left; the third
// component of a screen point is the depth in world units along the camera's forward.
// A camera without a target texture has the size of its engine's screen.
// Does NOT: draw (the renderer does), or hold the screen's size.
#pragma once

#include <memory>

#include "platform/assets/image.h"
#include "platform/core/behaviour.h"
#include "platform/core/component.h"
#include "platform/core/context.h"
#include "platform/core/math.h"

namespace eng {

struct Ray {
  Vec3 origin;
  Vec3 direction;  // unit length
};

class Camera final : public Component {
 public:
  // Vertical, degrees, on the 9:16 reference shape. A taller picture keeps the
  // horizontal framing and sees more above and below (so the scene fills any phone
  // held upright); a wider one keeps the vertical.
  float fieldOfView = 60;
  float nearClip = 0.01f;
  float farClip = 100;
  Color background{0.86f, 0.80f, 0.78f, 1};
  std::shared_ptr<RenderTexture> targetTexture;  // null: draws to the screen

  // The engine's first enabled camera on an active node tagged "MainCamera"; null if none.
  [[nodiscard]] static Camera* Main(const Context& ctx);

  static constexpr float kReferenceAspect = 9.0f / 16;
  // The vertical field of view in degrees for a picture of this aspect (width / height).
  [[nodiscard]] float VerticalFieldOfView(float aspect) const;
  [[nodiscard]] float aspect() const;
  [[nodiscard]] int pixelWidth() const;
  [[nodiscard]] int pixelHeight() const;
  [[nodiscard]] Mat4 viewMatrix() const;
  [[nodiscard]] Mat4 projectionMatrix() const;
  [[nodiscard]] Vec3 WorldToScreenPoint(Vec3 world) const;
  // Screen point (pixels, z = depth) to world.
  [[nodiscard]] Vec3 ScreenToWorldPoint(Vec3 screen) const;
  [[nodiscard]] Ray ScreenPointToRay(Vec2 screen) const;
  // Draws this camera once, now, into its target (the photo).
  void Render();

 protected:
  void OnAttached() override;
};

class VirtualCamera final : public Component {
 public:
  int priority = 10;
  float fieldOfView = 60;

 protected:
  void OnAttached() override;
};

// On the main camera: each frame moves it to the live virtual camera, blending over
// blendTime seconds (ease in-out) when the live camera changes.
class CameraBrain final : public Behaviour {
  ENG_BEHAVIOUR(CameraBrain)
 public:
  static constexpr int kExecutionOrder = 1000;
  float blendTime = 1.0f;
  // The live camera: highest priority, later in scene order on ties. Null if none.
  [[nodiscard]] VirtualCamera* live() const;
  // Moves the camera to the live virtual camera's pose (blending); the engine calls
  // this in the render phase.
  void Apply(float dt);
  // Snaps to the live camera at once.
  void Cut();

 private:
  Ref<VirtualCamera> current_;
  Vec3 fromPos_{0};
  Quat fromRot_{1, 0, 0, 0};
  float fromFov_ = 60;
  float t_ = 1;
};

}  // namespace eng
