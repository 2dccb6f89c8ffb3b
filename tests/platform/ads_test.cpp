// The built-in test ad network: loads that succeed or fail after the latency, events
// delivered between frames only, the full-screen ad that takes the pointer until its
// close button is pressed and released, banner placement, and views or networks that
// go away with events still pending.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"

namespace {

using eng::AdEventKind;
using eng::AdFormat;
using eng::AdNetwork;
using eng::AdPosition;
using eng::AdRect;
using eng::AdSize;
using eng::BannerView;
using eng::InterstitialAd;
using eng::Vec2;

constexpr float kDt = 0.05f;  // 20 frames a second: the default latency is 6 frames

// Records the events of one view as "loaded", "failed to load: <message>", ...
struct EventLog {
  // One entry for each event received, in order of delivery, which is what lets the tests compare
  // whole sequences.
  std::vector<std::string> lines;
  // Each handler captures this, so the log must stay where it is and remain alive for as long as
  // the view can still raise events.
  void Bind(eng::AdView& v) {
    // The five members share one event type, so a list of pointers is enough to bind the same
    // handler to all of them.
    for (auto* e : {&v.OnAdLoaded, &v.OnAdFailedToLoad, &v.OnAdOpening, &v.OnAdClosed, &v.OnAdLeftApplication})
      e->Add([this](const eng::AdEventArgs& a) {
        std::string line(eng::AdEventName(a.kind));
        // Only events that carry a message get the suffix, so a successful load is recorded as
        // plain "loaded".
        if (!a.message.empty()) line += ": " + a.message;
        lines.push_back(line);
      });
  }
};

// A press on the collider in front of the main camera, to see whether the game got it.
class PressProbe : public eng::Behaviour {
  ENG_BEHAVIOUR(PressProbe)
 public:
  int downs = 0, ups = 0;
  void OnPointerDown() override { ++downs; }
  void OnPointerUp() override { ++ups; }
};

// Common setup: a network installed into an engine that reads scripted input, with time moving
// only when a test runs frames. The members are declared in the order they depend on each other,
// because destruction runs in reverse: services is bound to the engine, and the engine holds a
// pointer to input.
class AdNetworkTest : public ::testing::Test {
 protected:
  AdNetworkTest() {
    engine.input().SetSource(&input);
    net.Install(engine);
  }

  void Frames(int n) { engine.RunFrames(n, kDt); }
  // Frames until the network has nothing pending (bounded).
  void Settle() {
    // The bound is 200 frames of 0.05 s, or 10 s of engine time, well beyond the latencies used
    // with it.
    engine.RunUntil([&] { return net.pendingEvents() == 0; }, 200, kDt);
  }
  // One press and one release, each its own frame, then a frame to deliver what follows.
  void Click(Vec2 down, Vec2 up) {
    input.Press(down);
    input.Release(up);
    // Callers look at the log and the screen as soon as Click returns, so the frame that delivers
    // "closed" has to run in here.
    Frames(3);
  }
  // Loads an ad and waits until its event has been delivered. The log is bound before LoadAd so
  // that it also catches "loaded", and since the ad's handlers point into it, callers declare the
  // log before the ad.
  std::unique_ptr<InterstitialAd> LoadedInterstitial(EventLog& log) {
    auto ad = std::make_unique<InterstitialAd>(services, "unit/inter");
    log.Bind(*ad);
    ad->LoadAd(eng::AdRequest::Builder().Build());
    Settle();
    return ad;
  }

