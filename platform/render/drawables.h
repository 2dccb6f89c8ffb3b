// Drawables: the scene components the renderer draws: mesh renderers and skinned meshes
// with blend-shape weights, and particle systems (the engine advances them in the
// render phase, then the renderer draws them).
// Does NOT: draw (the renderer does), or animate anything (see platform/animation).
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/assets/image.h"
#include "platform/assets/material.h"
#include "platform/assets/mesh.h"
#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/object.h"

namespace eng {

// The bones a mesh is skinned to: joint k of the mesh's vertices is joints[k], moved
// from its rest by inverseBind[k] (model files' skins, see gltf_skin.h).
struct SkinJoints {
  std::vector<Ref<Node>> joints;
  std::vector<Mat4> inverseBind;
};

class MeshRenderer : public Component {
 public:
  MeshPtr mesh;
  Color color;                             // tint over the material; the whole look when there is none
  MaterialPtr material;                    // null: a plain surface in `color`
  std::shared_ptr<const SkinJoints> skin;  // null: rigid; else drawn skinned (on the GPU)
  // false asks the renderer to leave it out of the shadow map: the hand tools and the rack,
  // held just in front of a face, whose shadows would fall across it.
  bool castShadows = true;

 protected:
  void OnAttached() override;
};

// A mesh whose blend shapes are weighted (0 = rest, 100 = full shape).
class SkinnedMesh final : public MeshRenderer {
 public:
  // Weight of blend shape i; a SetupError when the mesh has no such shape.
  void SetBlendShapeWeight(int index, float weight);
  [[nodiscard]] float GetBlendShapeWeight(int index) const;
  [[nodiscard]] int blendShapeCount() const;

 private:
  void CheckIndex(int index) const;
  std::vector<float> weights_;
};

class ParticleSystem final : public Component {
 public:
  Color color{0.6f, 0.8f, 1.0f, 0.8f};
  // Colours the particles take in turn as they are born; empty: all take `color`.
  std::vector<Color> colors;
  // The shape of every particle: the image's alpha, tinted by the particle's colour;
  // null draws a soft round dot.
  std::shared_ptr<const Image> sprite;
  float size = 0.025f;    // world units across
  float rate = 60;        // particles per second while playing
  float speed = 0.6f;     // world units a second along the node's forward
  float spread = 0.15f;   // sideways: the jitter while playing, a burst's reach (units a second)
  float lifetime = 0.5f;  // seconds
  float gravity = 2;      // world units a second, gained each second downwards
  float fadeSeconds = 0;  // the last seconds of a particle's life it fades out over
  int burstOnPlay = 0;    // particles every Play throws at once (Emit), beside the rate's
  // Play while already playing keeps playing (and keeps its particles).
  void Play();
  void Stop();
  // A burst of count particles at once from the node, evenly round its forward axis at
  // `spread` (every other one at 0.7 of it, so the burst reads as round), each with
  // `speed` forward. Works whether playing or not; playCount() is not changed.
  void Emit(int count);
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] int playCount() const { return playCount_; }
  // Simulation, advanced by the engine each frame before the renderer draws.
  void Simulate(float dt);
  struct Particle {
    Vec3 position, velocity;
    float life;  // seconds left
    Color color;
  };
  [[nodiscard]] const std::vector<Particle>& particles() const { return particles_; }
  // A particle's colour as it is drawn now: faded over its last fadeSeconds.
  [[nodiscard]] Color Shown(const Particle& p) const;

 protected:
  void OnAttached() override;

 private:
  Color NextColor();
  float NextJitter();

  bool playing_ = false;
  int playCount_ = 0;
  float spawnDebt_ = 0;
  uint32_t seed_ = 12345;
  size_t born_ = 0;
  std::vector<Particle> particles_;
};

}  // namespace eng
