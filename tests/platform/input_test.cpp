// The pointer as the game sees it: edges derived once per frame, and nothing at all
// while something in front of the game (a full-screen ad) has taken the finger.
#include <gtest/gtest.h>

#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/world.h"
#include "platform/input/input.h"
#include "platform/runtime/engine.h"

namespace {

struct Seen {
  bool held, pressed, released;
  int touches;
  bool operator==(const Seen&) const = default;
};

class PointerWatcher : public eng::Behaviour {
  ENG_BEHAVIOUR(PointerWatcher)
 public:
  std::vector<Seen> fixed, update;
  void FixedUpdate() override { fixed.push_back(Read()); }
  void Update() override { update.push_back(Read()); }

 private:
  Seen Read() const {
    auto& in = ctx().input();
    return {in.held(), in.pressed(), in.released(), in.touchCount()};
  }
};

constexpr float kDt = 0.02f;  // one fixed step per frame

TEST(Input, EdgesComeOncePerFrameAndEveryReaderSeesTheSame) {
  eng::Engine engine;
  eng::ScriptedInput finger;
  engine.input().SetSource(&finger);
  auto& w = engine.world().CreateNode("watcher").AddComponent<PointerWatcher>();
  finger.Move({10, 10});
  finger.Press({10, 10});
  finger.Hold({12, 10});
  finger.Release({12, 10});
  engine.RunFrames(4, kDt);
  const std::vector<Seen> want = {
      {false, false, false, 0}, {true, true, false, 1}, {true, false, false, 1}, {false, false, true, 0}};
  EXPECT_EQ(w.update, want);
  EXPECT_EQ(w.fixed, want);
}

// An overlay that takes every press while it is up, and reads the raw finger.
struct Overlay {
  bool up = false;
  std::vector<Seen> raw;
  bool Take(const eng::Input& in) {
    if (!up) return false;
    raw.push_back({in.rawHeld(), in.rawPressed(), in.rawReleased(), 0});
    return true;
  }
};

TEST(Input, AnOverlayTakesThePointerFromEveryGameReader) {
  eng::Engine engine;
  eng::ScriptedInput finger;
  engine.input().SetSource(&finger);
  Overlay overlay;
  engine.AddPointerInterceptor([&](const eng::Input& in) { return overlay.Take(in); });
  auto& w = engine.world().CreateNode("watcher").AddComponent<PointerWatcher>();

  // A press and release on the overlay: the overlay sees both, the game neither.
  overlay.up = true;
  finger.Press({5, 5});
  finger.Release({5, 5});
  engine.RunFrames(2, kDt);
  EXPECT_EQ(overlay.raw, (std::vector<Seen>{{true, true, false, 0}, {false, false, true, 0}}));
  EXPECT_EQ(w.update, (std::vector<Seen>{{false, false, false, 0}, {false, false, false, 0}}));
  EXPECT_EQ(w.fixed, w.update);

  // A finger the game saw go down, then covered: the game sees it lifted, once.
  overlay.up = false;
  w.update.clear();
  finger.Press({5, 5});
  engine.RunFrames(1, kDt);
  overlay.up = true;
  finger.Hold({5, 5});
  finger.Hold({5, 5});
  engine.RunFrames(2, kDt);
  EXPECT_EQ(w.update, (std::vector<Seen>{{true, true, false, 1}, {false, false, true, 0}, {false, false, false, 0}}));

  // Uncovered while still held: the game sees a new press.
  overlay.up = false;
  w.update.clear();
  finger.Hold({5, 5});
  engine.RunFrames(1, kDt);
  EXPECT_EQ(w.update, (std::vector<Seen>{{true, true, false, 1}}));
}

}  // namespace