  AdNetwork net;  // outlives the engine, as in the app
  eng::ScriptedInput input;
  eng::Engine engine;
  eng::Services& services = engine.services();
};

struct LoadCase {
  const char* name;
  AdFormat format;
  bool fail;
  // Seconds of engine time, not wall-clock time.
  double latency;
  std::vector<std::string> events;
  bool ready;  // HasAd (banner) or IsLoaded (interstitial) afterwards
};

class AdNetworkLoads : public AdNetworkTest, public ::testing::WithParamInterface<LoadCase> {};

// Checks one load from request to delivery: silent inside LoadAd, silent until the latency has
// passed, then exactly one event and none after it.
TEST_P(AdNetworkLoads, ArriveAfterTheLatencyBetweenFramesOnly) {
  const LoadCase& c = GetParam();
  // Both settings come before LoadAd, since whether a load fails is settled when it is requested.
  net.SetFailLoads(c.fail);
  net.SetLoadLatency(c.latency);
  std::unique_ptr<eng::AdView> view;
  if (c.format == AdFormat::Banner)
    view = std::make_unique<BannerView>(services, "unit/x", AdSize::Banner, AdPosition::Top);
  else
    view = std::make_unique<InterstitialAd>(services, "unit/x");
  EventLog log;
  // Bound before the request, otherwise an event raised inside LoadAd would go unseen and the next
  // check would pass for the wrong reason.
  log.Bind(*view);

  view->LoadAd(eng::AdRequest::Builder().Build());
  EXPECT_TRUE(log.lines.empty()) << "an event was raised inside LoadAd";
  EXPECT_EQ(net.RequestCount("unit/x"), 1);
  EXPECT_EQ(net.pendingEvents(), 1u);

  // Not before the latency has passed in engine time.
  const double start = engine.world().time();
  // Runs a frame only if it would end before the load is due. With a latency of 0.3, five frames
  // end at 0.05 to 0.25 and must be silent; the sixth would reach 0.3, so the loop stops. With a
  // latency of 0 it runs no frame. The 1e-9 keeps a rounding error from making a frame that lands
  // on the due time look early.
  while (engine.world().time() + kDt < start + c.latency - 1e-9) {
    Frames(1);
    ASSERT_TRUE(log.lines.empty()) << "delivered at t=" << engine.world().time();
  }
  // The first of these frames reaches the due time and the second leaves room for delivery at the
  // following frame boundary.
  Frames(2);
  EXPECT_EQ(log.lines, c.events);
  // The two formats answer "is there an ad" through different methods, so the concrete type has to
  // be found first. The static_cast relies on the test creating no third kind of view.
  auto ready = [&] {
    if (auto* b = dynamic_cast<BannerView*>(view.get())) return b->HasAd();
    return static_cast<InterstitialAd&>(*view).IsLoaded();
  };
  EXPECT_EQ(ready(), c.ready);
  // An ASSERT, because the lines below index the first element.
  ASSERT_EQ(net.deliveredEvents().size(), 1u);
  EXPECT_EQ(net.deliveredEvents()[0].sender, view->id());
  EXPECT_EQ(net.deliveredEvents()[0].format, c.format);
  EXPECT_EQ(net.deliveredEvents()[0].unitId, "unit/x");

  // No retry: nothing more arrives, however long the game runs.
  Frames(40);
  // Those 40 frames are 2 s, twice the longest latency among the cases, so a repeated load would
  // have shown up by now.
  EXPECT_EQ(log.lines, c.events);
  EXPECT_EQ(net.RequestCount("unit/x"), 1);
  EXPECT_EQ(net.pendingEvents(), 0u);
}

// The line EventLog writes for a simulated failure. The message comes from the network's own
// constant, while the prefix has to match the text of AdEventName.
const std::string kFailed = "failed to load: " + std::string(AdNetwork::kFailLoadsMessage);

// Each case name becomes part of a test name, so it must be unique and made of letters and digits.
// The zero-latency case shows that even a load due at once is not delivered inside LoadAd.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdNetworkLoads,
    ::testing::Values(
        LoadCase{"BannerLoads", AdFormat::Banner, false, AdNetwork::kDefaultLoadLatency, {"loaded"}, true},
        LoadCase{"InterstitialLoads", AdFormat::Interstitial, false, 0.5, {"loaded"}, true},
        LoadCase{"BannerFails", AdFormat::Banner, true, 0.3, {kFailed}, false},
        LoadCase{"InterstitialFails", AdFormat::Interstitial, true, 1.0, {kFailed}, false},
        LoadCase{"ZeroLatencyWaitsForTheNextFrame", AdFormat::Interstitial, false, 0, {"loaded"}, true}),
    [](const auto& test) { return std::string(test.param.name); });

// The outcome is fixed at the request, not at delivery: a is requested with failing off and b with
// it on. Both are still pending when it is switched off again, and that changes neither.
TEST_F(AdNetworkTest, FailingAppliesToLoadsRequestedFromThenOn) {
  BannerView a(services, "unit/a", AdSize::Banner, AdPosition::Top),
      b(services, "unit/b", AdSize::Banner, AdPosition::Top);
  EventLog la, lb;
  la.Bind(a);
  lb.Bind(b);
  a.LoadAd(eng::AdRequest::Builder().Build());
  net.SetFailLoads(true);
  b.LoadAd(eng::AdRequest::Builder().Build());
  net.SetFailLoads(false);
  Settle();
  EXPECT_THAT(la.lines, testing::ElementsAre("loaded"));
  EXPECT_THAT(lb.lines, testing::ElementsAre(kFailed));
}

