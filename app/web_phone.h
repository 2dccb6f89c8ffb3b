// The phone's side of the browser game: what the page needs to know of the game (a
// visit under way keeps the screen awake; a success vibrates, unless the sound is off;
// the game's clock, for whoever watches the page) and what the game needs to know of
// the page (hidden: no frame runs). The page acts on these in index.html. The page
// can also list the buttons a finger can press now, with their sizes (salon_buttons).
// Does NOT: exist outside the web build; vibrate or lock anything itself.
#pragma once

#include <cstdint>
#include <string>

namespace eng {
class Engine;
}

namespace app::web {

// Chains the page's hooks after the trace's and the autoplay's (call after GameRun::Start).
void WatchVisits(eng::Engine& engine);
// True while the page is hidden (another app in front, the screen off).
[[nodiscard]] bool PageHidden();
// True when the page is hidden now or has been since the last call with this `seen`
// (which it updates): a browser runs no animation frame while hidden, so the caller
// would otherwise owe the whole hidden time.
[[nodiscard]] bool HiddenSince(uint32_t& seen);
// Tells the page how far the game's clock has run.
void ReportClock(int64_t framesRun, double gameSeconds);
// The site's own address of the connectivity probe (a file no cache answers), or empty
// when the page names none.
[[nodiscard]] std::string OwnProbeAddress();

}  // namespace app::web
