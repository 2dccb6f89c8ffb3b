// A list of live components of one type, so per-frame engine work (animators,
// particles, cameras) visits only those instead of walking the whole tree.
// Components add themselves when attached; destroyed ones drop out on the next visit.
#pragma once

#include <algorithm>
#include <vector>

#include "platform/core/object.h"

namespace eng {

template <class T>
class Registry {
 public:
  static void Add(T* c) { list().push_back(Ref<T>(c)); }
  // Calls f for each live component, in the order they were attached.
  template <class F>
  static void ForEach(F&& f) {
    auto& l = list();
    bool stale = false;
    for (size_t i = 0; i < l.size(); ++i) {  // f may attach more: index, not iterators
      if (T* c = l[i].get()) {
        f(*c);
      } else {
        stale = true;
      }
    }
    if (stale) std::erase_if(l, [](const Ref<T>& r) { return !r; });
  }

 private:
  static std::vector<Ref<T>>& list() {
    static std::vector<Ref<T>> l;
    return l;
  }
};

}  // namespace eng