// A long session delivers an event or two per visit; the record keeps the latest few
// and a count, so memory stays flat however long the game runs.
TEST_F(AdNetworkTest, DeliveredEventsAreCountedAndOnlyTheLatestKept) {
  // With no latency each pass of the loop delivers its own event within its single frame.
  net.SetLoadLatency(0);
  InterstitialAd ad(services, "unit/x");
  // Three times the limit, so the record has to drop old entries while the count goes on growing.
  const size_t loads = 3 * AdNetwork::kKeptDeliveredEvents;
  for (size_t i = 0; i < loads; ++i) {
    ad.LoadAd(eng::AdRequest::Builder().Build());
    Frames(1);
  }
  EXPECT_EQ(net.deliveredCount(), loads);
  EXPECT_EQ(net.deliveredEvents().size(), AdNetwork::kKeptDeliveredEvents);
  EXPECT_EQ(net.deliveredEvents().back().sender, ad.id());
  // The newest entry is at the back, and its time is that of the last frame run, which shows that
  // entries are dropped from the front.
  EXPECT_DOUBLE_EQ(net.deliveredEvents().back().time, engine.world().time());
}

TEST_F(AdNetworkTest, HandlersOfOneEventRunInBindingOrder) {
  BannerView b(services, "unit/b", AdSize::Banner, AdPosition::Top);
  std::vector<int> order;
  b.OnAdLoaded.Add([&](const eng::AdEventArgs&) { order.push_back(1); });
  // Bound between the two others but to a different event, so a 99 in the result would mean that
  // events share their handlers.
  b.OnAdFailedToLoad.Add([&](const eng::AdEventArgs&) { order.push_back(99); });
  b.OnAdLoaded.Add([&](const eng::AdEventArgs&) { order.push_back(2); });
  b.LoadAd(eng::AdRequest::Builder().Build());
  Settle();
  EXPECT_THAT(order, testing::ElementsAre(1, 2));
}

struct BannerCase {
  const char* name;
  int screenW, screenH;
  AdPosition position;
  // The expected place in screen pixels, with y growing upwards: a banner at the bottom has y = 0.
  AdRect rect;
};

class AdNetworkBanners : public AdNetworkTest, public ::testing::WithParamInterface<BannerCase> {};

TEST_P(AdNetworkBanners, SitAtTheirEdgeAcrossTheScreenOnceShownAndLoaded) {
  const BannerCase& c = GetParam();
  // Set before anything is placed, since both BannerRect and Overlays work from the screen passed
  // to them.
  engine.screen() = {c.screenW, c.screenH};
  EXPECT_EQ(AdNetwork::BannerRect(engine.screen(), AdSize::Banner, c.position), c.rect);

  BannerView b(services, "unit/b", AdSize::Banner, c.position);
  EXPECT_EQ(b.position(), c.position);
  EXPECT_EQ(b.size(), AdSize::Banner);
  b.Show();  // shown before it has an ad: nothing on the screen yet
  EXPECT_TRUE(net.Overlays(engine.screen()).empty());
  // The earlier Show still counts: the banner appears once its load is delivered, without a second
  // call.
  b.LoadAd(eng::AdRequest::Builder().Build());
  Settle();
  ASSERT_EQ(net.Overlays(engine.screen()).size(), 1u);
  EXPECT_EQ(net.Overlays(engine.screen())[0].format, AdFormat::Banner);
  EXPECT_EQ(net.Overlays(engine.screen())[0].rect, c.rect);
  b.Hide();
  EXPECT_TRUE(net.Overlays(engine.screen()).empty());
  EXPECT_TRUE(b.HasAd()) << "hiding keeps the loaded ad";
}

// A banner is 320 by 50 on a 320-wide screen and scales with the width. At 720 the factor is 2.25,
// so the height is 50 * 2.25 = 112.5, and at the top y is 1280 - 112.5 = 1167.5.
INSTANTIATE_TEST_SUITE_P(
    Cases, AdNetworkBanners,
    ::testing::Values(BannerCase{"PortraitTop", 720, 1280, AdPosition::Top, {0, 1167.5f, 720, 112.5f}},
                      BannerCase{"PortraitBottom", 720, 1280, AdPosition::Bottom, {0, 0, 720, 112.5f}},
                      BannerCase{"SmallTop", 320, 480, AdPosition::Top, {0, 430, 320, 50}},
                      BannerCase{"SmallBottom", 320, 480, AdPosition::Bottom, {0, 0, 320, 50}}),
    [](const auto& test) { return std::string(test.param.name); });

