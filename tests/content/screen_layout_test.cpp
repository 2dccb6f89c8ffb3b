// The game's own UI on phones of every shape: panels keep to the screen's top and
// bottom edges (inside the covered bands), every button is inside the screen, at least
// 48 CSS pixels on a 360-pixel-wide phone (144 units), and no two of one panel overlap.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "content/content.h"
#include "game/statics.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"

namespace {

using eng::Vec2;

constexpr float kDt = 1.0f / 60;
constexpr float kSmallestButton = 144;  // 48 CSS px at 360 px wide, in 1080 units

class ScreenLayout : public ::testing::Test {
 protected:
  void Open(eng::Screen screen, const std::string& scene) {
    ResetGameStatics();
    eng::Engine::Options o;
    o.screen = screen;
    engine = std::make_unique<eng::Engine>(std::move(o));
    ads.Install(*engine);
    content::RegisterContent(engine->world());
    engine->world().LoadScene(scene);
    engine->world().ApplyPendingLoad();
    engine->RunFrames(2, kDt);
  }
  void TearDown() override { engine.reset(); }

  eng::Node& Named(const std::string& name) {
    eng::Node* found = nullptr;
    Walk([&](eng::Node& n) {
      if (!found && n.name() == name) found = &n;
    });
    if (!found) throw std::runtime_error("no node " + name);
    return *found;
  }
  eng::RectTransform& Rect(const std::string& name) { return Named(name).RequireComponent<eng::RectTransform>(); }

  void Walk(const std::function<void(eng::Node&)>& f) {
    std::function<void(eng::Node&)> visit = [&](eng::Node& n) {
      f(n);
      for (size_t i = 0; i < n.childCount(); ++i) visit(n.child(static_cast<long long>(i)));
    };
    for (auto& root : engine->world().roots()) visit(*root);
  }

  eng::AdNetwork ads;
  std::unique_ptr<eng::Engine> engine;
  eng::log::Capture quiet;
};

// The salon's panels at 9:21 sit as far from their edge as on the 9:16 reference, and a
// covered band at either edge pushes them inside it; the post card fills the screen.
TEST_F(ScreenLayout, TheSalonsPanelsKeepToTheirEdgesOnATallPhone) {
  struct Placed {
    float hintTop, startBottom, restartBottom, nameTop, cardHeight;
  };
  auto measure = [&](eng::Screen screen) {
    Open(screen, "Piercing");
    const float h = static_cast<float>(screen.height);
    return Placed{h - Rect("HintPanel").max().y, Rect("StartButton").min().y, Rect("RestartButton").min().y,
                  h - Rect("CharacterName").max().y, Rect("WinnerPanel").max().y - Rect("WinnerPanel").min().y};
  };
  const Placed reference = measure({1080, 1920});
  const Placed tall = measure({1080, 2520});
  EXPECT_NEAR(tall.hintTop, reference.hintTop, 0.01);
  EXPECT_NEAR(tall.startBottom, reference.startBottom, 0.01);
  EXPECT_NEAR(tall.restartBottom, reference.restartBottom, 0.01);
  EXPECT_NEAR(tall.nameTop, reference.nameTop, 0.01);
  EXPECT_NEAR(tall.cardHeight, 2520, 0.01);
  EXPECT_NEAR(reference.cardHeight, 1920, 0.01);

  const Placed covered = measure({1080, 2520, 120, 60});
  EXPECT_NEAR(covered.hintTop, reference.hintTop + 120, 0.01);
  EXPECT_NEAR(covered.startBottom, reference.startBottom + 60, 0.01);
  EXPECT_NEAR(covered.nameTop, reference.nameTop + 120, 0.01);
  // The photo keeps to the middle of the card.
  EXPECT_NEAR((Rect("Photo").min().y + Rect("Photo").max().y) / 2, 1045 + 300, 0.01);
}

// A window resized between frames moves its panels with the new edge: those shown by
// the next frame's draw, hidden ones as they are shown.
TEST_F(ScreenLayout, APanelFollowsTheScreenWhenItChanges) {
  Open({1080, 1920}, "Piercing");
  ASSERT_TRUE(Named("MenuPanel").activeInHierarchy());
  ASSERT_FALSE(Named("HintPanel").activeInHierarchy());
  const float top = 1920 - Rect("HintPanel").max().y;
  for (int height : {2340, 1920, 2520}) {
    SCOPED_TRACE(height);
    engine->screen() = eng::Screen{1080, height};
    engine->RunFrames(1, kDt);
    EXPECT_NEAR(Rect("MenuPanel").max().y - Rect("MenuPanel").min().y, height, 0.01);
    Named("HintPanel").SetActive(true);
    Named("PlayPanel").SetActive(true);
    ASSERT_TRUE(Named("HintPanel").activeInHierarchy());
    EXPECT_NEAR(height - Rect("HintPanel").max().y, top, 0.01);
    Named("PlayPanel").SetActive(false);
  }
}

struct Shape {
  std::string scene;
  int height;
};

class EveryButton : public ScreenLayout, public ::testing::WithParamInterface<Shape> {};

// Every button of the scene (shown or not) is large enough for a thumb and inside the
// screen; two buttons under one panel never overlap.
TEST_P(EveryButton, IsLargeEnoughInsideTheScreenAndClearOfItsNeighbours) {
  const Shape& shape = GetParam();
  Open({1080, shape.height}, shape.scene);
  struct Found {
    eng::Node* node;
    Vec2 min, max;
  };
  std::vector<Found> buttons;
  Walk([&](eng::Node& n) {
    if (!n.GetComponent<eng::Button>()) return;
    const auto& r = n.RequireComponent<eng::RectTransform>();
    buttons.push_back({&n, r.min(), r.max()});
  });
  ASSERT_GE(buttons.size(), 2u);
  const Vec2 screen(1080, static_cast<float>(shape.height));
  for (const Found& b : buttons) {
    SCOPED_TRACE(b.node->name());
    EXPECT_GE(b.max.x - b.min.x, kSmallestButton - 0.01f);
    EXPECT_GE(b.max.y - b.min.y, kSmallestButton - 0.01f);
    EXPECT_GE(b.min.x, -0.01f);
    EXPECT_GE(b.min.y, -0.01f);
    EXPECT_LE(b.max.x, screen.x + 0.01f);
    EXPECT_LE(b.max.y, screen.y + 0.01f);
  }
  // Shown together: under the same child of one canvas, neither holding the other.
  auto panelOf = [](eng::Node* n) {
    while (n->parent() && n->parent()->parent()) n = n->parent();
    return n;
  };
  for (size_t i = 0; i < buttons.size(); ++i)
    for (size_t j = i + 1; j < buttons.size(); ++j) {
      const Found &a = buttons[i], &b = buttons[j];
      if (panelOf(a.node) != panelOf(b.node) || a.node->IsDescendantOf(*b.node) || b.node->IsDescendantOf(*a.node))
        continue;
      const bool apart = a.max.x <= b.min.x || b.max.x <= a.min.x || a.max.y <= b.min.y || b.max.y <= a.min.y;
      EXPECT_TRUE(apart) << a.node->name() << " overlaps " << b.node->name();
    }
}

INSTANTIATE_TEST_SUITE_P(Shapes, EveryButton,
                         ::testing::Values(Shape{"Piercing", 1920}, Shape{"Piercing", 2340}, Shape{"Piercing", 2520},
                                           Shape{"Level_1", 1920}, Shape{"Level_1", 2520}, Shape{"Level_3", 2340}),
                         [](const auto& test) { return test.param.scene + "_" + std::to_string(test.param.height); });

}  // namespace
