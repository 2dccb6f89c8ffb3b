/*
 * Triggers start timed event lists and, where a clip names one, a motion; each Advance fires the
 * events that are due and then writes the pose into the nodes. Events go first, so a motion
 * started by an event's method is already posed in the same frame. During a cross-fade the old
 * motion is written in full and the new one mixed over it, and attached nodes are placed last
 * because they read the finished bones.
 */
#include "platform/animation/animator.h"

#include <algorithm>
#include <cmath>

#include "platform/core/behaviour.h"
#include "platform/core/context.h"
#include "platform/core/due_time.h"
#include "platform/log/log.h"

namespace eng {

Motion BindMotion(const ModelPtr& model, std::string_view name, const std::vector<Node*>& nodes, bool loop) {
  Motion m;
  m.name = std::string(name);
  m.loop = loop;
  // The tracks hold plain pointers to channels inside the model, so the motion must share
  // ownership of it for as long as they are used.
  m.source = model;
  if (!model) return m;
  for (const AnimationClip& clip : model->clips) {
    if (clip.name != name) continue;
    m.duration = clip.duration;
    for (const AnimationChannel& c : clip.channels)
      if (c.node >= 0 && c.node < static_cast<int>(nodes.size()) && nodes[c.node])
        m.tracks.push_back({nodes[c.node], &c});
    break;
  }
  return m;
}

Vec4 SampleChannel(const AnimationChannel& c, float t) {
  const auto& times = c.times;
  if (times.empty()) return {};
  if (t <= times.front()) return c.values.front();
  if (t >= times.back()) return c.values.back();
  // Finds the first key later than t; the two returns above guarantee a key on each side. With
  // keys at 0, 1 and 2 and t = 1.5, hi is 2, lo is 1 and f is 0.5.
  const size_t hi = static_cast<size_t>(std::upper_bound(times.begin(), times.end(), t) - times.begin());
  const size_t lo = hi - 1;
  if (c.step) return c.values[lo];
  const float f = (t - times[lo]) / (times[hi] - times[lo]);
  const Vec4 a = c.values[lo], b = c.values[hi];
  if (c.path != ChannelPath::Rotation) return glm::mix(a, b, f);
  // Keys store a rotation as x, y, z, w while Quat takes w first, hence the reordering on the way
  // in and out.
  Quat q = glm::slerp(Quat(a.w, a.x, a.y, a.z), Quat(b.w, b.x, b.y, b.z), f);
  return {q.x, q.y, q.z, q.w};
}

namespace {

Quat AsQuat(Vec4 v) { return glm::normalize(Quat(v.w, v.x, v.y, v.z)); }

// Writes a sampled value into the node's local pose, mixed with what it holds by blend
// (1: the value alone).
void Write(Node& node, ChannelPath path, Vec4 v, float blend) {
  switch (path) {
    case ChannelPath::Translation: node.SetLocalPosition(glm::mix(node.localPosition(), Vec3(v), blend)); break;
    case ChannelPath::Rotation:
      node.SetLocalRotation(blend >= 1 ? AsQuat(v) : glm::slerp(node.localRotation(), AsQuat(v), blend));
      break;
    case ChannelPath::Scale: node.SetLocalScale(glm::mix(node.localScale(), Vec3(v), blend)); break;
  }
}

}  // namespace

void Animator::OnAttached() { ctx().registry<Animator>().Add(this); }

void Animator::SetTrigger(std::string_view name) {
  // An empty parameter list turns the check off, and any trigger name is accepted.
  if (!parameters.empty() && std::find(parameters.begin(), parameters.end(), name) == parameters.end()) {
    log::Error("Animator on " + node().path() + " has no trigger '" + std::string(name) + "'");
    return;
  }
  fired_.emplace_back(name);
  for (size_t i = 0; i < clips.size(); ++i) {
    if (clips[i].trigger != name) continue;
    running_.push_back({i, 0, 0});
    if (!clips[i].motion.empty()) Play(clips[i].motion);
  }
}

const std::string& Animator::lastTrigger() const {
  static const std::string none;
  return fired_.empty() ? none : fired_.back();
}

int Animator::FindMotion(std::string_view name) const {
  for (size_t i = 0; i < motions.size(); ++i)
    if (motions[i].name == name) return static_cast<int>(i);
  return -1;
}

void Animator::Play(std::string_view name) {
  const int m = FindMotion(name);
  if (m < 0) {
    log::Error("Animator on " + node().path() + " has no motion '" + std::string(name) + "'");
    return;
  }
  entered_ = true;
  previous_ = current_;
  current_ = {m, 0};
  // With no earlier motion there is nothing to fade from, so the fade starts out finished and the
  // first pose applies in full.
  fade_ = previous_.motion >= 0 ? 0 : crossFade;
}

const std::string& Animator::currentMotion() const {
  static const std::string none;
  return current_.motion >= 0 ? motions[current_.motion].name : none;
}

void Animator::Attach(Node& attached, Node& bone) {
  // Stores the node's pose in the bone's space; FollowBones applies the inverse steps each frame.
  attachments_.push_back({&attached, &bone, bone.InverseTransformPoint(attached.position()),
                          glm::inverse(bone.rotation()) * attached.rotation()});
}

void Animator::Advance(float dt) {
  AdvanceEvents(dt);
  AdvanceMotion(dt);
}

void Animator::AdvanceEvents(float dt) {
  if (running_.empty()) return;
  // The list is moved out first because a called method may set a trigger, which appends to
  // running_. Such a clip starts advancing on the next call.
  auto running = std::move(running_);
  running_.clear();
  for (auto& r : running) {
    if (r.clip >= clips.size()) continue;
    r.time += dt;
    const Clip& clip = clips[r.clip];
    // Stops at the first event not yet due, so events must be listed in time order. A long frame
    // can fire several.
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

void Animator::AdvanceMotion(float dt) {
  if (!entered_ && !entryMotion.empty()) {
    Play(entryMotion);
    dt = 0;  // the entry pose shows from the first frame
  }
  if (current_.motion < 0 || current_.motion >= static_cast<int>(motions.size())) return;
  current_.time += dt;
  fade_ += dt;
  const bool fading = fade_ < crossFade && previous_.motion >= 0 && previous_.motion < static_cast<int>(motions.size());
  if (fading) {
    previous_.time += dt;
    // The order matters, since Write mixes with what the node holds. At 0.1 s of a 0.25 s fade,
    // the new motion gets a weight of 0.4 over the old pose.
    ApplyMotion(previous_, 1);
  }
  ApplyMotion(current_, fading ? fade_ / crossFade : 1);
  FollowBones();
}

void Animator::ApplyMotion(const Playing& p, float blend) {
  const Motion& m = motions[p.motion];
  float t = p.time;
  // A looping motion of 2 s at time 5 samples 1 s; one that does not loop runs past its end and
  // holds the last key.
  if (m.loop && m.duration > 0) t = std::fmod(t, m.duration);
  for (const Motion::Track& track : m.tracks)
    if (Node* n = track.node.get()) Write(*n, track.channel->path, SampleChannel(*track.channel, t), blend);
}

void Animator::FollowBones() {
  for (const Attachment& a : attachments_) {
    Node* n = a.node.get();
    Node* bone = a.bone.get();
    if (!n || !bone) continue;
    n->SetPosition(bone->TransformPoint(a.position));
    n->SetRotation(bone->rotation() * a.rotation);
  }
}

}  // namespace eng