// The other half of the rule that a banner needs both a load and a Show, in either order, to be on
// the screen.
TEST_F(AdNetworkTest, LoadingAloneNeverShowsABanner) {
  BannerView b(services, "unit/b", AdSize::Banner, AdPosition::Bottom);
  b.LoadAd(eng::AdRequest::Builder().Build());
  Settle();
  EXPECT_TRUE(b.HasAd());
  EXPECT_FALSE(b.IsShown());
  EXPECT_TRUE(net.Overlays(engine.screen()).empty());
}

TEST_F(AdNetworkTest, InterstitialOpensFullScreenAndClosesWithItsCloseButton) {
  EventLog log;
  auto ad = LoadedInterstitial(log);
  ASSERT_TRUE(ad->IsLoaded());
  EXPECT_FALSE(net.IsInterstitialShowing());

  ad->Show();
  EXPECT_TRUE(net.IsInterstitialShowing());
  EXPECT_TRUE(ad->IsShowing());
  EXPECT_FALSE(ad->IsLoaded()) << "a show uses up the load";
  // The showing state changes inside Show, but the "opening" event waits for the frame boundary,
  // so a frame must run before the log is checked.
  Frames(1);
  EXPECT_THAT(log.lines, testing::ElementsAre("loaded", "opening"));
  auto overlays = net.Overlays(engine.screen());
  ASSERT_EQ(overlays.size(), 1u);
  EXPECT_EQ(overlays[0].format, AdFormat::Interstitial);
  // This test sets no screen size, so this is the engine's default of 1080 by 1920.
  EXPECT_EQ(overlays[0].rect, (AdRect{0, 0, 1080, 1920}));
  EXPECT_EQ(overlays[0].closeButton, net.CloseButtonRect(engine.screen()));

  // The close button: a square in the top-right corner, a tenth of the short side.
  const AdRect close = net.CloseButtonRect(engine.screen());
  // The side is 1080 / 10 = 108 and the margin 27, which puts the lower-left corner at (945, 1785)
  // and the centre at (999, 1839).
  EXPECT_EQ(close, (AdRect{1080 - 27 - 108, 1920 - 27 - 108, 108, 108}));
  Click(close.center(), close.center());
  EXPECT_FALSE(net.IsInterstitialShowing());
  EXPECT_THAT(log.lines, testing::ElementsAre("loaded", "opening", "closed"));
  EXPECT_TRUE(net.Overlays(engine.screen()).empty());

  ad->Show();  // nothing is loaded any more
  EXPECT_FALSE(net.IsInterstitialShowing());
}

struct CloseCase {
  const char* name;
  Vec2 down, up;  // as fractions of the close button (0..1), or outside it
  bool closes;
};

class AdNetworkCloseButton : public AdNetworkTest, public ::testing::WithParamInterface<CloseCase> {};

// The press and the release are placed separately, so that each can miss the button while the
// other hits it.
TEST_P(AdNetworkCloseButton, ClosesOnlyOnAPressAndAReleaseBothInside) {
  const CloseCase& c = GetParam();
  EventLog log;
  auto ad = LoadedInterstitial(log);
  ad->Show();
  Frames(1);
  const AdRect r = net.CloseButtonRect(engine.screen());
  // Turns button fractions into pixels. With the button at (945, 1785) and 108 wide, {-2, 0.5}
  // becomes (729, 1839), left of it, and {-5, -8} becomes (405, 921), out in the ad.
  auto at = [&](Vec2 f) { return Vec2(r.x + f.x * r.width, r.y + f.y * r.height); };
  Click(at(c.down), at(c.up));
  EXPECT_EQ(net.IsInterstitialShowing(), !c.closes);
  // The frame run after Show has already logged "opening", so that stays the last line if the
  // click does not close the ad.
  EXPECT_EQ(log.lines.back(), c.closes ? "closed" : "opening");
}

