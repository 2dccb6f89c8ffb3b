#include "game/salon/stroke_meter.h"

#include "platform/core/context.h"
#include "platform/input/input.h"
#include "platform/ui/ui.h"

std::optional<float> StrokeMeter::CurrentProgress() const {
  if (!ctx().input().GetMouseButton(0)) return std::nullopt;
  // One task works at a time; the first that reports is the one under the finger.
  for (const auto& task : tasks_)
    if (std::optional<float> p = task()) return std::clamp(*p, 0.0f, 1.0f);
  return std::nullopt;
}

void StrokeMeter::LateUpdate() {
  if (std::optional<float> p = CurrentProgress()) {
    Show(*p);
  } else {
    Hide();
  }
}

void StrokeMeter::Show(float progress) {
  eng::Node& track = eng::Need(bar, "bar");
  eng::Node& grow = eng::Need(fill, "fill");
  const auto& trackRect = track.RequireComponent<eng::RectTransform>();
  auto& fillRect = grow.RequireComponent<eng::RectTransform>();
  // Inset by the gap between the fill's and the bar's heights, so the fill's round ends
  // sit inside the bar's.
  const float inset = (trackRect.size.y - fillHeight) * 0.5f;
  const float full = trackRect.size.x - 2 * inset;
  // Never thinner than its own height, so an empty fill still reads as a round dot.
  const float width = fillHeight + (full - fillHeight) * progress;
  const eng::Vec3 centre = track.position();
  fillRect.size = {width, fillHeight};
  grow.SetPosition({centre.x - full * 0.5f + width * 0.5f, centre.y, centre.z});
  track.SetActive(true);
  shown_ = progress;
}

void StrokeMeter::Hide() {
  if (eng::Node* track = bar.get()) track->SetActive(false);
  shown_.reset();
}
