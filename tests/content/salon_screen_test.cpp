// What the salon's UI shows on phones of every shape: the menu covers the salon's own
// buttons, the hint stays whole through its pop, and the post's emoji is large enough to
// read for most of its short life.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "content/content.h"
#include "game/salon/hint_pop.h"
#include "game/salon/manager.h"
#include "game/salon/player_controller.h"
#include "game/shell/emojies.h"
#include "game/shell/ui_events.h"
#include "game/statics.h"
#include "game/tools/tools_controller.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/frame.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"

namespace {

using eng::Vec2;

constexpr float kDt = 1.0f / 60;

// Lines as wide as their letters; what matters here is which texts are drawn.
class LetterText final : public eng::TextMetrics {
 public:
  float LineSkip(int size) override { return static_cast<float>(size); }
  Vec2 LineBox(std::string_view line, int size) override {
    return Vec2(0.5f * static_cast<float>(size * static_cast<int>(line.size())), static_cast<float>(size));
  }
};

struct Shape {
  const char* name;
  eng::Screen screen;
};
const Shape kShapes[] = {{"9:16", {1080, 1920}},
                         {"9:19.5", {1080, 2340}},
                         {"9:21", {1080, 2520}},
                         {"9:21 with a notch and a home bar", {1080, 2520, 130, 60}}};

class SalonScreen : public ::testing::Test {
 protected:
  void Open(eng::Screen screen) {
    ResetGameStatics();
    engine.reset();
    eng::Engine::Options o;
    o.screen = screen;
    engine = std::make_unique<eng::Engine>(std::move(o));
    ads.Install(*engine);
    content::RegisterContent(engine->world());
    engine->world().LoadScene("Piercing");
    engine->world().ApplyPendingLoad();
  }
  void TearDown() override { engine.reset(); }

  eng::World& world() { return engine->world(); }
  Manager& director() { return *eng::Camera::Main(*engine)->node().GetComponent<Manager>(); }
  void RunUntilSeated() {
    auto* staging = world().FindObjectOfType<PlayerController>();
    ASSERT_NE(staging, nullptr);
    ASSERT_TRUE(engine->RunUntil([&] { return staging->startButton->activeInHierarchy(); }, 60 * 20, kDt));
    engine->RunFrames(1, kDt);
  }
  std::vector<eng::UiDraw> Ui() {
    std::vector<eng::UiDraw> out;
    builder.BuildUi(*engine, text, out);
    return out;
  }
  static bool Draws(const std::vector<eng::UiDraw>& ui, const std::string& line) {
    return std::any_of(ui.begin(), ui.end(),
                       [&](const eng::UiDraw& d) { return d.kind == eng::UiDraw::Kind::Text && d.text == line; });
  }
  eng::Node& HintPanel() { return *director().textHint->node().parent(); }

