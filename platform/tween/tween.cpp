#include "platform/tween/tween.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <numbers>
#include <unordered_map>
#include <variant>

#include "platform/core/behaviour.h"
#include "platform/core/due_time.h"
#include "platform/core/node.h"
#include "platform/core/world.h"
#include "platform/log/log.h"

namespace eng {
namespace {

constexpr uint32_t kNone = 0;  // the pool's null index: the end of a node's chain

// What a tween writes, as bits: tweens of one node that share a bit compete for it.
enum Channel : uint8_t {
  kPosX = 1,
  kPosY = 2,
  kPosZ = 4,
  kPosition = kPosX | kPosY | kPosZ,
  kScale = 8,
  kRotation = 16,
};

enum class Property : uint8_t { Position, Scale, Rotation, Punch };

std::vector<Tweens*>& LiveInstances() {
  static std::vector<Tweens*> live;
  return live;
}
// Process-wide, so a handle of a gone tween system never matches a later one built at
// the same address.
uint64_t gLastInstance = 0;

uint64_t NodeKey(ObjectId id) { return (uint64_t{id.index} << 32) | id.generation; }

// Signed difference of two angles in degrees, in [-180, 180).
float ShortestTurn(float from, float to) {
  float d = std::fmod(to - from, 360.0f);
  if (d >= 180) d -= 360;
  if (d < -180) d += 360;
  return d;
}

// A decaying oscillation: 0 at both ends, about 3 swings, scaled so that the first
// swing reaches the full amount.
float RawPunch(float t) {
  constexpr float kSwings = 3;
  return (1 - t) * std::exp2(-6 * t) * std::sin(2 * std::numbers::pi_v<float> * kSwings * t);
}
float PunchPeak() {
  float peak = 0;
  for (int i = 1; i < 1000; ++i) peak = std::max(peak, RawPunch(static_cast<float>(i) / 1000));
  return peak;
}
float PunchCurve(float t) {
  static const float kScale = 1 / PunchPeak();
  return RawPunch(t) * kScale;
}

Vec3 Mix(Vec3 from, Vec3 to, float e) { return from + (to - from) * e; }

// Degrees turned on the way from one set of angles to another, each axis the short way.
float Travel(Vec3 from, Vec3 to) {
  float sum = 0;
  for (int axis = 0; axis < 3; ++axis) sum += std::abs(ShortestTurn(from[axis], to[axis]));
  return sum;
}

// A rotation has two sets of Euler angles (x past 90 reads back as 180 - x with y and z
// turned half round): the one nearer the target, so a lid opened to 120 degrees closes
// about x alone instead of twisting through y and z.
Vec3 StartAnglesToward(Quat start, Vec3 to) {
  const Vec3 read = EulerFromQuat(start);
  const Vec3 other{180 - read.x, read.y + 180, read.z + 180};
  return Travel(other, to) < Travel(read, to) ? other : read;
}

struct NamedCall {
  Ref<Node> target;
  std::string method;
  Arg arg;
};
using Completion = std::variant<std::monostate, NamedCall, std::function<void()>>;

void RunCompletion(World& world, Completion& c) {
  if (auto* call = std::get_if<NamedCall>(&c)) {
    if (Node* target = call->target.get()) SendMessage(*target, call->method, call->arg);
  } else if (auto* action = std::get_if<std::function<void()>>(&c)) {
    world.Guard(nullptr, "tween completion", *action);
  }
}

}  // namespace

struct Tweens::Impl {
  // Hot: read and written every frame. Rotation tweens keep their start quaternion so
  // that a return leg ends on it exactly.
  struct Entry {
    Ref<Node> node;
    Vec3 from{0};  // rotation: start angles shifted so that from -> to is the short way
    Vec3 to{0};    // punch: the amount
    Quat startRotation{1, 0, 0, 0};
    double elapsed = 0;    // since creation, delay included
    uint64_t created = 0;  // creation order: of two starting together, the later wins
    float delay = 0;
    float time = 1;
    int32_t cycles = 1;  // < 0 forever
    uint32_t nextOnNode = kNone;
    uint32_t startStamp = 0;  // the update in which it started
    Property property = Property::Position;
    Ease ease = Ease::OutExpo;
    LoopType loop = LoopType::None;
    uint8_t channels = 0;  // what it still writes
    bool local = false;
    bool started = false;
  };

