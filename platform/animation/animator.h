// Animator: triggers by name, and clips of events at times that call methods by name on
// the node's behaviours (animation events). The engine advances every animator of its
// world once a frame, after the tweens.
// Does NOT: move, pose or skin anything (clips are event lists only), or blend states.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/core/component.h"

namespace eng {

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
