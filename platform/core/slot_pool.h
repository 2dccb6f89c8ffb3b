// SlotPool: values in a dense array of slots, reached by generational ids.
//
// An id is a slot index and a generation. Index 0 is never handed out, so a
// zero-initialised id is null. Freeing a slot bumps its generation: an id kept past the
// free is a clean miss (Get returns nullptr), never the slot's next occupant. Freed slots
// are taken again last freed, first taken. Growing keeps every id valid (ids are indices;
// a pointer from Get is only good until the next Create).
//
//   struct BodyTag;
//   using BodyId = SlotId<BodyTag>;
//   SlotPool<Body, BodyId> bodies;
//   BodyId id = bodies.Create({.mass = 2});
//   if (Body* b = bodies.Get(id)) ...
//
// Costs: Get is a bounds check and a compare; Create and Destroy are O(1) (amortised
// for growth). A freed value is destroyed at once, so its resources go with the free.
// Does NOT: shrink, keep values at stable addresses across growth, or guard threads.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

namespace eng {

// A typed id: the tag keeps ids of different pools apart at compile time.
template <class Tag>
struct SlotId {
  uint32_t index = 0;  // 0 = null
  uint32_t generation = 0;
  [[nodiscard]] constexpr explicit operator bool() const noexcept { return index != 0; }
  friend constexpr bool operator==(SlotId, SlotId) = default;
};

template <class T, class Id>
class SlotPool {
 public:
  constexpr SlotPool() = default;  // constant-initialisable: a process-wide pool needs no guard

  // Stores value in a free slot (the last one freed) or a new one.
  Id Create(T value = T{}) {
    uint32_t index;
    if (freeHead_ != 0) {
      index = freeHead_;
      freeHead_ = SlotAt(index).nextFree;
    } else {
      slots_.emplace_back();
      index = ++count_;
    }
    Slot& s = SlotAt(index);
    s.value = std::move(value);
    s.nextFree = kLive;
    ++live_;
    return Id{index, s.generation};
  }

  // The value, or nullptr when the id is null, stale or from past the end. A free slot's
  // generation is the one its next occupant will get, so no id issued before matches it.
  [[nodiscard]] T* Get(Id id) noexcept {
    if (id.index - 1 >= count_) return nullptr;  // index 0 wraps round: null misses here too
    Slot& s = SlotAt(id.index);
    return s.generation == id.generation ? &s.value : nullptr;
  }
  [[nodiscard]] const T* Get(Id id) const noexcept { return const_cast<SlotPool*>(this)->Get(id); }
  [[nodiscard]] bool Contains(Id id) const noexcept { return Get(id) != nullptr; }

  // Frees the slot: its value is destroyed now and a fresh one left in its place. False
  // (and nothing done) when the id is not live.
  bool Destroy(Id id) noexcept(std::is_nothrow_default_constructible_v<T>) {
    if (!Contains(id)) return false;
    Slot& s = SlotAt(id.index);
    std::destroy_at(&s.value);  // members in reverse order, as a destructor would
    std::construct_at(&s.value);
    s.generation = NextGeneration(s.generation);
    s.nextFree = freeHead_;
    freeHead_ = id.index;
    --live_;
    return true;
  }

  // Walking the slots: indices run from 1 to end() - 1; At is nullptr for a free slot.
  [[nodiscard]] uint32_t end() const noexcept { return count_ + 1; }
  [[nodiscard]] T* At(uint32_t index) noexcept {
    if (index - 1 >= count_) return nullptr;
    Slot& s = SlotAt(index);
    return s.nextFree == kLive ? &s.value : nullptr;
  }
  [[nodiscard]] const T* At(uint32_t index) const noexcept { return const_cast<SlotPool*>(this)->At(index); }
  // The id of a live slot; null for a free one.
  [[nodiscard]] Id IdAt(uint32_t index) const noexcept {
    return At(index) ? Id{index, SlotAt(index).generation} : Id{};
  }

  // The generation a freed slot's next occupant gets: one more, wrapping past 0, which is
  // never issued (an id of generation 0 is never live).
  [[nodiscard]] static constexpr uint32_t NextGeneration(uint32_t g) noexcept { return g == UINT32_MAX ? 1 : g + 1; }

  [[nodiscard]] size_t size() const noexcept { return live_; }  // live values
  [[nodiscard]] bool empty() const noexcept { return live_ == 0; }

 private:
  static constexpr uint32_t kLive = UINT32_MAX;  // nextFree of a slot in use; 0 ends the free list
  struct Slot {
    T value{};
    uint32_t generation = 1;
    uint32_t nextFree = 0;  // free slots chain to the one freed before them
  };
  // Index i lives at slots_[i - 1]: nothing is stored for the null index.
  Slot& SlotAt(uint32_t index) noexcept { return slots_[index - 1]; }
  const Slot& SlotAt(uint32_t index) const noexcept { return slots_[index - 1]; }

  std::vector<Slot> slots_;
  uint32_t count_ = 0;     // slots_.size(), kept so that a bounds check needs no division
  uint32_t freeHead_ = 0;  // the last slot freed; 0 when none is free
  size_t live_ = 0;
};

}  // namespace eng