  SlotPool<Entry, TweenId> entries;
  std::vector<Completion> completions;  // by slot index; cold
  // Started tweens by node, chained through Entry::nextOnNode.
  std::unordered_map<uint64_t, uint32_t> startedOnNode;
  std::vector<Completion> due;  // completions of the running update
  uint64_t created = 0;
  uint32_t updateStamp = 0;
  bool updating = false;
  std::function<void(const TweenStart&)> observer;

  // A slot known to be live.
  Entry& At(uint32_t slot) { return *entries.At(slot); }

  TweenId Add(Node& node, Property property, uint8_t channels, Vec3 to, float time) {
    TweenId id = entries.Create({.node = &node,
                                 .to = to,
                                 .created = ++created,
                                 .time = std::max(time, 0.0f),
                                 .property = property,
                                 .channels = channels});
    if (completions.size() < entries.end()) completions.resize(entries.end());
    return id;
  }

  void Free(uint32_t slot) {
    if (At(slot).started) Unlink(slot);
    completions[slot] = std::monostate{};
    entries.Destroy(entries.IdAt(slot));
  }

  void Unlink(uint32_t slot) {
    auto it = startedOnNode.find(NodeKey(At(slot).node.id()));
    if (it == startedOnNode.end()) return;
    uint32_t* link = &it->second;
    while (*link != kNone && *link != slot) link = &At(*link).nextOnNode;
    if (*link == slot) *link = At(slot).nextOnNode;
    if (it->second == kNone) startedOnNode.erase(it);
  }

  void CaptureStart(Entry& e, const Node& n) {
    switch (e.property) {
      case Property::Position: {
        e.from = e.local ? n.localPosition() : n.position();
        for (int axis = 0; axis < 3; ++axis)
          if (!(e.channels & (1 << axis))) e.to[axis] = e.from[axis];
        break;
      }
      case Property::Scale: e.from = n.localScale(); break;
      case Property::Rotation: {
        e.startRotation = e.local ? n.localRotation() : n.rotation();
        Vec3 now = StartAnglesToward(e.startRotation, e.to);
        for (int axis = 0; axis < 3; ++axis) e.from[axis] = e.to[axis] - ShortestTurn(now[axis], e.to[axis]);
        break;
      }
      case Property::Punch: e.startRotation = e.local ? n.localRotation() : n.rotation(); break;
    }
  }

  // The newest tween to start owns what it writes; earlier ones keep the rest. Tweens
  // that start in the same update rank by creation, whatever their slots' order. False
  // when the tween is left with nothing to write.
  bool TakeOver(uint32_t slot) {
    Entry& e = At(slot);
    e.startStamp = updateStamp;
    auto it = startedOnNode.try_emplace(NodeKey(e.node.id()), kNone).first;
    for (uint32_t o = it->second; o != kNone; o = At(o).nextOnNode) {
      const Entry& other = At(o);
      if (other.startStamp == updateStamp && other.created > e.created)
        e.channels &= static_cast<uint8_t>(~other.channels);
    }
    if (e.channels == 0) {
      if (it->second == kNone) startedOnNode.erase(it);
      return false;
    }
    uint32_t* link = &it->second;
    while (*link != kNone) {
      Entry& other = At(*link);
      other.channels &= static_cast<uint8_t>(~e.channels);
      if (other.channels != 0) {
        link = &other.nextOnNode;
        continue;
      }
      uint32_t dropped = *link;
      *link = other.nextOnNode;
      other.started = false;  // unlinked already
      Free(dropped);
    }
    e.nextOnNode = it->second;
    it->second = slot;
    e.started = true;
    return true;
  }

  struct Phase {
    float t;  // 0 start value, 1 target
    bool done;
  };
  static Phase PhaseAt(const Entry& e, double run) {
    double legsPerCycle = e.loop == LoopType::PingPong ? 2 : 1;
    bool endless = e.loop != LoopType::None && e.cycles < 0;
    double legs = e.loop == LoopType::None ? 1 : legsPerCycle * e.cycles;
    double finalT = e.loop == LoopType::PingPong ? 0 : 1;
    if (e.time <= 0) return {static_cast<float>(finalT), true};
    if (!endless && IsDue(legs * e.time, run)) return {static_cast<float>(finalT), true};
    double leg = run / e.time;
    double whole = std::floor(leg);
    double t = leg - whole;
    if (e.loop == LoopType::PingPong && std::fmod(whole, 2.0) == 1.0) t = 1 - t;
    return {static_cast<float>(t), false};
  }

  // Siblings moved in world space share their parent's inverse: it is worked out again
  // only when the parent's matrix differs from the last one seen.
  Mat4 parentMatrix{0};
  Mat4 parentInverse{0};
  bool parentCached = false;

