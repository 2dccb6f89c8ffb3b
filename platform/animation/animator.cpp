#include "platform/animation/animator.h"

#include <algorithm>

#include "platform/core/behaviour.h"
#include "platform/core/context.h"
#include "platform/core/due_time.h"
#include "platform/core/node.h"
#include "platform/log/log.h"

namespace eng {

void Animator::OnAttached() { ctx().registry<Animator>().Add(this); }

void Animator::SetTrigger(std::string_view name) {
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
  auto running = std::move(running_);
  running_.clear();
  for (auto& r : running) {
    if (r.clip >= clips.size()) continue;
    r.time += dt;
    const Clip& clip = clips[r.clip];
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
    if (r.clip < clips.size() && r.next < clips[r.clip].events.size()) running_.push_back(r);
  }
}

}  // namespace eng
