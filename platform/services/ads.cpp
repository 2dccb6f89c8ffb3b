/*
 * Simulates an ad network inside the engine: loads succeed or fail after a delay, and drawn boxes
 * marked "Test Ad" appear where ads would be. Each view shares a slot with the network: calls on
 * the view set the slot's flags or queue an event, and a pump between frames delivers what is due,
 * updates the flags and runs the view's handlers. The pointer and render hooks read the same state
 * to close a full-screen ad and to draw. Install the network before creating views, because a view
 * looks its network up once, in its constructor.
 */
#include "platform/services/ads.h"

#include <algorithm>
#include <exception>

#include "platform/core/due_time.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"

namespace eng {

namespace internal {

// A view's state. The view owns it; the network holds it weakly, and Pump holds it for
// the length of one delivery so a handler may destroy the view under it.
struct AdSlot {
  AdId id;
  AdFormat format = AdFormat::Banner;
  std::string unitId;
  AdSize size;
  AdPosition position = AdPosition::Top;
  // Empty when no network was installed as the view was created, and expired once the network is
  // gone; loading and showing an interstitial then do nothing.
  std::weak_ptr<AdNetworkState> network;
  // Set once by Destroy and never cleared. It also stops a delivery already under way, which may
  // still hold the slot.
  bool destroyed = false;
  bool shown = false;   // banners: Show was called more recently than Hide
  bool hasAd = false;   // banners: some load has succeeded
  bool loaded = false;  // interstitials: loaded and not yet shown
  AdEvent onLoaded, onFailedToLoad, onOpening, onClosed, onLeftApplication;

  AdEvent& EventFor(AdEventKind kind) {
    switch (kind) {
      case AdEventKind::Loaded: return onLoaded;
      case AdEventKind::FailedToLoad: return onFailedToLoad;
      case AdEventKind::Opening: return onOpening;
      case AdEventKind::Closed: return onClosed;
      case AdEventKind::LeftApplication: return onLeftApplication;
    }
    return onLoaded;
  }

  // Runs the event's handlers on a copy of the binding list, so handlers may bind,
  // remove, or destroy this view while it runs.
  void Raise(const AdEventArgs& args) {
    AdEvent& event = EventFor(args.kind);
    const std::vector<AdEvent::Binding> bindings = event.handlers_;
    for (const auto& b : bindings) {
      // An earlier handler destroyed the view, so the rest of the copy is abandoned.
      if (destroyed) return;
      // A handler removed by an earlier one in this same run is skipped, though the copy still has
      // it. One added during the run is not in the copy and waits for the next event.
      if (!event.Has(b.token)) continue;
      // A throwing handler is logged and the next one still runs, so one bad handler cannot stop
      // the pump.
      try {
        b.handler(args);
      } catch (const std::exception& e) {
        log::Error("ad event handler (" + std::string(AdFormatName(format)) + " " +
                   std::string(AdEventName(args.kind)) + ", unit " + unitId + "): " + e.what());
      }
    }
  }

  // Safe to call from inside a handler: Raise works on its own copy, which keeps the running
  // function alive.
  void ClearHandlers() {
    for (AdEvent* e : {&onLoaded, &onFailedToLoad, &onOpening, &onClosed, &onLeftApplication}) e->handlers_.clear();
  }
};

// An event waiting for its time. The slot is held weakly, so a queued event does not keep a view's
// state alive.
struct PendingAdEvent {
  double due = 0;
  uint64_t order = 0;  // ties on due go in queueing order
  std::weak_ptr<AdSlot> slot;
  AdEventKind kind = AdEventKind::Loaded;
  std::string message;
};

// The network's state, apart from AdNetwork itself so that views and engine hooks can hold it
// weakly and notice when it is gone.
struct AdNetworkState {
  double now = 0;  // engine time of the last Pump
  double loadLatency = AdNetwork::kDefaultLoadLatency;
  bool failLoads = false;
  uint64_t nextOrder = 1;
  std::vector<PendingAdEvent> queue;
  std::vector<std::weak_ptr<AdSlot>> slots;  // creation order
  std::weak_ptr<AdSlot> showing;             // the interstitial on the screen
  OverlayPress closePress;                   // button 0: the interstitial's close
  std::map<std::string, int, std::less<>> requests;
  std::deque<AdEventRecord> delivered;  // the latest only
  uint64_t deliveredCount = 0;
  // Engines the hooks are in. The token lives in the engine's hooks, so it expires with
  // the engine and a new engine at the same address is not mistaken for it.
  std::vector<std::pair<const Context*, std::weak_ptr<void>>> installs;

