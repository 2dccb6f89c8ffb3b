// Scene components that render or animate: mesh renderers and skinned meshes with
// blend-shape weights (the renderer draws them), particle systems (the engine advances
// them in the render phase, then the renderer draws them) and animators (the engine
// advances their clip events after tweens).
// Does NOT: animate bones or key-framed poses: an animator's clips are timed events only.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"
#include "platform/render/image.h"
#include "platform/render/mesh.h"

namespace eng {

class MeshRenderer : public Component {
 public:
  MeshPtr mesh;
  Color color;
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

// Triggers by name. States and clips are the content's: a clip is a set of events at
// times that call methods by name on the node's behaviours (animation events).
class Animator final : public Component {
 public:
  struct Event {
    float time;          // seconds after the trigger
    std::string method;  // called by name on this node's behaviours
  };
  struct Clip {
    std::string trigger;
    std::vector<Event> events;
  };
  std::vector<Clip> clips;
  // Names the animator knows; setting any other trigger logs an error.
  std::vector<std::string> parameters;

  void SetTrigger(std::string_view name);
  [[nodiscard]] const std::vector<std::string>& triggersSet() const { return fired_; }
  [[nodiscard]] const std::string& lastTrigger() const;
  // Advances running clips and fires their events; called by the engine each frame.
  void Advance(float dt);

 protected:
  void OnAttached() override;

 private:
  std::vector<std::string> fired_;
  struct Running {
    size_t clip;  // index into clips
    float time;
    size_t next;
  };
  std::vector<Running> running_;
};

}  // namespace eng
