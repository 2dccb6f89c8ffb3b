// Object identity and weak references.
//
// Every node and component is an Object with a generational id. A Ref<T> stores only
// that id: it tests false once its target is destroyed, and a stale Ref never reaches
// freed memory. Index 0 is null, so a zero-initialised Ref is already empty.
// Does NOT: own objects, or keep them alive.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/setup_error.h"
#include "platform/core/slot_pool.h"

namespace eng {

struct ObjectTag;
using ObjectId = SlotId<ObjectTag>;  // index 0 = null

class Object {
 public:
  Object();
  virtual ~Object();
  Object(const Object&) = delete;
  Object& operator=(const Object&) = delete;

  [[nodiscard]] ObjectId id() const noexcept { return id_; }

 private:
  friend class World;
  // Makes every Ref to this object test false now, while its memory lives on until the
  // end of the frame (a callback may still be running on it). Idempotent.
  void Retire() noexcept;

  ObjectId id_;
  bool retired_ = false;
};

namespace internal {
// The process-wide table of live objects. Single-threaded: main thread only.
// Constant-initialised, so it exists before any object and outlives every one.
struct ObjectTable {
  using Pool = SlotPool<Object*, ObjectId>;
  static constinit Pool pool;
  [[nodiscard]] static Object* Resolve(ObjectId id) noexcept {
    Object* const* slot = pool.Get(id);
    return slot ? *slot : nullptr;
  }
};
}  // namespace internal

// A weak, typed handle. Dereferencing an empty or stale Ref throws SetupError, which
// the engine catches around every game callback and logs with the node's path.
template <class T>
class Ref {
 public:
  Ref() = default;
  Ref(std::nullptr_t) {}
  Ref(T* target) : id_(target ? static_cast<const Object*>(target)->id() : ObjectId{}) {}
  template <class U>
  requires std::is_base_of_v<T, U> Ref(const Ref<U>& other) : Ref(other.get()) {}

  // The target, or nullptr when it is gone.
  [[nodiscard]] T* get() const noexcept { return static_cast<T*>(internal::ObjectTable::Resolve(id_)); }
  [[nodiscard]] explicit operator bool() const noexcept { return get() != nullptr; }
  [[nodiscard]] bool alive() const noexcept { return get() != nullptr; }
  T* operator->() const { return &**this; }
  T& operator*() const {
    T* p = get();
    if (!p) throw SetupError(id_.index == 0 ? "reference is not set" : "referenced object was destroyed");
    return *p;
  }
  void reset() noexcept { id_ = {}; }
  [[nodiscard]] ObjectId id() const noexcept { return id_; }
  friend bool operator==(const Ref& a, const Ref& b) { return a.id_ == b.id_; }

 private:
  ObjectId id_;
};

// A scene reference, or a SetupError naming the field: a scene with a hole in it says
// which hole (the engine adds the class and the node's path).
template <class T>
T& Need(const Ref<T>& ref, std::string_view field) {
  if (T* p = ref.get()) return *p;
  throw SetupError(std::string(field) + (ref.id().index == 0 ? " is not set" : " was destroyed"));
}

}  // namespace eng