// The Corners case fixes two rules: the button's edges count as inside, and the release need not
// be at the point of the press.
INSTANTIATE_TEST_SUITE_P(Cases, AdNetworkCloseButton,
                         ::testing::Values(CloseCase{"Centre", {0.5f, 0.5f}, {0.5f, 0.5f}, true},
                                           CloseCase{"Corners", {0, 0}, {1, 1}, true},
                                           CloseCase{"ReleasedOutside", {0.5f, 0.5f}, {-2, 0.5f}, false},
                                           CloseCase{"PressedOutside", {0.5f, -3}, {0.5f, 0.5f}, false},
                                           CloseCase{"MiddleOfTheAd", {-5, -8}, {-5, -8}, false}),
                         [](const auto& test) { return std::string(test.param.name); });

// Sends the same press before, during and after the ad. The count of presses on the target must go
// to 1, stay there while the ad is up and through the click that closes it, then go to 2.
TEST_F(AdNetworkTest, TheFullScreenAdKeepsThePointerFromTheGame) {
  eng::World& world = engine.world();
  eng::Node& cam = world.CreateNode("Main Camera");
  cam.SetTag("MainCamera");
  cam.AddComponent<eng::Camera>();
  eng::Node& target = world.CreateNode("Target");
  target.SetPosition({0, 0, 5});
  target.AddComponent<eng::BoxCollider>().size = eng::Vec3(20, 20, 1);
  PressProbe& probe = target.AddComponent<PressProbe>();
  Frames(2);
  // On the 1080 by 1920 screen this is a third of the way across and up: over the target, and far
  // from the close button in the top-right corner.
  const Vec2 middle(360, 640);

  Click(middle, middle);
  // Without this baseline, the later checks that the count has not moved would also pass if the
  // target could never be hit.
  ASSERT_EQ(probe.downs, 1) << "the scene must take a press with no ad on the screen";

  EventLog log;
  auto ad = LoadedInterstitial(log);
  ad->Show();
  Frames(1);
  Click(middle, middle);
  // A press held over several frames must not leak through either. It is released before the close
  // button is clicked, so that click starts with a press of its own.
  input.Press(middle);
  Frames(2);
  EXPECT_EQ(probe.downs, 1) << "a press on the ad reached the game";
  EXPECT_TRUE(net.IsInterstitialShowing());
  input.Release(middle);
  Frames(1);

  const Vec2 close = net.CloseButtonRect(engine.screen()).center();
  Click(close, close);
  EXPECT_FALSE(net.IsInterstitialShowing());
  EXPECT_EQ(probe.downs, 1) << "the closing click reached the game";
  Click(middle, middle);
  EXPECT_EQ(probe.downs, 2);
}

// The ad shown first keeps the screen, and the second Show changes nothing: b is neither showing
// nor robbed of its load, unlike a show that succeeds.
TEST_F(AdNetworkTest, OnlyOneInterstitialIsOnTheScreenAtATime) {
  EventLog la, lb;
  auto a = LoadedInterstitial(la);
  auto b = LoadedInterstitial(lb);
  a->Show();
  b->Show();
  EXPECT_TRUE(a->IsShowing());
  EXPECT_FALSE(b->IsShowing());
  EXPECT_TRUE(b->IsLoaded()) << "a refused show keeps the load";
}

// Destroying a view must withdraw its undelivered events and take its ad off the screen. In the
// showing case no frame runs after Show, so the "opening" event is still waiting when the ad goes.
TEST_F(AdNetworkTest, ADestroyedViewGetsNoEventAndLeavesTheScreen) {
  struct Case {
    const char* name;
    bool interstitialShowing;
  };
  for (Case c : {Case{"pending load", false}, Case{"showing", true}}) {
    SCOPED_TRACE(c.name);
    EventLog log;
    auto ad = std::make_unique<InterstitialAd>(services, "unit/i");
    log.Bind(*ad);
    ad->LoadAd(eng::AdRequest::Builder().Build());
    if (c.interstitialShowing) {
      Settle();
      ad->Show();
    }
    const size_t before = log.lines.size();
    ad.reset();
    EXPECT_EQ(net.pendingEvents(), 0u);
    EXPECT_FALSE(net.IsInterstitialShowing());
    // One second of frames, past the default latency, so a load that had survived its view would
    // be delivered here.
    Frames(20);
    EXPECT_EQ(log.lines.size(), before);
  }
}

TEST_F(AdNetworkTest, AHandlerMayDestroyItsViewMidEvent) {
  auto b = std::make_unique<BannerView>(services, "unit/b", AdSize::Banner, AdPosition::Top);
  int later = 0;
  // Destroys the view, and with it the event whose handlers are being run, so delivery must not
  // touch the view after this handler returns and must skip the handlers that remain.
  b->OnAdLoaded.Add([&](const eng::AdEventArgs&) { b.reset(); });
  b->OnAdLoaded.Add([&](const eng::AdEventArgs&) { ++later; });
  b->LoadAd(eng::AdRequest::Builder().Build());
  Settle();
  EXPECT_EQ(b, nullptr);
  EXPECT_EQ(later, 0) << "a handler ran for a destroyed view";
}

TEST_F(AdNetworkTest, AHandlerThatThrowsIsLoggedAndTheNextStillRuns) {
  // In place before the event is delivered, so that the error logged for the exception is
  // captured.
  eng::log::Capture cap;
  BannerView b(services, "unit/b", AdSize::Banner, AdPosition::Top);
  int ran = 0;
  // The exception must stop at the delivery of this one handler: the second handler still runs,
  // and the text ends up in the log as an error.
  b.OnAdLoaded.Add([](const eng::AdEventArgs&) { throw eng::SetupError("no banner node"); });
  b.OnAdLoaded.Add([&](const eng::AdEventArgs&) { ++ran; });
  b.LoadAd(eng::AdRequest::Builder().Build());
  Settle();
  EXPECT_EQ(ran, 1);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "no banner node"));
}

// Records the 2D overlay calls of the render hooks.
class RecordingRenderer final : public eng::Renderer {
 public:
  struct Rect {
    Vec2 min, max;
  };
  // The vectors belong to the test, because the renderer itself is handed over to the engine. They
  // must outlive it.
  std::vector<Rect>* rects;
  std::vector<std::string>* texts;
  RecordingRenderer(std::vector<Rect>* r, std::vector<std::string>* t) : rects(r), texts(t) {}
  // Clearing here leaves only the latest frame's overlay calls in the vectors, as the overlays are
  // drawn after the scene.
  void RenderFrame(eng::World&) override {
    rects->clear();
    texts->clear();
  }
  void RenderCamera(eng::Camera&) override {}
  eng::Image ReadPixels(int, int, int w, int h) override { return eng::Image(w, h); }
  eng::Image ReadScreen() override { return {}; }
  void DrawRect(Vec2 min, Vec2 max, eng::Color) override { rects->push_back({min, max}); }
  // Copies the text into a string, since a string_view need not stay valid after the call.
  void DrawText(Vec2, std::string_view text, int, eng::Color) override { texts->emplace_back(text); }
};

TEST(AdNetworkDrawing, EachFrameDrawsTheShownBannersThenTheFullScreenAdAndItsButton) {
  std::vector<RecordingRenderer::Rect> rects;
  std::vector<std::string> texts;
  AdNetwork net;
  eng::Engine::Options options;
  options.renderer = std::make_unique<RecordingRenderer>(&rects, &texts);
  eng::Engine engine(std::move(options));
  eng::Services& services = engine.services();
  net.Install(engine);
  // Looks for an exactly equal rectangle anywhere in the frame, whatever its position in the list.
  // The drawing order is checked through the texts instead.
  auto covers = [&](const AdRect& r) {
    for (auto& d : rects)
      if (d.min == Vec2(r.x, r.y) && d.max == Vec2(r.x + r.width, r.y + r.height)) return true;
    return false;
  };

  BannerView bottom(services, "unit/b", AdSize::Banner, AdPosition::Bottom);
  InterstitialAd ad(services, "unit/i");
  bottom.LoadAd(eng::AdRequest::Builder().Build());
  ad.LoadAd(eng::AdRequest::Builder().Build());
  // At 20 frames both loads have arrived, so nothing but the missing Show keeps the ads off the
  // screen.
  engine.RunFrames(20, kDt);
  EXPECT_TRUE(rects.empty()) << "a banner that was never shown was drawn";

  bottom.Show();
  engine.RunFrames(1, kDt);
  EXPECT_TRUE(covers(AdNetwork::BannerRect(engine.screen(), AdSize::Banner, AdPosition::Bottom)));
  EXPECT_THAT(texts, testing::ElementsAre("Test Ad"));

  ad.Show();
  engine.RunFrames(1, kDt);
  EXPECT_TRUE(covers({0, 0, 1080, 1920}));
  EXPECT_TRUE(covers(net.CloseButtonRect(engine.screen())));
  // ElementsAre also checks the order: the banner's label, then the full-screen ad's label, then
  // the X of its close button on top.
  EXPECT_THAT(texts, testing::ElementsAre("Test Ad", "Test Ad", "X"));

  bottom.Hide();
  // Takes the ad off the screen while the object lives on; its destructor still runs at the end of
  // the test.
  ad.Destroy();
  engine.RunFrames(1, kDt);
  EXPECT_TRUE(rects.empty());
}

