/*
 * Turns events from the log, the world, the services and the game's static hooks into single text
 * lines on one output stream. The constructor makes the trace the current one in gTrace, and most
 * hooks look that pointer up when they fire, so they fall silent once it is cleared. Chain assigns
 * the static hooks outright, so it runs after the trace is made and before anyone wraps those
 * hooks.
 */
#include "app/trace.h"

#include "app/autoplay.h"
#include "game/levels/level_events.h"
#include "game/salon/visit_events.h"
#include "game/shell/shell_events.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/services/services.h"

namespace app {
namespace {
Trace* gTrace = nullptr;

// Each break character becomes its own space, so "a\r\nb" gives "a", two spaces, "b".
std::string OneLine(std::string_view text) {
  std::string s(text);
  for (char& c : s)
    if (c == '\n' || c == '\r') c = ' ';
  return s;
}
std::string Escaped(std::string_view text) {
  std::string s;
  for (char c : text) {
    if (c == '\n') {
      s += "\\n";
    } else if (c == '\r') {
      s += "\\r";
    } else {
      s += c;
    }
  }
  return s;
}
}  // namespace

Trace::Trace(std::ostream& out) : out_(out) {
  gTrace = this;
  logToken_ = eng::log::AddListener([this](eng::log::Level level, std::string_view text) {
    Line("log " + std::string(eng::log::LevelName(level)) + " " + OneLine(text));
  });
}

Trace::~Trace() {
  eng::log::RemoveListener(logToken_);
  // A later trace may have taken over gTrace; it must stay current.
  if (gTrace == this) gTrace = nullptr;
}

// The flush sends each line out at once and lets readerGone() see a failed write promptly.
void Trace::Line(const std::string& text) { out_ << text << '\n' << std::flush; }

void Trace::Attach(eng::World& world) {
  // Captures this, not gTrace: the world must load no scene after the trace is destroyed.
  world.OnSceneLoaded([this](const std::string& name) { Line("scene " + name); });
}

void Trace::Visit(int customer, std::string_view job) {
  Line("visit customer=" + std::to_string(customer) + " job=" + std::string(job));
}
void Trace::Complete() { Line("complete"); }
void Trace::Post(const std::string& name, int likes) { Line("post name=" + name + " likes=" + std::to_string(likes)); }
void Trace::LevelDone(int level) { Line("level " + std::to_string(level) + " done"); }

void Trace::Attach(eng::Services& services) {
  services.urls->opened.Add([](const eng::OpenUrlRequest& r) {
    if (gTrace) gTrace->Line("open " + OneLine(r.url));
  });
  services.share->opened.Add([](const eng::ShareRequest& r) {
    if (!gTrace) return;
    std::string files;
    // Directories are dropped and names joined by commas, as in "a.png,b.png".
    for (const auto& f : r.files) files += (files.empty() ? "" : ",") + f.filename().string();
    gTrace->Line("share file=" + files + " subject=" + Escaped(r.subject) + " text=" + Escaped(r.text));
  });
}

void Trace::ChainShell() {
  if (!gTrace) {
    ShellEvents::Reset();
    return;
  }
  auto line = [](std::string prefix) {
    return [prefix = std::move(prefix)](std::string_view text) {
      if (gTrace) gTrace->Line(prefix + OneLine(text));
    };
  };
  ShellEvents::onMenu = line("menu ");
  ShellEvents::onUnlock = line("unlock ");
  ShellEvents::onAlert = line("alert ");
  ShellEvents::onEmoji = line("emoji ");
}

void Trace::Chain(Autoplay* autoplay) {
  ChainShell();
  if (!gTrace && !autoplay) {
    VisitEvents::Reset();
    LevelEvents::Reset();
    return;
  }
  LevelEvents::onLevelDone = [](int level) {
    if (gTrace) gTrace->LevelDone(level);
  };
  // The raw autoplay pointer is kept in the hook, so it must stay valid until the hooks are
  // replaced or reset.
  VisitEvents::onVisit = [autoplay](int customer, std::string_view job) {
    // Traced first, so the visit's line precedes any that the autoplay's reaction causes.
    if (gTrace) gTrace->Visit(customer, job);
    if (autoplay) autoplay->OnVisit(std::string(job));
  };
  VisitEvents::onComplete = [] {
    if (gTrace) gTrace->Complete();
  };
  VisitEvents::onPost = [autoplay](const std::string& name, int likes) {
    if (gTrace) gTrace->Post(name, likes);
    if (autoplay) autoplay->OnPost();
  };
}

}  // namespace app