  void WritePosition(const Entry& e, Node& n, Vec3 v) {
    if (e.channels != kPosition) {
      Vec3 now = e.local ? n.localPosition() : n.position();
      for (int axis = 0; axis < 3; ++axis)
        if (!(e.channels & (1 << axis))) v[axis] = now[axis];
    }
    if (e.local) {
      n.SetLocalPosition(v);
    } else if (const Node* p = n.parent()) {
      // The same sums as Node::SetPosition, without a 4x4 inverse per tween.
      const Mat4& m = p->localToWorld();
      if (!parentCached || m != parentMatrix) {
        parentMatrix = m;
        parentInverse = glm::inverse(m);
        parentCached = true;
      }
      n.SetLocalPosition(Vec3(parentInverse * Vec4(v, 1)));
    } else {
      n.SetPosition(v);
    }
  }

  static void WriteRotation(const Entry& e, Node& n, Quat q) {
    if (e.local) {
      n.SetLocalRotation(q);
    } else {
      n.SetRotation(q);
    }
  }

  // Writes the value at phase t; t = 0 and t = 1 write the start and the target exactly.
  void Apply(const Entry& e, Node& n, float t) {
    switch (e.property) {
      case Property::Position: WritePosition(e, n, t >= 1 ? e.to : Mix(e.from, e.to, Evaluate(e.ease, t))); break;
      case Property::Scale: n.SetLocalScale(t >= 1 ? e.to : Mix(e.from, e.to, Evaluate(e.ease, t))); break;
      case Property::Rotation:
        if (t <= 0) {
          WriteRotation(e, n, e.startRotation);
        } else {
          WriteRotation(e, n, QuatFromEuler(t >= 1 ? e.to : Mix(e.from, e.to, Evaluate(e.ease, t))));
        }
        break;
      case Property::Punch:
        if (t <= 0 || t >= 1) {
          WriteRotation(e, n, e.startRotation);
        } else {
          WriteRotation(e, n, QuatFromEuler(e.to * PunchCurve(t)) * e.startRotation);
        }
        break;
    }
  }

  void Report(const Entry& e) const {
    observer(TweenStart{.node = e.node,
                        .property = static_cast<TweenStart::Property>(e.property),
                        .axes = static_cast<uint8_t>(e.channels & kPosition),
                        .from = e.from,
                        .to = e.to,
                        .time = e.time,
                        .delay = e.delay,
                        .ease = e.ease,
                        .loop = e.loop,
                        .cycles = e.cycles,
                        .local = e.local});
  }

