/*
 * Stores blend shape weights and simulates particles on the CPU. Play may add a burst through
 * Emit; Simulate ages the particles, drops the dead, then spawns at the steady rate while playing.
 * Both ways of spawning share one colour cycle.
 */
#include "platform/render/drawables.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "platform/core/behaviour.h"
#include "platform/core/context.h"
#include "platform/core/node.h"
#include "platform/core/setup_error.h"
#include "platform/log/log.h"

namespace eng {

int SkinnedMesh::blendShapeCount() const { return mesh ? static_cast<int>(mesh->blendShapes.size()) : 0; }

void SkinnedMesh::CheckIndex(int index) const {
  if (index < 0 || index >= blendShapeCount()) {
    throw SetupError("blend shape " + std::to_string(index) + " is past the " + std::to_string(blendShapeCount()) +
                     " shapes of the mesh on " + node().path());
  }
}

void SkinnedMesh::SetBlendShapeWeight(int index, float weight) {
  CheckIndex(index);
  // Weights grow on the first set; until then the getter reports 0 for a valid index.
  if (weights_.size() < static_cast<size_t>(blendShapeCount())) weights_.resize(blendShapeCount(), 0);
  weights_[index] = weight;
}

float SkinnedMesh::GetBlendShapeWeight(int index) const {
  CheckIndex(index);
  return static_cast<size_t>(index) < weights_.size() ? weights_[index] : 0;
}

void MeshRenderer::OnAttached() { ctx().registry<MeshRenderer>().Add(this); }

void ParticleSystem::OnAttached() { ctx().registry<ParticleSystem>().Add(this); }

void ParticleSystem::Play() {
  // Playing again while already playing repeats the burst but does not raise the count.
  if (!playing_) ++playCount_;
  playing_ = true;
  if (burstOnPlay > 0) Emit(burstOnPlay);
}
void ParticleSystem::Stop() { playing_ = false; }

Color ParticleSystem::NextColor() { return colors.empty() ? color : colors[born_++ % colors.size()]; }

float ParticleSystem::NextJitter() {
  seed_ = seed_ * 1664525u + 1013904223u;  // own LCG: particles must not consume gameplay draws
  // The top 24 bits fit a float exactly, giving a range from -0.5 up to but not including 0.5.
  return static_cast<float>(seed_ >> 8) / 16777216.0f - 0.5f;
}

void ParticleSystem::Emit(int count) {
  const Vec3 origin = node().position(), fwd = node().forward(), right = node().right(), up = node().up();
  for (int i = 0; i < count; ++i) {
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(count);
    // Odd particles reach only 0.7 as far, so a burst forms two rings.
    const float reach = spread * (i % 2 == 0 ? 1.0f : 0.7f);
    const Vec3 out = (right * std::cos(a) + up * std::sin(a)) * reach;
    particles_.push_back({origin, fwd * speed + out, lifetime, NextColor()});
  }
}

Color ParticleSystem::Shown(const Particle& p) const {
  Color c = p.color;
  // With fadeSeconds 0.5 and 0.2 s left, alpha is multiplied by 0.4.
  if (fadeSeconds > 0 && p.life < fadeSeconds) c.a *= std::max(0.0f, p.life / fadeSeconds);
  return c;
}

void ParticleSystem::Simulate(float dt) {
  for (auto& p : particles_) {
    p.position += p.velocity * dt;
    p.velocity.y -= gravity * dt;
    p.life -= dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life <= 0; });
  // Stopping ends only the spawning; living particles have already moved and aged above.
  if (!playing_) return;
  // Carries fractions between steps: rate 10 and dt 0.25 add 2.5, so two spawn and 0.5 waits.
  spawnDebt_ += rate * dt;
  Vec3 origin = node().position();
  Vec3 fwd = node().forward();
  while (spawnDebt_ >= 1) {
    spawnDebt_ -= 1;
    const float a = NextJitter(), b = NextJitter();
    particles_.push_back({origin, fwd * speed + Vec3(a, b, 0) * spread, lifetime, NextColor()});
  }
}

}  // namespace eng
