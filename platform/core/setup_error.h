// Scene set-up errors: a missing reference, an index past a node's children, an
// empty list. Thrown by the engine's checked accessors and caught at the boundary of
// every game callback, which logs it with the node's path; the frame goes on.
// Does NOT: catch anything itself (World::Guard does), or stop the game.
#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace eng {

class SetupError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Checked element access for lists set in the scene.
template <class V>
decltype(auto) At(V& list, long long index, const char* what = "list") {
  if (index < 0 || static_cast<size_t>(index) >= list.size()) {
    throw SetupError(std::string(what) + " index " + std::to_string(index) + " is out of range (size " +
                     std::to_string(list.size()) + ")");
  }
  return list[static_cast<size_t>(index)];
}

}  // namespace eng
