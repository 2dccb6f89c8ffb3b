#include "app/web_phone.h"

#include <emscripten.h>

#include <cstdlib>
#include <string_view>

#include "game/levels/level_events.h"
#include "game/salon/visit_events.h"
#include "game/state/global_values.h"
#include "platform/runtime/engine.h"

EM_JS(void, salon_visit_active, (int active), {
  if (Module.onVisit) Module.onVisit(!!active);
});
EM_JS(void, salon_success, (), {
  if (Module.onSuccess) Module.onSuccess();
});
EM_JS(int, salon_page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(void, salon_clock, (double frames, double seconds), {
  if (Module.onClock) Module.onClock(frames, seconds);
});
EM_JS(char*, salon_probe_address, (), {
  const site = Module.salonSite;
  if (!site || !site.probe) return 0;
  const text = new URL(site.probe, location.href).href;
  const size = lengthBytesUTF8(text) + 1;
  const out = _malloc(size);
  stringToUTF8(text, out, size);
  return out;
});

namespace app::web {

void WatchVisits(eng::Engine& engine) {
  // A success vibrates only where the player hears the game too.
  auto success = [&engine] {
    if (GlobalValues::IsMusicOn(engine) != 0) salon_success();
  };
  VisitEvents::onVisit = [before = VisitEvents::onVisit](int customer, std::string_view job) {
    if (before) before(customer, job);
    salon_visit_active(1);
  };
  VisitEvents::onComplete = [before = VisitEvents::onComplete, success] {
    if (before) before();
    salon_visit_active(0);
    success();
  };
  LevelEvents::onLevelDone = [before = LevelEvents::onLevelDone, success](int level) {
    if (before) before(level);
    success();
  };
}

bool PageHidden() { return salon_page_hidden() != 0; }

void ReportClock(int64_t framesRun, double gameSeconds) {
  salon_clock(static_cast<double>(framesRun), gameSeconds);
}

std::string OwnProbeAddress() {
  char* raw = salon_probe_address();
  if (!raw) return {};
  std::string address(raw);
  std::free(raw);
  return address;
}

}  // namespace app::web
