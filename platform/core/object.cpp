#include "platform/core/object.h"

namespace eng {
namespace internal {
std::vector<ObjectTable::Slot>& ObjectTable::slots() {
  static std::vector<Slot> s(1);  // slot 0 stays null
  return s;
}
std::vector<uint32_t>& ObjectTable::freeList() {
  static std::vector<uint32_t> f;
  return f;
}
}  // namespace internal

Object::Object() {
  auto& slots = internal::ObjectTable::slots();
  auto& freeList = internal::ObjectTable::freeList();
  uint32_t index;
  if (!freeList.empty()) {
    index = freeList.back();
    freeList.pop_back();
  } else {
    index = static_cast<uint32_t>(slots.size());
    slots.emplace_back();
  }
  slots[index].object = this;
  id_ = {index, slots[index].generation};
}

Object::~Object() { Retire(); }

void Object::Retire() noexcept {
  if (retired_) return;
  retired_ = true;
  auto& slot = internal::ObjectTable::slots()[id_.index];
  slot.object = nullptr;
  ++slot.generation;  // every Ref to this object now tests false
  if (slot.generation == 0) slot.generation = 1;
  internal::ObjectTable::freeList().push_back(id_.index);
}

}  // namespace eng
