// A list of live components of one type, so per-frame engine work (animators,
// particles, cameras) visits only those instead of walking the whole tree.
// Each engine has its own lists (Context::registry<T>()): components add themselves
// to their node's engine when attached; destroyed ones drop out on the next visit.
// Does NOT: own the components, or order them other than by attachment.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/object.h"

namespace eng {

namespace internal {
struct RegistryBase {
  virtual ~RegistryBase() = default;
};
}  // namespace internal

template <class T>
class Registry final : public internal::RegistryBase {
 public:
  void Add(T* c) { list_.push_back(Ref<T>(c)); }
  // Calls f for each live component, in the order they were attached.
  template <class F>
  void ForEach(F&& f) {
    bool stale = false;
    for (size_t i = 0; i < list_.size(); ++i) {  // f may attach more: index, not iterators
      if (T* c = list_[i].get()) {
        f(*c);
      } else {
        stale = true;
      }
    }
    if (stale) std::erase_if(list_, [](const Ref<T>& r) { return !r; });
  }

 private:
  std::vector<Ref<T>> list_;
};

}  // namespace eng
