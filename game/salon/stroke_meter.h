// The bar under the hint that fills as the player's stroke nears what the task needs:
// the needle's travel, the loop's turn, the remover's press, the strip's peel, the wash
// and the shave. Shown while the pointer is held on a task that reports progress, hidden
// when the stroke ends.
// Does NOT: change any task; it only reads what each one counts.
#pragma once

#include <algorithm>
#include <functional>
#include <optional>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class StrokeMeter : public eng::Behaviour {
  ENG_BEHAVIOUR(StrokeMeter)
 public:
  eng::Ref<eng::Node> bar;   // shown while a stroke is under way; its centre and size place the fill
  eng::Ref<eng::Node> fill;  // grows from the bar's left edge; needs a RectTransform
  float fillHeight = 24;     // pixels

  // Reads `task->strokeProgress()` (0 to 1, or nothing while it has no stroke under way)
  // each frame; a task that is gone reports nothing.
  template <class Task>
  void Follow(eng::Ref<Task> task) {
    tasks_.push_back([task]() -> std::optional<float> {
      const Task* t = task.get();
      return t ? t->strokeProgress() : std::nullopt;
    });
  }

  // After the tools' updates, so the bar shows this frame's count.
  void LateUpdate() override;

  // What the bar shows, in [0, 1]; nothing while it is hidden.
  [[nodiscard]] std::optional<float> shown() const { return shown_; }

 private:
  [[nodiscard]] std::optional<float> CurrentProgress() const;
  void Show(float progress);
  void Hide();

  std::vector<std::function<std::optional<float>()>> tasks_;
  std::optional<float> shown_;
};
