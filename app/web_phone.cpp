#include "app/web_phone.h"

#include <emscripten.h>

#include <cstdlib>
#include <string_view>

#include "game/levels/level_events.h"
#include "game/salon/visit_events.h"
#include "game/state/global_values.h"
#include "platform/core/world.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

// The EM_JS bodies below are JavaScript, which the C++ formatter would break.
// clang-format off
EM_JS(void, salon_visit_active, (int active), {
  if (Module.onVisit) Module.onVisit(!!active);
});
EM_JS(void, salon_success, (), {
  if (Module.onSuccess) Module.onSuccess();
});
EM_JS(int, salon_page_hidden, (), { return document.hidden ? 1 : 0; });
EM_JS(int, salon_page_hides, (), { return Module.salonHides || 0; });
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
// clang-format on

namespace {
// The page's game is never freed (the browser calls it until the page goes), so its
// engine outlives every caller of the page's functions.
eng::Engine* gEngine = nullptr;
}  // namespace

// For whoever watches the page (the browser test): the buttons a finger can press now,
// as JSON, in the game's screen pixels: [{"name", "width", "height"}], with the screen.
extern "C" EMSCRIPTEN_KEEPALIVE const char* salon_buttons() {
  static std::string out;
  out = "{\"buttons\":[";
  if (gEngine) {
    bool first = true;
    for (eng::Button* button : gEngine->world().FindObjectsOfType<eng::Button>()) {
      const auto* rect = button->node().GetComponent<eng::RectTransform>();
      if (!button->interactable || !rect) continue;
      const eng::Vec2 size = rect->max() - rect->min();
      out += (first ? "" : ",") + std::string("{\"name\":\"") + button->node().name() +
             "\",\"width\":" + std::to_string(size.x) + ",\"height\":" + std::to_string(size.y) + "}";
      first = false;
    }
    out += "],\"screen\":[" + std::to_string(gEngine->screen().width) + "," + std::to_string(gEngine->screen().height) +
           "]";
  } else {
    out += "]";
  }
  out += "}";
  return out.c_str();
}

namespace app::web {

void WatchVisits(eng::Engine& engine) {
  gEngine = &engine;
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

bool HiddenSince(uint32_t& seen) {
  const auto hides = static_cast<uint32_t>(salon_page_hides());
  const bool since = hides != seen;
  seen = hides;
  return since || PageHidden();
}

void ReportClock(int64_t framesRun, double gameSeconds) { salon_clock(static_cast<double>(framesRun), gameSeconds); }

std::string OwnProbeAddress() {
  char* raw = salon_probe_address();
  if (!raw) return {};
  std::string address(raw);
  std::free(raw);
  return address;
}

}  // namespace app::web