  // The delay counts from the last Pump's time, not from the moment of the call. Even a delay of 0
  // waits for a later Pump, so handlers never run inside the call that queued the event.
  void Queue(const std::shared_ptr<AdSlot>& slot, AdEventKind kind, double delay, std::string message = {}) {
    queue.push_back({now + delay, nextOrder++, slot, kind, std::move(message)});
  }

  // Forgets a view being destroyed: its waiting events go, along with those of slots that no
  // longer exist, and if it was the interstitial on screen, the screen is free for another.
  void Drop(const AdSlot& slot) {
    std::erase_if(queue, [&](const PendingAdEvent& e) {
      auto s = e.slot.lock();
      return !s || s.get() == &slot;
    });
    if (showing.lock().get() == &slot) showing.reset();
  }

  void Pump(double time) {
    now = time;
    // Due events are moved out of the queue before any is delivered, because handlers may load,
    // show or destroy views and so change the queue. What they add is left for the next Pump, so a
    // handler that reloads at zero latency cannot loop here forever.
    std::vector<PendingAdEvent> due, later;
    for (auto& e : queue) (IsDue(e.due, now) ? due : later).push_back(std::move(e));
    queue = std::move(later);
    // Several events may fall due in one Pump after a long frame; they are still delivered in time
    // order.
    std::sort(due.begin(), due.end(), [](const PendingAdEvent& a, const PendingAdEvent& b) {
      return a.due != b.due ? a.due < b.due : a.order < b.order;
    });
    for (auto& e : due) Deliver(e);
  }

  void Deliver(const PendingAdEvent& e) {
    std::shared_ptr<AdSlot> slot = e.slot.lock();
    // Drop cannot reach events already moved out of the queue, so a view destroyed by an earlier
    // handler in this Pump is caught here.
    if (!slot || slot->destroyed) return;
    // The flags are set before the handlers run, so a Loaded handler can call Show on its
    // interstitial straight away. A failed load changes no flag: a banner that had an ad keeps it.
    if (e.kind == AdEventKind::Loaded) {
      if (slot->format == AdFormat::Banner)
        slot->hasAd = true;
      else
        slot->loaded = true;
    }
    // The record is made before the handlers run, and the oldest entry makes room once the list is
    // full.
    if (delivered.size() == AdNetwork::kKeptDeliveredEvents) delivered.pop_front();
    delivered.push_back({now, slot->id, slot->format, e.kind, slot->unitId, e.message});
    ++deliveredCount;
    slot->Raise({slot->id, e.kind, slot->unitId, e.message});
  }

  // Returns true while an interstitial is up, wherever the pointer is, including the call that
  // closes it. With none up, any half-finished press is forgotten.
  bool HandlePointer(const Input& input, const Screen& screen) {
    std::shared_ptr<AdSlot> shown = showing.lock();
    if (!shown) {
      closePress.Reset();
      return false;
    }
    const int hit = AdNetwork::CloseButtonRect(screen).Contains(input.position()) ? 0 : OverlayPress::kNone;
    if (closePress.Track(input.rawPressed(), input.rawReleased(), hit) == 0) {
      // The ad leaves the screen at once, while its Closed event reaches the handlers at the next
      // Pump.
      showing.reset();
      Queue(shown, AdEventKind::Closed, 0);
    }
    return true;
  }

