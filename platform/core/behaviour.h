// Behaviour: a game class attached to a node.
//
// The engine calls Start once (the creation step: the first frame in which the
// behaviour is enabled and its node active), Update each frame and FixedUpdate each
// fixed step while enabled, LateUpdate each frame once tweens and animators have moved
// things (the last word on a pose before render), pointer callbacks for presses on the
// node's collider, and physics callbacks. Every call is guarded: a SetupError (or any exception) thrown
// inside is logged with the class and the node's path, and the frame goes on.
//
// Declare a class with ENG_BEHAVIOUR(Name) and, optionally,
//   static constexpr int kExecutionOrder = -100;          // earlier creation step
//   static void Bind(eng::ClassBinder<Name>& b) { b.Method("Foo", &Name::Foo); }
// Does NOT: get per-frame calls while disabled or on an inactive node (calls by name,
// delayed calls and messages still reach a disabled one), or own its node.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/class_info.h"
#include "platform/core/component.h"
#include "platform/core/slot_pool.h"
#include "platform/time/sequence.h"

namespace eng {

// Identifies one running timed sequence (a slot of the scheduler's pool); stale ids
// are ignored.
struct SequenceTag;
using SequenceId = SlotId<SequenceTag>;
// One pending delayed call (a slot of the scheduler's pool).
struct DelayedCallTag;
using DelayedCallId = SlotId<DelayedCallTag>;

class Behaviour : public Component {
 public:
  static constexpr int kExecutionOrder = 0;

  ~Behaviour() override;
  [[nodiscard]] virtual const ClassInfo& classInfo() const = 0;
  [[nodiscard]] const std::string& className() const { return classInfo().name; }
  [[nodiscard]] bool started() const noexcept { return started_; }

  // Lifecycle, overridden by game classes.
  virtual void Start() {}
  virtual void Update() {}
  virtual void FixedUpdate() {}
  virtual void LateUpdate() {}
  virtual void OnDestroy() {}
  // Pointer pressed on this node's collider, held (each frame), and released.
  virtual void OnPointerDown() {}
  virtual void OnPointerHeld() {}
  virtual void OnPointerUp() {}
  // Released over this node's collider after a press on it: a button's click (after
  // OnPointerUp). A finger that slid off before lifting does not click.
  virtual void OnPointerClick() {}
  // Physics: another collider entered this node's trigger, or hit its collider.
  virtual void OnTriggerEnter(Node& other) {}
  virtual void OnCollisionEnter(Node& other) {}

  // Calls by name on this behaviour. An unknown name logs an error naming the class
  // and the method, and nothing is scheduled.
  bool CallMethod(std::string_view method, const Arg& arg = {});
  void Invoke(std::string_view method, double delaySeconds);
  void InvokeRepeating(std::string_view method, double firstDelay, double period);
  void CancelInvoke(std::string_view method);
  void CancelInvoke();
  [[nodiscard]] bool IsInvoking(std::string_view method) const;

  // Timed sequences. A label lets StopCoroutine(label) find it later.
  SequenceId StartCoroutine(Sequence sequence, std::string_view label = {});
  SequenceId StartCoroutine(std::string_view registeredName);
  void StopCoroutine(SequenceId id);
  void StopCoroutine(std::string_view label);
  void StopAllCoroutines();
  [[nodiscard]] size_t runningCoroutines() const;

 protected:
  Behaviour() = default;
  void OnEnabledChanged() override;

 private:
  friend class World;
  friend class Scheduler;
  // This behaviour's pending delayed calls and running sequences, kept by the scheduler.
  std::vector<DelayedCallId> pendingCalls_;
  std::vector<SequenceId> runningSequences_;
  bool started_ = false;
  int32_t updateIndex_ = -1;  // slot in the world's update list, -1 when absent
  int32_t fixedIndex_ = -1;
  int32_t lateIndex_ = -1;
};

// Calls a method by name on every behaviour of the node that binds it (a message),
// enabled or not, like delayed calls. With no receiver it logs an error naming the node
// and the method.
bool SendMessage(Node& node, std::string_view method, const Arg& arg = {});

namespace internal {
template <class F>
struct BinderClass;
template <class B>
struct BinderClass<void (*)(ClassBinder<B>&)> {
  using type = B;
};
}  // namespace internal

template <class T>
const ClassInfo& ClassInfoOf() {
  static const ClassInfo info = [] {
    ClassInfo i;
    i.name = T::kClassName;
    i.executionOrder = T::kExecutionOrder;
    i.hasUpdate = !std::is_same_v<decltype(&T::Update), void (Behaviour::*)()>;
    i.hasFixedUpdate = !std::is_same_v<decltype(&T::FixedUpdate), void (Behaviour::*)()>;
    i.hasLateUpdate = !std::is_same_v<decltype(&T::LateUpdate), void (Behaviour::*)()>;
    if constexpr (requires(ClassBinder<T> & b) { T::Bind(b); }) {
      ClassBinder<T> binder(i);
      T::Bind(binder);
    } else if constexpr (requires { &T::Bind; }) {
      // A subclass without its own Bind keeps its base class's bindings.
      using B = typename internal::BinderClass<decltype(&T::Bind)>::type;
      static_assert(std::is_base_of_v<B, T>);
      ClassBinder<B> binder(i);
      T::Bind(binder);
    }
    return i;
  }();
  return info;
}

}  // namespace eng

#define ENG_BEHAVIOUR(T)                                                                               \
 public:                                                                                               \
  static constexpr const char* kClassName = #T;                                                        \
  [[nodiscard]] const ::eng::ClassInfo& classInfo() const override { return ::eng::ClassInfoOf<T>(); } \
                                                                                                       \
 private:
