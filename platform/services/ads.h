// Ad network: the SDK interface the game talks to (banner views, interstitials, ad
// requests, their events) and the built-in test network that serves it.
//
// Events are never raised inside a call or inside a frame's walk: the network queues
// them and AdNetwork::Pump delivers the due ones, which Install runs between frames,
// so handlers may change the scene freely. Handlers of one event run in binding order.
//
// The test network serves any unit id: a load succeeds after loadLatency seconds of
// engine time (0.3 s by default), or fails with kFailLoadsMessage while SetFailLoads is
// on. Banners show and hide only when told (loading does not show them) and sit at the
// top or bottom of the screen, the standard banner scaled to the screen's width. Showing
// a loaded interstitial puts a full-screen overlay in front of the game that eats all
// pointer input until a press and release inside its close button close it; each load
// allows one show. Screen rectangles are pixels, origin bottom left, on the screen of
// the engine the network is installed in (eng::Screen).
//
// Ownership: whoever runs the engine (the runner, a test) owns one AdNetwork and calls
// Install, which makes it the network of that engine's services. A view binds to the
// services' network when it is constructed; a view made while none is installed (unit
// tests of game code) is inert: it never loads, shows nothing and raises nothing.
// Views, network and engine may be destroyed in any order.
//
// Install also draws Overlays() after the scene and UI each frame (DrawOverlays), so a
// screenshot shows the banners and the full-screen ad with its close button.
//
// Does NOT: raise banner opening, closed or left-application events or interstitial
// left-application (test ads cannot be clicked through), or talk to any real ad
// service. Main thread only.
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/core/context.h"
#include "platform/core/math.h"
#include "platform/services/services.h"
#include "platform/ui/overlay_button.h"

namespace eng {

class Input;
class Renderer;

namespace internal {
struct AdSlot;
struct AdNetworkState;
}  // namespace internal

// Identifies one banner view or interstitial for the whole process; never reused.
struct AdId {
  uint64_t value = 0;  // 0 = none
  [[nodiscard]] explicit operator bool() const { return value != 0; }
  friend bool operator==(AdId, AdId) = default;
};

enum class AdFormat { Banner, Interstitial };
enum class AdEventKind { Loaded, FailedToLoad, Opening, Closed, LeftApplication };
enum class AdPosition { Top, Bottom };

[[nodiscard]] std::string_view AdFormatName(AdFormat format);  // "banner", "interstitial"
[[nodiscard]] std::string_view AdEventName(AdEventKind kind);  // "loaded", "failed to load", ...

// A banner size in density-independent pixels.
struct AdSize {
  int width = 0;
  int height = 0;
  static const AdSize Banner;  // the standard banner, 320 x 50
  friend bool operator==(AdSize, AdSize) = default;
};
inline constexpr AdSize AdSize::Banner{320, 50};

// A screen rectangle in pixels, origin bottom left.
using AdRect = ScreenRect;

// What one load asks for; the test network takes no options.
class AdRequest {
 public:
  class Builder {
   public:
    [[nodiscard]] AdRequest Build() const;
  };

 private:
  AdRequest() = default;
};

struct AdEventArgs {
  AdId sender;  // the view that raised the event
  AdEventKind kind = AdEventKind::Loaded;
  std::string unitId;   // the sender's unit
  std::string message;  // why a load failed; empty otherwise
};

// One event of a view. Handlers run in binding order; a handler bound while the event
// is being raised runs from the next time on, one removed stops at once, and once the
// sender is destroyed (by a handler too) no further handler runs.
class AdEvent {
 public:
  using Handler = std::function<void(const AdEventArgs&)>;
  // Returns a token for Remove.
  int Add(Handler handler);
  void Remove(int token);
  [[nodiscard]] size_t size() const { return handlers_.size(); }

 private:
  friend struct internal::AdSlot;
  struct Binding {
    int token;
    Handler handler;
  };
  [[nodiscard]] bool Has(int token) const;
  std::vector<Binding> handlers_;
  int nextToken_ = 1;
};

// What banner views and interstitials share: a unit, a load, the events, Destroy.
// Not copyable or movable: hold one in a std::unique_ptr to replace it.
class AdView {
 public:
  AdView(const AdView&) = delete;
  AdView& operator=(const AdView&) = delete;
  // Destroys the view (see Destroy).
  virtual ~AdView();

  [[nodiscard]] AdId id() const;
  [[nodiscard]] const std::string& unitId() const;
  [[nodiscard]] AdFormat format() const;
  // Asks the network for an ad; the outcome arrives as OnAdLoaded or OnAdFailedToLoad.
  // Every call is a request of its own. Does nothing once destroyed or with no network.
  void LoadAd(const AdRequest& request);
  // Takes the view off the screen and drops its pending events; later calls do nothing.
  void Destroy();
  [[nodiscard]] bool IsDestroyed() const;

