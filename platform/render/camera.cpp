/*
 * Converts points between world and screen, and moves a camera towards the live virtual one.
 * Projection and unprojection take their field of view and aspect from the same helpers, so they
 * stay inverses for points in front of the camera. CameraBrain picks the live virtual camera
 * afresh on each call and writes the blended pose and field of view to its own node.
 */
#include "platform/render/camera.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/render/renderer.h"

namespace eng {

void Camera::OnAttached() { ctx().registry<Camera>().Add(this); }

Camera* Camera::Main(const Context& ctx) {
  Camera* main = nullptr;
  ctx.registry<Camera>().ForEach([&](Camera& c) {
    if (!main && c.isActiveAndEnabled() && c.node().CompareTag("MainCamera")) main = &c;
  });
  return main;
}

int Camera::pixelWidth() const { return targetTexture ? targetTexture->width : ctx().screen().width; }
int Camera::pixelHeight() const { return targetTexture ? targetTexture->height : ctx().screen().height; }
float Camera::aspect() const {
  return static_cast<float>(pixelWidth()) / static_cast<float>(std::max(1, pixelHeight()));
}

// Built from position and rotation only, so a scaled node does not distort the view.
Mat4 Camera::viewMatrix() const {
  Mat4 rigid = glm::translate(Mat4(1), node().position()) * glm::mat4_cast(node().rotation());
  return glm::inverse(rigid);
}

float Camera::VerticalFieldOfView(float shape) const {
  // The negated test also sends a NaN shape down this path.
  if (!(shape > 0) || shape >= kReferenceAspect) return fieldOfView;
  // Holds the horizontal half-width of the reference shape: at 60 degrees and shape 0.5, 0.577 *
  // 0.5625 / 0.5 = 0.65, which gives about 66 degrees.
  const float halfWidth = std::tan(glm::radians(fieldOfView) * 0.5f) * kReferenceAspect;
  return glm::degrees(2 * std::atan(halfWidth / shape));
}

Mat4 Camera::projectionMatrix() const {
  // Left-handed: the camera looks along its +z.
  return glm::perspectiveLH_NO(glm::radians(VerticalFieldOfView(aspect())), aspect(), nearClip, farClip);
}

Vec3 Camera::WorldToScreenPoint(Vec3 world) const {
  Vec4 view = viewMatrix() * Vec4(world, 1);
  Vec4 clip = projectionMatrix() * view;
  // A point in the camera's own plane has no projection; returning here avoids dividing by zero.
  if (clip.w == 0) return Vec3(0, 0, view.z);
  Vec3 ndc = Vec3(clip) / clip.w;
  return Vec3((ndc.x * 0.5f + 0.5f) * pixelWidth(), (ndc.y * 0.5f + 0.5f) * pixelHeight(), view.z);
}

Vec3 Camera::ScreenToWorldPoint(Vec3 s) const {
  float tanHalf = std::tan(glm::radians(VerticalFieldOfView(aspect())) * 0.5f);
  float nx = s.x / pixelWidth() * 2 - 1;
  float ny = s.y / pixelHeight() * 2 - 1;
  // s.z is depth along forward, not distance from the camera, so x and y scale with it.
  Vec3 local(nx * tanHalf * aspect() * s.z, ny * tanHalf * s.z, s.z);
  return node().position() + node().rotation() * local;
}

Ray Camera::ScreenPointToRay(Vec2 s) const {
  Vec3 p = ScreenToWorldPoint(Vec3(s, 1));
  Vec3 o = node().position();
  return {o, glm::normalize(p - o)};
}

void Camera::Render() { ctx().renderer().RenderCamera(*this); }

void VirtualCamera::OnAttached() { ctx().registry<VirtualCamera>().Add(this); }

VirtualCamera* CameraBrain::live() const {
  VirtualCamera* best = nullptr;
  ctx().registry<VirtualCamera>().ForEach([&](VirtualCamera& v) {
    // With >=, a later camera of equal priority replaces the earlier one.
    if (v.isActiveAndEnabled() && (!best || v.priority >= best->priority)) best = &v;
  });
  return best;
}

void CameraBrain::Cut() {
  if (VirtualCamera* v = live()) {
    current_ = v;
    t_ = 1;
    node().SetPosition(v->node().position());
    node().SetRotation(v->node().rotation());
    if (auto* cam = node().GetComponent<Camera>()) cam->fieldOfView = v->fieldOfView;
  }
}

void CameraBrain::Apply(float dt) {
  VirtualCamera* v = live();
  if (!v) return;
  Camera* cam = node().GetComponent<Camera>();
  if (current_.get() != v) {
    bool first = !current_;
    current_ = v;
    // Starts from the present pose, so a change in mid-blend does not jump.
    fromPos_ = node().position();
    fromRot_ = node().rotation();
    fromFov_ = cam ? cam->fieldOfView : v->fieldOfView;
    // Starting at 1 when blendTime is not positive also keeps the division below from running.
    t_ = first || blendTime <= 0 ? 1 : 0;
  }
  if (t_ < 1) t_ = std::min(1.0f, t_ + dt / blendTime);
  float k = t_ * t_ * (3 - 2 * t_);  // ease in-out
  // The target is read each frame, so a moving virtual camera is followed during the blend and
  // after it.
  node().SetPosition(glm::mix(fromPos_, v->node().position(), k));
  node().SetRotation(glm::slerp(fromRot_, v->node().rotation(), k));
  if (cam) cam->fieldOfView = glm::mix(fromFov_, v->fieldOfView, k);
}

}  // namespace eng