  eng::AdNetwork ads;
  std::unique_ptr<eng::Engine> engine;
  eng::FrameBuilder builder;
  LetterText text;
  eng::log::Capture quiet;
};

// The customer sits and the start button comes up while the menu still shows: under the
// menu's shade it is not drawn at all; once Play closes the menu it is.
TEST_F(SalonScreen, TheMenuCoversTheStartButtonUntilPlayClosesIt) {
  Open({1080, 1920});
  ASSERT_NO_FATAL_FAILURE(RunUntilSeated());
  UI_Events& menu = *world().FindObjectOfType<UI_Events>();
  ASSERT_TRUE(menu.node().child(0).activeInHierarchy()) << "the menu shows";
  std::vector<eng::UiDraw> ui = Ui();
  EXPECT_TRUE(Draws(ui, "Play"));
  EXPECT_FALSE(Draws(ui, "Start")) << "the start button shows through the menu's shade";
  // Nothing of the salon's UI is drawn over the shade either.
  const auto shade = std::find_if(ui.begin(), ui.end(), [](const eng::UiDraw& d) {
    return d.kind == eng::UiDraw::Kind::Quad && d.min == Vec2(0) && d.max == Vec2(1080, 1920);
  });
  ASSERT_NE(shade, ui.end()) << "the full-screen shade";

  menu.UI_Button(UI_Events::kPlay);
  engine->RunFrames(1, kDt);
  ui = Ui();
  EXPECT_FALSE(Draws(ui, "Play"));
  EXPECT_TRUE(Draws(ui, "Start"));
}

// Each step's hint pops when its text comes; at the pop's largest the panel, and its
// label in it, still lie inside the screen and below its covered band, on every shape:
// the first step's text, the needle's (the longest) and the jewellery's.
TEST_F(SalonScreen, TheHintIsWholeAtTheLargestOfItsPopOnEveryShape) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    Open(shape.screen);
    ASSERT_NO_FATAL_FAILURE(RunUntilSeated());
    const Vec2 screen(static_cast<float>(shape.screen.width), static_cast<float>(shape.screen.height));
    auto watchPop = [&](const std::string& expected) {
      ASSERT_TRUE(HintPanel().activeInHierarchy());
      EXPECT_EQ(director().textHint->text, expected);
      float largest = 0;
      for (int f = 0; f < 60; ++f) {
        engine->RunFrames(1, kDt);
        largest = std::max(largest, HintPanel().localScale().x);
        for (const eng::Node* n : {&HintPanel(), &director().textHint->node()}) {
          const auto& rect = n->RequireComponent<eng::RectTransform>();
          EXPECT_GE(rect.min().x, 0) << n->name() << " frame " << f;
          EXPECT_LE(rect.max().x, screen.x) << n->name() << " frame " << f;
          EXPECT_GE(rect.min().y, 0) << n->name() << " frame " << f;
          EXPECT_LE(rect.max().y, screen.y - static_cast<float>(shape.screen.safeTop)) << n->name() << " frame " << f;
        }
      }
      EXPECT_GT(largest, 1.03f) << "a pop the eye sees";
      EXPECT_NEAR(largest, HintPop::kLargest, 0.01f) << "the pop reached its largest";
      EXPECT_FLOAT_EQ(HintPanel().localScale().x, 1) << "and settled";
    };
    director().StartGame();
    ASSERT_TRUE(engine->RunUntil([&] { return director().hintPoints->parent()->activeInHierarchy(); }, 60 * 10, kDt));
    ASSERT_NO_FATAL_FAILURE(watchPop(Manager::kMarkPointHint));
    director().ClickOnPoint(*director().selectedPointTransform->parent());
    ASSERT_NO_FATAL_FAILURE(watchPop("Place needle tip on highlighted point/swipe to make piercing"));
    director().NiddleFunction();
    ASSERT_NO_FATAL_FAILURE(watchPop("Pick jewlery from rack and place on the piercing"));
  }
}

// The post's happy emoji rises to the photo's top at once and shrinks there for the rest
// of its second: for the first half of it, it is at least 100 units across (a finger's
// width on a phone), on every shape.
TEST_F(SalonScreen, ThePostsEmojiIsLargeForHalfItsLife) {
  for (const Shape& shape : kShapes) {
    SCOPED_TRACE(shape.name);
    Open(shape.screen);
    engine->RunFrames(5, kDt);
    director().winnerPanel->SetActive(true);
    engine->RunFrames(1, kDt);  // the post's creation steps: the emoji comes
    ASSERT_TRUE(Emojies::instance);
    eng::Node& area = Emojies::instance->node().child(0);
    ASSERT_EQ(area.childCount(), 1u);
    eng::Node& emoji = area.child(0);
    float smallest = 1e9f;
    for (int f = 0; f < 30; ++f) {
      const auto& rect = emoji.child(0).RequireComponent<eng::RectTransform>();
      smallest = std::min({smallest, rect.max().x - rect.min().x, rect.max().y - rect.min().y});
      engine->RunFrames(1, kDt);
    }
    EXPECT_GE(smallest, 100);
    engine->RunFrames(40, kDt);
    EXPECT_FALSE(emoji.activeSelf()) << "gone after its second";
  }
}

}  // namespace
