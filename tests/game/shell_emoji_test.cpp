// Emoji reactions: the index-by-index lookup across the four lists, the centre and the
// random placement (edges included), the rise and shrink that ends deactivated.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <SDL2/SDL.h>
#include "game/shell/emojies.h"
#include "game/shell/shell_events.h"
#include "game/statics.h"

#include "platform/core/world.h"
#include "platform/input/sdl_input.h"
#include "platform/runtime/engine.h"
#include "platform/ui/ui.h"

namespace {

constexpr float kDt = 0.02f;

// Each call makes a new sprite, so the tests compare pictures by pointer and two with the same
// name would still differ.
std::shared_ptr<eng::Sprite> Pic(const std::string& name) {
  return std::make_shared<eng::Sprite>(eng::Sprite{name, std::make_shared<eng::Image>(2, 2)});
}

class EmojiTest : public ::testing::Test {
 protected:
  EmojiTest() {
    // Reset before and after each test: the onEmoji handler set below captures this fixture and
    // must not outlive it.
    ResetGameStatics();
    eng::World& w = engine.world();
    eng::Node& root = w.CreateNode("Reactions");
    root.SetPosition({300, 500, 0});
    emojies = &root.AddComponent<Emojies>();
    area = &w.CreateNode("Area", &root);
    area->SetPosition({300, 500, 0});
    // Centred on (300, 500), the area spans x 200 to 400 and y 450 to 550, the limits the random
    // placement is checked against.
    area->AddComponent<eng::RectTransform>().size = {200, 100};
    eng::Node& top = w.CreateNode("Top", &root);
    top.SetPosition({0, 900, 0});
    // The rise ends at this node's height, y 900.
    emojies->move = &top;
    emojies->emojiTemplate = eng::Template("E", [](eng::World& w2, eng::Node* parent) -> eng::Node& {
      eng::Node& n = w2.CreateNode("Emoji", parent);
      // An offset unlike zero, so a test can tell a kept template position from a reset one.
      n.SetLocalPosition({5, -7, 0});
      w2.CreateNode("Image", &n).AddComponent<eng::UiImage>();
      return n;
    });
    ShellEvents::onEmoji = [this](std::string_view n) { shown.emplace_back(n); };
    engine.Frame(kDt);
  }
  ~EmojiTest() override { ResetGameStatics(); }
  // The newest emoji, as children are appended in order. Needs at least one child.
  eng::Node& Last() { return area->child(static_cast<long long>(area->childCount()) - 1); }

