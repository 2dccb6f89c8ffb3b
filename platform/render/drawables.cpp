#include "platform/render/drawables.h"

#include <algorithm>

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
  if (!playing_) ++playCount_;
  playing_ = true;
}
void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Simulate(float dt) {
  for (auto& p : particles_) {
    p.position += p.velocity * dt;
    p.velocity.y -= 2.0f * dt;
    p.life -= dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life <= 0; });
  if (!playing_) return;
  spawnDebt_ += rate * dt;
  Vec3 origin = node().position();
  Vec3 fwd = node().forward();
  while (spawnDebt_ >= 1) {
    spawnDebt_ -= 1;
    seed_ = seed_ * 1664525u + 1013904223u;  // own LCG: particles must not consume gameplay draws
    float a = (seed_ >> 8) / 16777216.0f - 0.5f;
    seed_ = seed_ * 1664525u + 1013904223u;
    float b = (seed_ >> 8) / 16777216.0f - 0.5f;
    particles_.push_back({origin, fwd * 0.6f + Vec3(a, b, 0) * 0.15f, 0.5f});
  }
}

}  // namespace eng
