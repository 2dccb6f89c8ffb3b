// Drawables: the scene components the renderer draws: mesh renderers and skinned meshes
// with blend-shape weights, and particle systems (the engine advances them in the
// render phase, then the renderer draws them).
// Does NOT: draw (the renderer does), or animate anything (see platform/animation).
#pragma once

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
  float rate = 60;  // particles per second while playing
  // Play while already playing keeps playing (and keeps its particles).
  void Play();
  void Stop();
  [[nodiscard]] bool isPlaying() const { return playing_; }
  [[nodiscard]] int playCount() const { return playCount_; }
  // Simulation, advanced by the engine each frame before the renderer draws.
  void Simulate(float dt);
  struct Particle {
    Vec3 position, velocity;
    float life;
  };
  [[nodiscard]] const std::vector<Particle>& particles() const { return particles_; }

 protected:
  void OnAttached() override;

 private:
  bool playing_ = false;
  int playCount_ = 0;
  float spawnDebt_ = 0;
  uint32_t seed_ = 12345;
  std::vector<Particle> particles_;
};

}  // namespace eng
