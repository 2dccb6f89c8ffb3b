// The one time tolerance: when a due time counts as reached.
//
// Frame clocks are sums of dt (a float), so a clock meant to read 0.1 s may read a hair
// under it. Every due-time comparison in the engine (delayed calls, timed sequences,
// tweens, animation events, fixed steps, SDK events) goes through IsDue, so a time that
// is due by one of them is due by all.
// Does NOT: keep a clock; World::time() is the clock.
#pragma once

namespace eng {

inline constexpr double kTimeTolerance = 1e-6;  // seconds

[[nodiscard]] constexpr bool IsDue(double dueTime, double now) noexcept { return dueTime <= now + kTimeTolerance; }

}  // namespace eng
