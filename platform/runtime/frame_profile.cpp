/*
 * Turns clock marks into nanoseconds per phase, folds them into running totals, and converts to
 * seconds only when read. Lap overwrites a phase's last time, and Tally adds those times to the
 * sums and worsts, so it has to come after the frame's last Lap.
 */
#include "platform/runtime/frame_profile.h"

#include <algorithm>
#include <cstdio>

namespace eng {
namespace {
// Looked up by the phase's value, so the order has to match the enum's.
constexpr std::array<std::string_view, kFramePhaseCount> kNames = {
    "input", "creation steps", "fixed steps", "pointer", "update", "timers", "late update", "render", "end of frame",
};
constexpr double kSecondsPerNs = 1e-9;

int Index(FramePhase phase) { return static_cast<int>(phase); }
}  // namespace

std::string_view FramePhaseName(FramePhase phase) { return kNames[static_cast<size_t>(Index(phase))]; }

void FrameProfile::Lap(FramePhase phase) {
  const Clock::time_point now = Clock::now();
  lastNs_[static_cast<size_t>(Index(phase))] =
      std::chrono::duration_cast<std::chrono::nanoseconds>(now - mark_).count();
  // The reading that closes this phase also opens the next, so no time falls between phases and
  // their sum is the frame.
  mark_ = now;
}

void FrameProfile::Tally() {
  int64_t frameNs = 0;
  for (size_t i = 0; i < lastNs_.size(); ++i) {
    totalNs_[i] += lastNs_[i];
    worstNs_[i] = std::max(worstNs_[i], lastNs_[i]);
    frameNs += lastNs_[i];
  }
  frameTotalNs_ += frameNs;
  // The worst frame is one real frame, not the sum of the phase worsts: frames of 2 + 5 ms and 6 +
  // 1 ms have phase worsts of 6 and 5, but a worst frame of 7.
  frameWorstNs_ = std::max(frameWorstNs_, frameNs);
  ++frames_;
}

double FrameProfile::last(FramePhase phase) const {
  return static_cast<double>(lastNs_[static_cast<size_t>(Index(phase))]) * kSecondsPerNs;
}

FrameProfile::Stats FrameProfile::stats(FramePhase phase) const {
  // No frame tallied means no mean to take; this avoids dividing by zero.
  if (frames_ == 0) return {};
  const auto i = static_cast<size_t>(Index(phase));
  return {static_cast<double>(totalNs_[i]) * kSecondsPerNs / static_cast<double>(frames_),
          static_cast<double>(worstNs_[i]) * kSecondsPerNs};
}

FrameProfile::Stats FrameProfile::frameStats() const {
  if (frames_ == 0) return {};
  return {static_cast<double>(frameTotalNs_) * kSecondsPerNs / static_cast<double>(frames_),
          static_cast<double>(frameWorstNs_) * kSecondsPerNs};
}

// The enabled and timing flags stay as they are, so timing goes on after a reset.
void FrameProfile::Reset() {
  frames_ = 0;
  drawn_ = 0;
  lastNs_ = {};
  totalNs_ = {};
  worstNs_ = {};
  frameTotalNs_ = 0;
  frameWorstNs_ = 0;
}

std::string FrameProfile::Report() const {
  std::string out;
  char line[96];
  std::snprintf(line, sizeof line, "frame profile over %lld frames, %lld drawn (microseconds)\n",
                static_cast<long long>(frames_), static_cast<long long>(drawn_));
  out += line;
  std::snprintf(line, sizeof line, "  %-16s %10s %10s\n", "phase", "mean", "worst");
  out += line;
  auto row = [&](std::string_view name, Stats s) {
    // The name's length is passed as the precision, because a string_view need not end in a null
    // character.
    std::snprintf(line, sizeof line, "  %-16.*s %10.2f %10.2f\n", static_cast<int>(name.size()), name.data(),
                  s.meanSeconds * 1e6, s.worstSeconds * 1e6);
    out += line;
  };
  for (int i = 0; i < kFramePhaseCount; ++i) row(kNames[static_cast<size_t>(i)], stats(static_cast<FramePhase>(i)));
  row("frame", frameStats());
  return out;
}

}  // namespace eng