// With no network installed, views can still be created and called, but requests and shows have no
// effect and raise no event.
TEST(AdNetworkLifetime, ViewsMadeWithoutANetworkAreInert) {
  eng::Engine engine;
  eng::Services& services = engine.services();
  ASSERT_FALSE(services.hasAdNetwork());
  InterstitialAd ad(services, "unit/i");
  int events = 0;
  ad.OnAdLoaded.Add([&](const eng::AdEventArgs&) { ++events; });
  ad.LoadAd(eng::AdRequest::Builder().Build());
  ad.Show();
  EXPECT_FALSE(ad.IsLoaded());
  EXPECT_FALSE(ad.IsShowing());
  EXPECT_EQ(events, 0);
}

TEST(AdNetworkLifetime, TheNetworkMayGoFirstWithLoadsPending) {
  auto engine = std::make_unique<eng::Engine>();
  eng::Services& services = engine->services();
  auto net = std::make_unique<AdNetwork>();
  net->Install(*engine);
  BannerView b(services, "unit/b", AdSize::Banner, AdPosition::Top);
  InterstitialAd i(services, "unit/i");
  int events = 0;
  b.OnAdLoaded.Add([&](const eng::AdEventArgs&) { ++events; });
  i.OnAdLoaded.Add([&](const eng::AdEventArgs&) { ++events; });
  b.LoadAd(eng::AdRequest::Builder().Build());
  i.LoadAd(eng::AdRequest::Builder().Build());
  // Destroying the network also removes it from the services, while both views live on with loads
  // that will never be delivered.
  net.reset();
  EXPECT_FALSE(services.hasAdNetwork());
  engine->RunFrames(30, kDt);  // the hooks find no network and do nothing
  EXPECT_EQ(events, 0);
  // Calls made after the network has gone must be ignored, for views that were created while it
  // was there.
  b.Show();
  i.Show();
  i.LoadAd(eng::AdRequest::Builder().Build());
  // The views are destroyed last, at the end of the scope, so their destructors must manage with
  // neither network nor engine.
  engine.reset();
}

// One network serves three engines in turn. If it recognised an engine by its address alone, a new
// one at a reused address would be taken for already installed, get no hooks, and loaded would
// stay 0. The second Install must not cause a second delivery, hence exactly 1.
TEST(AdNetworkLifetime, EachNewEngineGetsItsOwnHooksAndASecondInstallDoesNothing) {
  AdNetwork net;
  for (int run = 0; run < 3; ++run) {
    SCOPED_TRACE(run);
    // The previous engine is gone first, so the new one may well reuse its address.
    auto engine = std::make_unique<eng::Engine>();
    eng::Services& services = engine->services();
    net.Install(*engine);
    net.Install(*engine);
    InterstitialAd ad(services, "unit/i");
    int loaded = 0;
    ad.OnAdLoaded.Add([&](const eng::AdEventArgs&) { ++loaded; });
    ad.LoadAd(eng::AdRequest::Builder().Build());
    engine->RunFrames(20, kDt);
    EXPECT_EQ(loaded, 1);
    EXPECT_TRUE(ad.IsLoaded());
  }
}

TEST(AdNetworkLifetime, TheEngineMayGoFirstWithLoadsPending) {
  AdNetwork net;
  auto engine = std::make_unique<eng::Engine>();
  net.Install(*engine);
  auto ad = std::make_unique<InterstitialAd>(engine->services(), "unit/i");
  ad->LoadAd(eng::AdRequest::Builder().Build());
  engine.reset();
  // The pending load is held by the network, not the engine, so it is still there although no
  // frame will come to deliver it.
  EXPECT_EQ(net.pendingEvents(), 1u);
  // The view must withdraw its load from the network directly, as the services it was created with
  // are gone.
  ad.reset();
  EXPECT_EQ(net.pendingEvents(), 0u);
}

}  // namespace