  // Lists what is on screen in drawing order. Banners go in creation order, so of two at the same
  // edge the later one covers the earlier.
  std::vector<AdOverlay> Overlays(const Screen& screen) const {
    std::vector<AdOverlay> out;
    for (const auto& weak : slots) {
      auto s = weak.lock();
      if (s && s->format == AdFormat::Banner && s->shown && s->hasAd && !s->destroyed)
        out.push_back({AdFormat::Banner, s->id, s->unitId, AdNetwork::BannerRect(screen, s->size, s->position), {}});
    }
    // The full-screen ad is drawn last, over the banners.
    if (auto s = showing.lock()) {
      const AdRect full{0, 0, static_cast<float>(screen.width), static_cast<float>(screen.height)};
      out.push_back({AdFormat::Interstitial, s->id, s->unitId, full, AdNetwork::CloseButtonRect(screen)});
    }
    return out;
  }

  void Draw(Renderer& renderer, const Screen& screen) const {
    // Centres text by its measured size: a box 100 wide at x 20 with text 40 wide starts it at 20
    // + (100 - 40) / 2 = 50.
    auto centred = [&](const AdRect& r, std::string_view text, int size, Color color) {
      const Vec2 box = renderer.MeasureText(text, size);
      renderer.DrawText({r.x + (r.width - box.x) * 0.5f, r.y + (r.height - box.y) * 0.5f}, text, size, color);
    };
    for (const AdOverlay& o : Overlays(screen)) {
      const Vec2 min{o.rect.x, o.rect.y}, max{o.rect.x + o.rect.width, o.rect.y + o.rect.height};
      if (o.format == AdFormat::Banner) {
        renderer.DrawRect(min, max, {0.15f, 0.15f, 0.18f, 1});
        // Drawn 2 units smaller on each side, which leaves the darker rectangle beneath as a
        // border.
        renderer.DrawRect(min + Vec2(2), max - Vec2(2), {0.95f, 0.95f, 0.97f, 1});
        centred(o.rect, "Test Ad", std::max(12, static_cast<int>(o.rect.height * 0.4f)), {0.15f, 0.15f, 0.18f, 1});
      } else {
        renderer.DrawRect(min, max, {0.10f, 0.10f, 0.12f, 0.96f});
        // The text scales with the shorter side: on a 1080 x 1920 screen, 1080 * 0.08 gives size
        // 86, and never below 24.
        centred(o.rect, "Test Ad", std::max(24, static_cast<int>(std::min(o.rect.width, o.rect.height) * 0.08f)),
                {1, 1, 1, 1});
        const AdRect& c = o.closeButton;
        renderer.DrawRect({c.x, c.y}, {c.x + c.width, c.y + c.height}, {1, 1, 1, 1});
        centred(c, "X", std::max(12, static_cast<int>(c.height * 0.6f)), {0.10f, 0.10f, 0.12f, 1});
      }
    }
  }
};

}  // namespace internal

namespace {
// Shared by all networks in the process, so ids are not reused after a view is destroyed. The
// first id is 1.
uint64_t gNextAdId = 1;
}  // namespace

std::string_view AdFormatName(AdFormat format) {
  switch (format) {
    case AdFormat::Banner: return "banner";
    case AdFormat::Interstitial: return "interstitial";
  }
  return "?";
}

std::string_view AdEventName(AdEventKind kind) {
  switch (kind) {
    case AdEventKind::Loaded: return "loaded";
    case AdEventKind::FailedToLoad: return "failed to load";
    case AdEventKind::Opening: return "opening";
    case AdEventKind::Closed: return "closed";
    case AdEventKind::LeftApplication: return "left application";
  }
  return "?";
}

AdRequest AdRequest::Builder::Build() const { return AdRequest(); }

// ---- AdEvent

int AdEvent::Add(Handler handler) {
  // Tokens count up and are not reused, so removing with an old token cannot take out a newer
  // handler.
  const int token = nextToken_++;
  handlers_.push_back({token, std::move(handler)});
  return token;
}

void AdEvent::Remove(int token) {
  std::erase_if(handlers_, [&](const Binding& b) { return b.token == token; });
}

bool AdEvent::Has(int token) const {
  return std::any_of(handlers_.begin(), handlers_.end(), [&](const Binding& b) { return b.token == token; });
}

// ---- AdView

AdView::AdView(Services& services, AdFormat format, std::string unitId)
    : slot_(std::make_shared<internal::AdSlot>()),
      OnAdLoaded(slot_->onLoaded),
      OnAdFailedToLoad(slot_->onFailedToLoad),
      OnAdOpening(slot_->onOpening),
      OnAdClosed(slot_->onClosed),
      OnAdLeftApplication(slot_->onLeftApplication) {
  slot_->id = AdId{gNextAdId++};
  slot_->format = format;
  slot_->unitId = std::move(unitId);
  // Without an installed network the view still works as an object, but it never loads anything.
  if (auto state = services.ads_.lock()) {
    slot_->network = state;
    // Slots of views that no longer exist are cleared out here, which keeps the list from growing
    // as views come and go.
    std::erase_if(state->slots, [](const std::weak_ptr<internal::AdSlot>& s) { return s.expired(); });
    state->slots.push_back(slot_);
  }
}

AdView::~AdView() { Destroy(); }

AdId AdView::id() const { return slot_->id; }
const std::string& AdView::unitId() const { return slot_->unitId; }
AdFormat AdView::format() const { return slot_->format; }
bool AdView::IsDestroyed() const { return slot_->destroyed; }

void AdView::LoadAd(const AdRequest& request) {
  auto net = slot_->network.lock();
  if (!net || slot_->destroyed) return;
  // Counted when asked for, whatever the outcome; calls on a destroyed view or without a network
  // are not counted.
  ++net->requests[slot_->unitId];
  // Success or failure is settled now, not at delivery, so a later SetFailLoads does not change
  // loads already queued.
  if (net->failLoads) {
    net->Queue(slot_, AdEventKind::FailedToLoad, net->loadLatency, std::string(AdNetwork::kFailLoadsMessage));
  } else {
    net->Queue(slot_, AdEventKind::Loaded, net->loadLatency);
  }
}

// May be called more than once, and from the view's own handlers. The destroyed flag is set first,
// so a nested call returns at once.
void AdView::Destroy() {
  if (slot_->destroyed) return;
  slot_->destroyed = true;
  slot_->shown = slot_->hasAd = slot_->loaded = false;
  if (auto net = slot_->network.lock()) net->Drop(*slot_);
  // Handlers may hold on to game objects; a destroyed view needs none of them.
  slot_->ClearHandlers();
}

// ---- BannerView

BannerView::BannerView(Services& services, std::string unitId, AdSize size, AdPosition position)
    : AdView(services, AdFormat::Banner, std::move(unitId)) {
  slot_->size = size;
  slot_->position = position;
}

// May come before the ad has loaded: the banner appears once a Loaded event has been delivered.
void BannerView::Show() {
  if (!slot_->destroyed) slot_->shown = true;
}
void BannerView::Hide() { slot_->shown = false; }
bool BannerView::IsShown() const { return slot_->shown; }
bool BannerView::HasAd() const { return slot_->hasAd; }
AdPosition BannerView::position() const { return slot_->position; }
AdSize BannerView::size() const { return slot_->size; }

// ---- InterstitialAd

InterstitialAd::InterstitialAd(Services& services, std::string unitId)
    : AdView(services, AdFormat::Interstitial, std::move(unitId)) {}

bool InterstitialAd::IsLoaded() const { return slot_->loaded; }

// Does nothing unless an ad is loaded and no other interstitial is up. Each show uses up the
// loaded ad, so another needs a new Loaded event.
void InterstitialAd::Show() {
  auto net = slot_->network.lock();
  if (!net || !slot_->loaded || net->showing.lock()) return;
  slot_->loaded = false;
  net->showing = slot_;
  // A press tracked for an earlier ad must not carry over to this one's close button.
  net->closePress.Reset();
  net->Queue(slot_, AdEventKind::Opening, 0);
}

bool InterstitialAd::IsShowing() const {
  auto net = slot_->network.lock();
  return net && net->showing.lock() == slot_;
}

// ---- AdNetwork

AdNetwork::AdNetwork() : state_(std::make_shared<internal::AdNetworkState>()) {}

// Views and hooks hold the state weakly, so they find it gone and stop acting on it.
AdNetwork::~AdNetwork() = default;

// Installing again in the same engine changes nothing, so the hooks are not added twice.
void AdNetwork::Install(Context& engine) {
  auto& installs = state_->installs;
  std::erase_if(installs, [](const auto& i) { return i.second.expired(); });
  for (const auto& i : installs)
    if (i.first == &engine) return;
  auto token = std::make_shared<int>(0);
  installs.emplace_back(&engine, token);
  engine.services().ads_ = state_;
  // Loads asked for before the first Pump are timed from here. At engine time 100 a latency of 2
  // falls due at 102; counted from 0 it would be due at once.
  state_->now = engine.world().time();
  std::weak_ptr<internal::AdNetworkState> weak = state_;
  // The hooks hold the state weakly, so the network may be destroyed before the engine. Each one
  // also captures the token, which is what keeps this install's entry from expiring.
  engine.AddBetweenFramesHook([weak, token](double now) {
    if (auto s = weak.lock()) s->Pump(now);
  });
  Context* e = &engine;  // the hooks live inside this engine
  engine.AddPointerInterceptor([weak, e, token](const Input& input) {
    auto s = weak.lock();
    return s && s->HandlePointer(input, e->screen());
  });
  engine.AddRenderHook([weak, e, token] {
    if (auto s = weak.lock()) s->Draw(e->renderer(), e->screen());
  });
}

void AdNetwork::Pump(double now) {
  // Keep the state alive even if a handler destroys this network.
  auto keep = state_;
  keep->Pump(now);
}

bool AdNetwork::HandlePointer(const Input& input, const Screen& screen) { return state_->HandlePointer(input, screen); }

void AdNetwork::SetFailLoads(bool fail) { state_->failLoads = fail; }
// A negative latency becomes 0. Loads already queued keep their due time.
void AdNetwork::SetLoadLatency(double seconds) { state_->loadLatency = std::max(0.0, seconds); }
bool AdNetwork::failLoads() const { return state_->failLoads; }
double AdNetwork::loadLatency() const { return state_->loadLatency; }

std::vector<AdOverlay> AdNetwork::Overlays(const Screen& screen) const { return state_->Overlays(screen); }

void AdNetwork::DrawOverlays(Renderer& renderer, const Screen& screen) const { state_->Draw(renderer, screen); }

bool AdNetwork::IsInterstitialShowing() const { return !state_->showing.expired(); }

// Top right corner, with y counted upwards. On 1080 x 1920 the side is 108 and the margin 27, so
// the button starts at (945, 1785). When the shorter side is under 480, the side stays at 48.
AdRect AdNetwork::CloseButtonRect(const Screen& screen) {
  const float w = static_cast<float>(screen.width), h = static_cast<float>(screen.height);
  const float side = std::max(48.0f, 0.1f * std::min(w, h));
  const float margin = side * 0.25f;
  return {w - margin - side, h - margin - side, side, side};
}

AdRect AdNetwork::BannerRect(const Screen& screen, AdSize size, AdPosition position) {
  if (size.width <= 0 || size.height <= 0) return {};
  const float w = static_cast<float>(screen.width);
  const float h = static_cast<float>(size.height) * w / static_cast<float>(size.width);
  const float y = position == AdPosition::Top ? static_cast<float>(screen.height) - h : 0.0f;
  return {0, y, w, h};
}

// An unknown unit gives 0 and is not added to the map.
int AdNetwork::RequestCount(std::string_view unitId) const {
  auto it = state_->requests.find(unitId);
  return it == state_->requests.end() ? 0 : it->second;
}

const std::map<std::string, int, std::less<>>& AdNetwork::requests() const { return state_->requests; }
const std::deque<AdEventRecord>& AdNetwork::deliveredEvents() const { return state_->delivered; }
// Keeps counting after old records are dropped, so this minus the size of deliveredEvents is how
// many have been dropped.
uint64_t AdNetwork::deliveredCount() const { return state_->deliveredCount; }
// Read from inside a handler, this leaves out events the current Pump has already taken from the
// queue.
size_t AdNetwork::pendingEvents() const { return state_->queue.size(); }

}  // namespace eng
