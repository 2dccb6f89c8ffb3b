// Observers of a visit's decisive moments, for the runner's trace and for tests.
// Each hook is optional; an empty one is skipped. Main thread only.
#pragma once

#include <functional>
#include <string>
#include <string_view>

struct VisitEvents {
  // StartGame has chosen this visit's job: "piercing", "clipper", "remover", "bottle" or "strip".
  static inline std::function<void(int customer, std::string_view job)> onVisit;
  // GameCompletion has started closing the visit.
  static inline std::function<void()> onComplete;
  // The post's like counter has shown its last value.
  static inline std::function<void(const std::string& name, int likes)> onPost;

  static void Reset() {
    onVisit = nullptr;
    onComplete = nullptr;
    onPost = nullptr;
  }
};