  eng::Engine engine;
  eng::Ref<Emojies> emojies;
  eng::Ref<eng::Node> area;
  std::vector<std::string> shown;
};

TEST_F(EmojiTest, TheLookupGoesIndexByIndexAcrossTheListsHappyFirst) {
  auto cry0 = Pic("cry0"), happy2 = Pic("happy2"), happy1 = Pic("happy1"), symbol1 = Pic("symbol1"), last = Pic("last");
  emojies->happyEmojis = {{Pic("a"), "a"}, {happy1, "twin"}, {happy2, "both"}};
  emojies->cryEmojis = {{cry0, "both"}};
  emojies->angerEmojis = {};
  emojies->symbolEmojis = {{Pic("b"), "b"}, {symbol1, "twin"}, {Pic("c"), "c"}, {Pic("d"), "d"}, {last, "deep"}};
  EXPECT_EQ(emojies->GetSelectedEmoji("both"), cry0);     // index 0 of cry beats index 2 of happy
  EXPECT_EQ(emojies->GetSelectedEmoji("twin"), happy1);   // same index: happy beats symbol
  EXPECT_EQ(emojies->GetSelectedEmoji("deep"), last);     // past the shorter lists' ends
  EXPECT_EQ(emojies->GetSelectedEmoji("Both"), nullptr);  // names are case-sensitive
}

TEST_F(EmojiTest, CentreKeepsTheTemplatesPlaceAndAnUnknownNameHasNoPicture) {
  // An unknown name still creates an emoji and reports it, only without a sprite.
  emojies->Play("nothing", true);
  eng::Node& e = Last();
  EXPECT_EQ(e.parent(), area.get());
  EXPECT_EQ(e.localPosition(), eng::Vec3(5, -7, 0));
  EXPECT_EQ(e.child(0).GetComponent<eng::UiImage>()->sprite, nullptr);
  EXPECT_THAT(shown, ::testing::ElementsAre("nothing"));
}

TEST_F(EmojiTest, RandomPointsFallInsideTheAreaEdgesIncludedAndEveryEmojiEndsInactive) {
  emojies->happyEmojis = {{Pic("h"), "h"}};
  // 200 draws make it likely that points near the edges turn up; no frame runs before the check,
  // so the positions are still the starting ones.
  for (int i = 0; i < 200; ++i) emojies->Happy();
  ASSERT_EQ(area->childCount(), 200u);
  for (int i = 0; i < 200; ++i) {
    const eng::Node& e = area->child(i);
    EXPECT_GE(e.position().x, 200 - 1e-3f);
    EXPECT_LE(e.position().x, 400 + 1e-3f);
    EXPECT_GE(e.position().y, 450 - 1e-3f);
    EXPECT_LE(e.position().y, 550 + 1e-3f);
    const float s = e.localScale().x;
    EXPECT_TRUE(s == 1 || s == 2) << s;
    EXPECT_EQ(e.localScale().z, 0);
  }
  engine.RunFrames(40, kDt);
  EXPECT_TRUE(area->child(0).activeSelf());  // still rising at 0.8 s
  // Above 550, the area's top edge, so it has risen wherever it started.
  EXPECT_GT(area->child(0).position().y, 550);
  // 55 frames in all, 1.1 s, by which time each rise is over.
  engine.RunFrames(15, kDt);
  for (int i = 0; i < 200; ++i) {
    EXPECT_FALSE(area->child(i).activeSelf());
    EXPECT_NEAR(area->child(i).position().y, 900, 1e-2f);
  }
  EXPECT_EQ(area->childCount(), 200u);  // deactivated, never removed
}

// The random choice needs an entry: with an empty list nothing is created or reported, unlike Play
// with an unknown name.
TEST_F(EmojiTest, HappyWithAnEmptyListShowsNothing) {
  emojies->Happy();
  EXPECT_EQ(area->childCount(), 0u);
  EXPECT_TRUE(shown.empty());
}

SDL_Event Click(Uint32 type, eng::Vec2 at) {
  SDL_Event e{};
  e.type = type;
  e.button.button = SDL_BUTTON_LEFT;
  e.button.x = static_cast<Sint32>(at.x);
  e.button.y = static_cast<Sint32>(at.y);
  return e;
}

// A reaction button tapped through the window every 0.2 s pops one emoji per tap, on a
// device drawing 60 frames a second or only 4 (two taps in one frame).
TEST_F(EmojiTest, TapsOnAReactionButtonAFifthOfASecondApartEachPopAnEmoji) {
  emojies->symbolEmojis = {{Pic("heart"), "heart"}};
  eng::Node& button = engine.world().CreateNode("React");
  button.SetPosition({100, 100, 0});
  button.AddComponent<eng::RectTransform>().size = {80, 80};
  eng::Ref<Emojies> target = emojies;
  button.AddComponent<eng::Button>().onClick = [target] { target->Play("heart", false); };
  for (const float frame : {1.0f / 60, 0.25f}) {
    SCOPED_TRACE(frame);
    shown.clear();
    eng::SdlInput sdl;
    sdl.SetGeometry({200, 200}, {200, 200});  // window points are pixels, y down
    engine.input().SetSource(&sdl);
    constexpr int kTaps = 8;
    double clock = 0;
    int tapped = 0;
    while (tapped < kTaps || clock < kTaps * 0.2 + 4) {  // a slow device catches up
      // The taps due before this frame arrive as the window's events.
      while (tapped < kTaps && tapped * 0.2 <= clock) {
        sdl.Handle(Click(SDL_MOUSEBUTTONDOWN, {100, 100}));
        sdl.Handle(Click(SDL_MOUSEBUTTONUP, {100, 100}));
        ++tapped;
      }
      engine.Frame(frame);
      clock += frame;
    }
    engine.input().SetSource(nullptr);
    EXPECT_EQ(shown, std::vector<std::string>(kTaps, "heart"));
  }
}

}  // namespace