  void Advance(float dt) {
    ++updateStamp;
    const uint32_t end = entries.end();  // tweens made by completions wait for the next update
    for (uint32_t slot = 1; slot < end; ++slot) {
      Entry* live = entries.At(slot);
      if (!live) continue;
      Entry& e = *live;
      Node* n = e.node.get();
      if (!n) {
        Free(slot);
        continue;
      }
      e.elapsed += dt;
      if (!IsDue(e.delay, e.elapsed)) continue;
      double run = std::max(e.elapsed - e.delay, 0.0);
      if (!e.started) {
        CaptureStart(e, *n);
        if (!TakeOver(slot)) {
          Free(slot);
          continue;
        }
        if (observer) Report(e);
      }
      Phase phase = PhaseAt(e, run);
      Apply(e, *n, phase.t);
      if (phase.done) {
        if (!std::holds_alternative<std::monostate>(completions[slot])) due.push_back(std::move(completions[slot]));
        Free(slot);
      }
    }
  }
};

// ---- Tweens -----------------------------------------------------------------------

Tweens::Tweens(World& world) : world_(world), impl_(new Impl), instance_(++gLastInstance) {
  LiveInstances().push_back(this);
}

Tweens::~Tweens() {
  auto& live = LiveInstances();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
  delete impl_;
}

Tween Tweens::Handle(TweenId id) { return {this, instance_, id}; }

Tween Tweens::Move(Node& node, Vec3 to, float time) {
  return Handle(impl_->Add(node, Property::Position, kPosition, to, time));
}
Tween Tweens::MoveX(Node& node, float to, float time) {
  return Handle(impl_->Add(node, Property::Position, kPosX, {to, 0, 0}, time));
}
Tween Tweens::MoveY(Node& node, float to, float time) {
  return Handle(impl_->Add(node, Property::Position, kPosY, {0, to, 0}, time));
}
Tween Tweens::MoveZ(Node& node, float to, float time) {
  return Handle(impl_->Add(node, Property::Position, kPosZ, {0, 0, to}, time));
}
Tween Tweens::Scale(Node& node, Vec3 to, float time) {
  return Handle(impl_->Add(node, Property::Scale, kScale, to, time));
}
Tween Tweens::Rotate(Node& node, Vec3 eulerTo, float time) {
  return Handle(impl_->Add(node, Property::Rotation, kRotation, eulerTo, time));
}
Tween Tweens::PunchRotation(Node& node, Vec3 amount, float time) {
  return Handle(impl_->Add(node, Property::Punch, kRotation, amount, time));
}

void Tweens::CancelAll(const Node& node) {
  auto& entries = impl_->entries;
  for (uint32_t slot = 1; slot < entries.end(); ++slot)
    if (const auto* e = entries.At(slot); e && e->node.id() == node.id()) impl_->Free(slot);
}

size_t Tweens::count() const {
  size_t n = 0;
  for (uint32_t slot = 1; slot < impl_->entries.end(); ++slot)
    if (const auto* e = impl_->entries.At(slot); e && e->node) ++n;
  return n;
}

static_assert(static_cast<int>(TweenStart::Property::Punch) == static_cast<int>(Property::Punch));

void Tweens::SetStartObserver(std::function<void(const TweenStart&)> observer) {
  impl_->observer = std::move(observer);
}

void Tweens::Update(float dt) {
  if (impl_->updating) {
    log::Error("Tweens::Update called from a tween completion; ignored");
    return;
  }
  impl_->updating = true;
  impl_->Advance(dt);
  // Completions may create or cancel tweens; those changes wait for the next update.
  for (size_t i = 0; i < impl_->due.size(); ++i) {
    Completion c = std::move(impl_->due[i]);
    RunCompletion(world_, c);
  }
  impl_->due.clear();
  impl_->updating = false;
}

// ---- Tween handle -----------------------------------------------------------------

Tweens::Impl* Tweens::ImplOf(const Tween& handle) {
  const auto& live = LiveInstances();
  if (std::find(live.begin(), live.end(), handle.owner_) == live.end()) return nullptr;
  if (handle.owner_->instance_ != handle.instance_) return nullptr;
  Impl* impl = handle.owner_->impl_;
  return impl->entries.Contains(handle.id_) ? impl : nullptr;
}

Tween& Tween::SetEase(Ease ease) {
  if (auto* impl = Tweens::ImplOf(*this)) impl->entries.Get(id_)->ease = ease;
  return *this;
}

Tween& Tween::SetEase(std::string_view name) {
  auto* impl = Tweens::ImplOf(*this);
  if (!impl) return *this;
  auto& e = *impl->entries.Get(id_);
  if (auto ease = EaseFromName(name)) {
    e.ease = *ease;
    return *this;
  }
  Node* n = e.node.get();
  log::Error("Unknown easing \"" + std::string(name) + "\" for a tween on " + (n ? n->path() : "a destroyed node") +
             "; keeping " + std::string(EaseName(e.ease)));
  return *this;
}

Tween& Tween::SetDelay(float seconds) {
  if (auto* impl = Tweens::ImplOf(*this)) impl->entries.Get(id_)->delay = std::max(seconds, 0.0f);
  return *this;
}

Tween& Tween::SetLoop(LoopType type, int count) {
  if (auto* impl = Tweens::ImplOf(*this)) {
    impl->entries.Get(id_)->loop = type;
    impl->entries.Get(id_)->cycles = type == LoopType::None || count == 0 ? 1 : count;
  }
  return *this;
}

Tween& Tween::SetLocal() {
  if (auto* impl = Tweens::ImplOf(*this)) impl->entries.Get(id_)->local = true;
  return *this;
}

Tween& Tween::OnComplete(Ref<Node> target, std::string method, Arg arg) {
  if (auto* impl = Tweens::ImplOf(*this))
    impl->completions[id_.index] = NamedCall{target, std::move(method), std::move(arg)};
  return *this;
}

Tween& Tween::OnComplete(std::function<void()> action) {
  if (auto* impl = Tweens::ImplOf(*this)) impl->completions[id_.index] = std::move(action);
  return *this;
}

void Tween::Cancel() {
  if (auto* impl = Tweens::ImplOf(*this)) impl->Free(id_.index);
}

bool Tween::alive() const {
  auto* impl = Tweens::ImplOf(*this);
  return impl && impl->entries.Get(id_)->node;
}

}  // namespace eng
