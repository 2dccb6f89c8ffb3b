// Observers of the app shell's moments, for the runner's trace and the autoplay: a menu
// action, a lock icon removed by a rewarded ad, an alert shown, an emoji popped up.
// Each hook is optional; an empty one is skipped. Main thread only.
#pragma once

#include <functional>
#include <string_view>

struct ShellEvents {
  // A menu button ran its action, named by its method ("Play", "RateUs", ...).
  static inline std::function<void(std::string_view action)> onMenu;
  // The rewarded ad removed this lock icon.
  static inline std::function<void(std::string_view node)> onUnlock;
  // An alert text is shown to the player.
  static inline std::function<void(std::string_view text)> onAlert;
  // An emoji popped up; its name ("" when none was found).
  static inline std::function<void(std::string_view name)> onEmoji;

  static void Reset() {
    onMenu = nullptr;
    onUnlock = nullptr;
    onAlert = nullptr;
    onEmoji = nullptr;
  }
  template <class Hook, class... A>
  static void Tell(const Hook& hook, A&&... args) {
    if (hook) hook(std::forward<A>(args)...);
  }
};
