// Animator: triggers by name; clips of events at times that call methods by name on
// the node's behaviours (animation events); and motions, keyframed poses of nodes (a
// model's skeleton) that a trigger cross-fades into. Nodes attached to a bone follow it.
// The engine advances every active animator of its world once a frame, after the
// tweens: events first, then the pose, then the attached nodes.
// Does NOT: skin meshes (the renderer does, from the posed joints), drive blend-shape
// weights, or run a state graph beyond "a trigger plays its clip's motion".
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/assets/gltf.h"
#include "platform/core/component.h"
#include "platform/core/node.h"
#include "platform/core/object.h"

namespace eng {

// A model's clip bound to the scene nodes built from the model.
struct Motion {
  struct Track {
    Ref<Node> node;
    const AnimationChannel* channel;  // owned by source
  };
  std::string name;
  float duration = 0;
  bool loop = false;
  ModelPtr source;  // keeps the keys alive
  std::vector<Track> tracks;
};

// Binds clip `name` of model to nodes[i], the node built for model node i (null: its
// tracks are dropped). An unknown clip name gives a motion with no tracks.
[[nodiscard]] Motion BindMotion(const ModelPtr& model, std::string_view name, const std::vector<Node*>& nodes,
                                bool loop);

// The value of a channel at time t (seconds; held before the first and after the last key).
[[nodiscard]] Vec4 SampleChannel(const AnimationChannel& channel, float t);

class Animator final : public Component {
 public:
  struct Event {
    float time;          // seconds after the trigger
    std::string method;  // called by name on this node's behaviours
  };
  struct Clip {
    Clip(std::string triggerName, std::vector<Event> timedEvents = {}, std::string motionName = {})
        : trigger(std::move(triggerName)), events(std::move(timedEvents)), motion(std::move(motionName)) {}
    std::string trigger;
    std::vector<Event> events;
    std::string motion;  // the motion the trigger cross-fades into; empty: none
  };
  std::vector<Clip> clips;
  // Names the animator knows; setting any other trigger logs an error.
  std::vector<std::string> parameters;

  std::vector<Motion> motions;
  std::string entryMotion;  // played from the first frame the animator advances
  float crossFade = 0.25f;  // seconds from one motion to the next

  void SetTrigger(std::string_view name);
  [[nodiscard]] const std::vector<std::string>& triggersSet() const { return fired_; }
  [[nodiscard]] const std::string& lastTrigger() const;
  // Cross-fades into the named motion (an unknown name logs an error and changes nothing).
  void Play(std::string_view motion);
  // The motion playing (or fading in); empty before any.
  [[nodiscard]] const std::string& currentMotion() const;
  [[nodiscard]] float motionTime() const { return current_.time; }
  // From now on node keeps its present pose relative to bone, whatever poses the bone.
  void Attach(Node& node, Node& bone);
  // Advances running clips and fires their events, then poses; called by the engine.
  void Advance(float dt);

 protected:
  void OnAttached() override;

 private:
  struct Playing {
    int motion = -1;  // index into motions
    float time = 0;
  };
  struct Attachment {
    Ref<Node> node, bone;
    Vec3 position;  // in the bone's space
    Quat rotation;  // relative to the bone's
  };
  void AdvanceEvents(float dt);
  void AdvanceMotion(float dt);
  void ApplyMotion(const Playing& p, float blend);
  void FollowBones();
  [[nodiscard]] int FindMotion(std::string_view name) const;

  std::vector<std::string> fired_;
  struct Running {
    size_t clip;  // index into clips
    float time;
    size_t next;
  };
  std::vector<Running> running_;
  Playing current_, previous_;
  float fade_ = 0;  // seconds into the cross-fade; >= crossFade when none
  bool entered_ = false;
  std::vector<Attachment> attachments_;
};

}  // namespace eng
