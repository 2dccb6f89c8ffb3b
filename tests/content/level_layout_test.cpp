// The bonus levels on phones of three shapes (9:16, 9:19.5, 9:21) with the top banner
// shown: the kit in play stays clear of the banner, the level's title and the hint; a
// new part waiting to be placed leaves the hint readable; and the finished kit with its
// two stars lands clear of the banner, the title and the level-end panel, the stars
// clear of every part of the kit.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "game/levels/briefcase_level.h"
#include "game/levels/pieces.h"
#include "game/levels/repair_levels.h"
#include "game/levels/sorting_levels.h"
#include "game/statics.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"

namespace {

using eng::Vec2;
using eng::Vec3;

constexpr float kDt = 1.0f / 60;

struct Box {
  Vec2 min{1e9f}, max{-1e9f};
  [[nodiscard]] bool empty() const { return min.x > max.x; }
  void Add(Vec2 p) {
    min = glm::min(min, p);
    max = glm::max(max, p);
  }
  void Add(const Box& b) {
    if (b.empty()) return;
    Add(b.min);
    Add(b.max);
  }
  [[nodiscard]] bool Meets(const Box& o) const {
    return !empty() && !o.empty() && min.x < o.max.x && o.min.x < max.x && min.y < o.max.y && o.min.y < max.y;
  }
};

std::ostream& operator<<(std::ostream& os, const Box& b) {
  return os << "(" << b.min.x << ", " << b.min.y << ")-(" << b.max.x << ", " << b.max.y << ")";
}

struct Case {
  int level;
  int height;
};

class LevelLayout : public ::testing::TestWithParam<Case> {
 protected:
  void SetUp() override {
    ResetGameStatics();
    eng::Engine::Options o;
    o.screen = {1080, GetParam().height};
    engine = std::make_unique<eng::Engine>(std::move(o));
    ads.Install(*engine);
    content::RegisterContent(engine->world());
    engine->world().LoadScene("Level_" + std::to_string(GetParam().level));
    engine->world().ApplyPendingLoad();
  }
  void TearDown() override { engine.reset(); }

  // What the node and everything under it draws, on the screen.
  Box Drawn(const eng::Node& node) const {
    const eng::Camera& cam = *eng::Camera::Main(*engine);
    std::vector<eng::MeshRenderer*> parts;
    node.GetComponentsInChildren<eng::MeshRenderer>(parts, false);
    if (auto* own = node.GetComponent<eng::MeshRenderer>()) parts.push_back(own);
    Box box;
    for (const eng::MeshRenderer* r : parts) {
      if (!r->mesh || !r->node().activeInHierarchy()) continue;
      const eng::Mat4& m = r->node().localToWorld();
      for (const Vec3& p : r->mesh->positions) {
        const Vec3 s = cam.WorldToScreenPoint(Vec3(m * eng::Vec4(p, 1)));
        box.Add({s.x, s.y});
      }
    }
    return box;
  }
  // Each part of the node and everything under it, on the screen: a kit of several
  // parts (a mirror and its handle) leaves room between them.
  std::vector<Box> DrawnParts(const eng::Node& node) const {
    std::vector<eng::MeshRenderer*> parts;
    node.GetComponentsInChildren<eng::MeshRenderer>(parts, false);
    std::vector<Box> boxes;
    for (const eng::MeshRenderer* r : parts)
      if (Box b = Drawn(r->node()); !b.empty()) boxes.push_back(b);
    return boxes;
  }
  Box Ui(const std::string& name) const {
    eng::Node* n = engine->world().Find(name);
    if (!n) n = FindUnder(name);
    EXPECT_NE(n, nullptr) << name;
    if (!n) return {};
    const auto& r = n->RequireComponent<eng::RectTransform>();
    return {r.min(), r.max()};
  }
  eng::Node* FindUnder(const std::string& name) const {
    eng::Node* found = nullptr;
    std::function<void(eng::Node&)> visit = [&](eng::Node& n) {
      if (!found && n.name() == name) found = &n;
      for (size_t i = 0; i < n.childCount(); ++i) visit(n.child(static_cast<long long>(i)));
    };
    for (auto& root : engine->world().roots()) visit(*root);
    return found;
  }
  Box Banner() const {
    for (const eng::AdOverlay& o : ads.Overlays(engine->screen()))
      if (o.format == eng::AdFormat::Banner) return {o.rect.min(), o.rect.max()};
    ADD_FAILURE() << "no banner shown";
    return {};
  }
  // What the two spinning stars (100 degrees a second) cover over a turn.
  std::pair<Box, Box> StarsOverATurn() {
    eng::Node* left = engine->world().Find("StarLeft");
    eng::Node* right = engine->world().Find("StarRight");
    EXPECT_TRUE(left && right);
    std::pair<Box, Box> boxes;
    for (int i = 0; left && right && i < 36; ++i) {
      boxes.first.Add(Drawn(*left));
      boxes.second.Add(Drawn(*right));
      engine->RunFrames(6, kDt);
    }
    return boxes;
  }
  // The item released where its slot lies (ground plane), as a finger would leave it.
  static void DropInSlot(DragObjectWithTouch& item) {
    const Vec3 slot = item.inContainerPosition->position();
    const Vec3 at = item.node().position();
    item.node().SetPosition({slot.x, at.y, slot.z});
    item.OnPointerUp();
  }
  void ExpectClear(const Box& thing, const char* what, std::initializer_list<std::pair<const char*, Box>> others) {
    ASSERT_FALSE(thing.empty()) << what;
    for (const auto& [name, other] : others)
      EXPECT_FALSE(thing.Meets(other)) << what << " " << thing << " meets the " << name << " " << other;
    EXPECT_GE(thing.min.x, 0) << what << " " << thing;
    EXPECT_LE(thing.max.x, 1080) << what << " " << thing;
  }

