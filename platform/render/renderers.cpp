/*
 * Implements the per-frame state of blend shapes, particles and animation triggers. ParticleSystem
 * and Animator add themselves to their context's registry when attached, and progress only when
 * Simulate or Advance is called with a time step. SetTrigger merely queues clips; Advance later
 * calls their event methods on the node's behaviours.
 */
#include "platform/render/renderers.h"

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/core/due_time.h"
#include "platform/core/node.h"
#include "platform/core/context.h"
#include "platform/core/setup_error.h"
#include "platform/log/log.h"

namespace eng {

int SkinnedMesh::blendShapeCount() const { return mesh ? static_cast<int>(mesh->blendShapes.size()) : 0; }

// Without a mesh the count is 0, so every index throws.
void SkinnedMesh::CheckIndex(int index) const {
  if (index < 0 || index >= blendShapeCount()) {
    throw SetupError("blend shape " + std::to_string(index) + " is past the " + std::to_string(blendShapeCount()) +
                     " shapes of the mesh on " + node().path());
  }
}

void SkinnedMesh::SetBlendShapeWeight(int index, float weight) {
  CheckIndex(index);
  // Storage grows on the first write to match the current mesh; the getter reads 0 for weights not
  // stored yet.
  if (weights_.size() < static_cast<size_t>(blendShapeCount())) weights_.resize(blendShapeCount(), 0);
  weights_[index] = weight;
}

float SkinnedMesh::GetBlendShapeWeight(int index) const {
  CheckIndex(index);
  return static_cast<size_t>(index) < weights_.size() ? weights_[index] : 0;
}

void ParticleSystem::OnAttached() { ctx().registry<ParticleSystem>().Add(this); }
void Animator::OnAttached() { ctx().registry<Animator>().Add(this); }

// Counts starts, not calls: Play on a system already playing adds nothing.
void ParticleSystem::Play() {
  if (!playing_) ++playCount_;
  playing_ = true;
}
void ParticleSystem::Stop() { playing_ = false; }

void ParticleSystem::Simulate(float dt) {
  // Live particles move and expire even after Stop. New ones are added after this step, so they
  // begin at the origin with their full life.
  for (auto& p : particles_) {
    p.position += p.velocity * dt;
    p.velocity.y -= 2.0f * dt;
    p.life -= dt;
  }
  std::erase_if(particles_, [](const Particle& p) { return p.life <= 0; });
  if (!playing_) return;
  // The fraction carries over between steps: a rate of 10 and a dt of 0.25 give 2.5, which spawns
  // two and keeps 0.5.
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

void Animator::SetTrigger(std::string_view name) {
  // An empty parameter list accepts any name. An accepted trigger is recorded in fired_ even when
  // no clip uses it.
  if (!parameters.empty() && std::find(parameters.begin(), parameters.end(), name) == parameters.end()) {
    log::Error("Animator on " + node().path() + " has no trigger '" + std::string(name) + "'");
    return;
  }
  fired_.emplace_back(name);
  for (size_t i = 0; i < clips.size(); ++i)
    if (clips[i].trigger == name) running_.push_back({i, 0, 0});
}

const std::string& Animator::lastTrigger() const {
  static const std::string none;
  return fired_.empty() ? none : fired_.back();
}

void Animator::Advance(float dt) {
  if (running_.empty()) return;
  // The list is moved out because an event method may call SetTrigger, which appends to running_.
  // Clips started that way wait for the next Advance.
  auto running = std::move(running_);
  running_.clear();
  for (auto& r : running) {
    if (r.clip >= clips.size()) continue;
    r.time += dt;
    const Clip& clip = clips[r.clip];
    // A long step fires several events in list order. An event not yet due holds back those after
    // it, so events need ascending times.
    while (r.next < clip.events.size() && IsDue(clip.events[r.next].time, r.time)) {
      const std::string method = clip.events[r.next++].method;
      bool handled = false;
      for (auto& c : node().components()) {
        if (auto* b = dynamic_cast<Behaviour*>(c.get()); b && b->classInfo().FindMethod(method)) {
          b->CallMethod(method);
          handled = true;
        }
      }
      if (!handled) log::Error("Animation event '" + method + "' on " + node().path() + " has no receiver");
    }
    // A clip is dropped once its last event has fired, and one without events goes on its first
    // Advance.
    if (r.clip < clips.size() && r.next < clips[r.clip].events.size()) running_.push_back(r);
  }
}

}  // namespace eng