 protected:
  AdView(Services& services, AdFormat format, std::string unitId);
  std::shared_ptr<internal::AdSlot> slot_;  // before the event references below

 public:
  AdEvent& OnAdLoaded;
  AdEvent& OnAdFailedToLoad;
  AdEvent& OnAdOpening;
  AdEvent& OnAdClosed;
  AdEvent& OnAdLeftApplication;
};

class BannerView final : public AdView {
 public:
  BannerView(Services& services, std::string unitId, AdSize size, AdPosition position);
  // Visible while shown and once an ad has loaded; loading alone never shows it.
  void Show();
  void Hide();
  [[nodiscard]] bool IsShown() const;
  // An ad has loaded into the view (a later failure keeps it).
  [[nodiscard]] bool HasAd() const;
  [[nodiscard]] AdPosition position() const;
  [[nodiscard]] AdSize size() const;
};

class InterstitialAd final : public AdView {
 public:
  InterstitialAd(Services& services, std::string unitId);
  // An ad has loaded and has not been shown yet.
  [[nodiscard]] bool IsLoaded() const;
  // Shows the loaded ad full-screen (OnAdOpening follows); does nothing when it is not
  // loaded or another interstitial is on the screen. The show uses up the load.
  void Show();
  [[nodiscard]] bool IsShowing() const;
};

// One thing the network draws over the game, in drawing order.
struct AdOverlay {
  AdFormat format = AdFormat::Banner;
  AdId id;
  std::string unitId;
  AdRect rect;
  AdRect closeButton;  // interstitials only; empty for banners
};

// One event as it was delivered, for the trace and tests.
struct AdEventRecord {
  double time = 0;  // engine time of the delivering Pump
  AdId sender;
  AdFormat format = AdFormat::Banner;
  AdEventKind kind = AdEventKind::Loaded;
  std::string unitId;
  std::string message;
};

class AdNetwork {
 public:
  static constexpr double kDefaultLoadLatency = 0.3;  // seconds of engine time
  static constexpr std::string_view kFailLoadsMessage = "No fill: the test network is set to fail loads.";

  AdNetwork();
  ~AdNetwork();
  AdNetwork(const AdNetwork&) = delete;
  AdNetwork& operator=(const AdNetwork&) = delete;

  // Makes this the network of the engine's services (views made there from now on bind
  // to it), delivers events between the engine's frames, lets an interstitial on the
  // screen take the pointer, and draws the overlays. A second call for the same live
  // engine does nothing; a later engine (even at the same address) gets its own hooks.
  // The hooks do nothing after this network is gone.
  void Install(Context& engine);
  // Draws Overlays(screen) with the renderer's 2D calls (the null backend draws nothing).
  void DrawOverlays(Renderer& renderer, const Screen& screen) const;
  // Delivers every queued event due by now (engine seconds), in due order. Events
  // queued by the handlers wait for the next Pump.
  void Pump(double now);
  // The pointer, once per frame: returns true (consumed) while an interstitial is on
  // the screen, and closes it on a press and a release both inside its close button.
  bool HandlePointer(const Input& input, const Screen& screen);

  // Test network behaviour. Both apply to loads requested from then on.
  void SetFailLoads(bool fail);
  void SetLoadLatency(double seconds);
  [[nodiscard]] bool failLoads() const;
  [[nodiscard]] double loadLatency() const;

  // Introspection for renderers, the autoplay and tests.
  [[nodiscard]] std::vector<AdOverlay> Overlays(const Screen& screen) const;
  [[nodiscard]] bool IsInterstitialShowing() const;
  // The close button of the full-screen overlay on this screen: a square in the
  // top-right corner, a tenth of the shorter side wide (at least 48 px).
  [[nodiscard]] static AdRect CloseButtonRect(const Screen& screen);
  // Where a banner of this size and position goes on this screen.
  [[nodiscard]] static AdRect BannerRect(const Screen& screen, AdSize size, AdPosition position);
  // Loads requested for a unit (any format) since the network was made.
  [[nodiscard]] int RequestCount(std::string_view unitId) const;
  [[nodiscard]] const std::map<std::string, int, std::less<>>& requests() const;
  // The latest kKeptDeliveredEvents events delivered, oldest first, and how many were
  // delivered in all: a long session keeps no more.
  static constexpr size_t kKeptDeliveredEvents = 64;
  [[nodiscard]] const std::deque<AdEventRecord>& deliveredEvents() const;
  [[nodiscard]] uint64_t deliveredCount() const;
  [[nodiscard]] size_t pendingEvents() const;

 private:
  friend class AdView;
  friend class BannerView;
  friend class InterstitialAd;
  std::shared_ptr<internal::AdNetworkState> state_;
};

}  // namespace eng