  eng::log::Capture quiet;
  eng::AdNetwork ads;
  std::unique_ptr<eng::Engine> engine;
};

TEST_P(LevelLayout, KitsKeepClearOfTheBannerTheTitleAndTheHint) {
  const int level = GetParam().level;
  engine->RunFrames(150, kDt);  // the kit is in, the banner shown
  const Box banner = Banner(), title = Ui("LevelTitle"), hint = Ui("HintText");
  eng::Node* kit = nullptr;
  std::vector<DragObjectWithTouch*> items;
  eng::Node* newPart = nullptr;
  switch (level) {
    case 1: kit = engine->world().Find("MakeupCase"); break;
    case 3: kit = engine->world().Find("TrainCase"); break;
    case 2: kit = engine->world().Find("BlushCompact"), newPart = engine->world().Find("NewPan"); break;
    case 4: kit = engine->world().Find("HandMirror"), newPart = engine->world().Find("NewGlass"); break;
    case 5: kit = engine->world().Find("Briefcase"); break;
  }
  ASSERT_NE(kit, nullptr);
  ExpectClear(Drawn(*kit), "the kit in play", {{"banner", banner}, {"title", title}, {"hint", hint}});
  if (level == 5) return;  // the briefcase is gone at the end

  if (newPart) {
    // Cleared: the new part comes in and waits over the table.
    eng::Node* broken = engine->world().Find(level == 2 ? "BrokenPan" : "BrokenGlass");
    ASSERT_NE(broken, nullptr);
    for (size_t i = 0; i < broken->childCount(); ++i) engine->world().Destroy(broken->child(static_cast<long long>(i)));
    engine->RunFrames(90, kDt);
    ExpectClear(Drawn(*newPart), "the new part waiting", {{"banner", banner}, {"title", title}, {"hint", hint}});
    items.push_back(newPart->GetComponent<DragObjectWithTouch>());
  } else {
    eng::Node* seperable = engine->world().Find("SeperableObjects");
    ASSERT_NE(seperable, nullptr);
    for (size_t i = 0; i < seperable->childCount(); ++i)
      items.push_back(seperable->child(static_cast<long long>(i)).GetComponent<DragObjectWithTouch>());
  }
  for (DragObjectWithTouch* item : items) {
    ASSERT_NE(item, nullptr);
    DropInSlot(*item);
    EXPECT_TRUE(item->isPointPlaced) << item->node().path();
  }
  engine->RunFrames(240, kDt);  // closed, moved, the panel shown
  const Box panel = Ui("LevelEndUI");
  ASSERT_TRUE(engine->world().Find("Canvas")->child(3).activeSelf()) << "the level-end panel shows";
  ExpectClear(Drawn(*kit), "the finished kit", {{"banner", banner}, {"title", title}, {"level-end panel", panel}});
  const std::vector<Box> kitParts = DrawnParts(*kit);
  ASSERT_FALSE(kitParts.empty());
  const auto [left, right] = StarsOverATurn();
  for (const auto& [star, box] : {std::pair{"StarLeft", left}, std::pair{"StarRight", right}}) {
    ExpectClear(box, star, {{"banner", banner}, {"title", title}, {"level-end panel", panel}});
    for (const Box& part : kitParts) EXPECT_FALSE(box.Meets(part)) << star << " " << box << " meets the kit's " << part;
  }
}

INSTANTIATE_TEST_SUITE_P(Shapes, LevelLayout,
                         ::testing::Values(Case{1, 1920}, Case{1, 2340}, Case{1, 2520}, Case{2, 1920}, Case{2, 2340},
                                           Case{2, 2520}, Case{3, 1920}, Case{3, 2340}, Case{3, 2520}, Case{4, 1920},
                                           Case{4, 2340}, Case{4, 2520}, Case{5, 1920}, Case{5, 2340}, Case{5, 2520}),
                         [](const auto& test) {
                           return "Level_" + std::to_string(test.param.level) + "_" + std::to_string(test.param.height);
                         });

}  // namespace
