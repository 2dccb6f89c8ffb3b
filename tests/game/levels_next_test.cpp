// Every level's way back to the salon (the click, a full-screen ad, "Piercing"), before and
// after solving, and levels with holes in their set-up: each hole is logged naming the
// level's node, the level goes as far as it can, and Next still returns to the salon.
#include <functional>
#include <ostream>
#include <string>

#include "tests/game/levels_scene_test.h"

namespace levelstest {
namespace {

// The parameter is the scene name, so each level runs the same walk back to the salon.
class Next : public LevelTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(Next, BeforeSolvingPlaysTheClickShowsAnAdAndLoadsTheSalon) {
  const std::string scene = GetParam();
  // The ads node is added before the load, and the second of running time below lets an
  // interstitial get ready; without one the check that an ad is showing could not hold.
  AddAds();
  Load(scene);
  RunSeconds(1.0);  // an interstitial has loaded
  ASSERT_TRUE(Ads_Script::current && Ads_Script::current->IsInterReady());
  s.skipButton->RequireComponent<eng::Button>().Click();
  EXPECT_EQ(click().playCount(), 1);
  EXPECT_TRUE(network().IsInterstitialShowing());
  // The click only requests the load: the old scene stays active until the next frame has run.
  EXPECT_EQ(world.activeSceneName(), scene) << "the load takes effect after the frame";
  Frame();
  EXPECT_EQ(world.activeSceneName(), "Piercing");
  EXPECT_TRUE(world.Find("Salon"));
  // The reference to the level empties itself when its node is destroyed with the scene.
  EXPECT_FALSE(s.level) << "the level is gone with its scene";
  EXPECT_EQ(errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Levels, Next,
                         ::testing::Values("Level_1", "Level_2", "Level_3", "Level_4", "Level_5", "Level_6"),
                         [](const auto& test) { return std::string(test.param); });

// AddAds is left out on purpose. The missing ad is logged, and the click sound and the load must
// happen regardless.
TEST_F(LevelTest, NextWithoutTheAdsNodeStillReturnsToTheSalon) {
  Load("Level_3");
  s.skipButton->RequireComponent<eng::Button>().Click();
  EXPECT_EQ(click().playCount(), 1);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Ads_Script.current is not set"));
  Frame();
  EXPECT_EQ(world.activeSceneName(), "Piercing");
}

// A level whose scene has a hole.
struct Hole {
  const char* name;
  const char* scene;
  // Runs on the fixture before the scene exists, so it can only change the options; damage to
  // built nodes has to be put off through AfterBuild.
  std::function<void(LevelTest&)> damage;  // before the load
  const char* who;                         // the behaviour and node the error names
  const char* error;
  // Also decides which button the test presses to leave the level.
  bool panelShows;  // after solving as far as it goes
};
void PrintTo(const Hole& c, std::ostream* os) { *os << c.name; }

class Holes : public LevelTest, public ::testing::WithParamInterface<Hole> {};

// Solves as far as the hole allows and gives the level 4 seconds to finish before looking. The two
// texts are searched for separately: one says who complains, the other what is missing.
TEST_P(Holes, AreLoggedNamingTheNodeAndNextStillReturnsToTheSalon) {
  const Hole& h = GetParam();
  AddAds();
  h.damage(*this);
  Load(h.scene);
  Solve();
  RunSeconds(4);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, h.who)) << "no error from " << h.who;
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, h.error)) << "no error containing \"" << h.error << "\"";
  EXPECT_EQ(s.levelEnd->activeSelf(), h.panelShows);
  // Without the end panel its Next button is out of reach, so the way out is the skip button of
  // the running level.
  eng::Node& next = h.panelShows ? *s.nextButton : *s.skipButton;
  next.RequireComponent<eng::Button>().Click();
  EXPECT_EQ(click().playCount(), 1);
  Frame();
  EXPECT_EQ(world.activeSceneName(), "Piercing");
}

// Works in two stages: the outer function stores a hook in the options, and the hook finds the
// level and damages it once the scene is built. The damage is captured by copy because the hook
// runs after this function has returned; the fixture is captured by reference and outlives the
// load.
template <class L>
std::function<void(LevelTest&)> AfterBuild(std::function<void(LevelTest&, L&)> damage) {
  return [damage](LevelTest& t) { t.options.afterBuild = [&t, damage](eng::World&) { damage(t, t.Level<L>()); }; };
}

// The flag differs with what the hole cuts off. An unset Container on Level_1 keeps the panel
// away, while a container without children still lets it show. With inPlayUi off the canvas has
// two children, at 0 and 1, so index 2 is past the end.
const Hole kHoles[] = {
    {"Level1ContainerNotSet", "Level_1", AfterBuild<Level_1>([](LevelTest&, Level_1& l) { l.Container.reset(); }),
     "Level_1 on /Main Camera", "Container is not set", false},
    {"Level1LidMissing", "Level_1",
     AfterBuild<Level_1>([](LevelTest& t, Level_1& l) { l.Container = &t.world.CreateNode("EmptyKit"); }),
     "Level_1 on /Main Camera", "child index 0 is past the children of /EmptyKit", true},
    {"Level1HintTextNotSet", "Level_1", AfterBuild<Level_1>([](LevelTest&, Level_1& l) { l.HintText.reset(); }),
     "Level_1 on /Main Camera", "HintText is not set", true},
    {"Level1PanelParentWithTwoChildren", "Level_1", [](LevelTest& t) { t.options.inPlayUi = false; },
     "Level_1 on /Main Camera", "child index 2 is past the children of /Canvas", true},
    {"Level3FinalPositionNotSet", "Level_3",
     AfterBuild<Level_3>([](LevelTest&, Level_3& l) { l.FinalPosition.reset(); }), "Level_3 on /Main Camera",
     "FinalPosition is not set", true},
    {"Level2BrokenPanNotSet", "Level_2", AfterBuild<Level_2>([](LevelTest&, Level_2& l) { l.BlushBroken.reset(); }),
     "Level_2 on /Main Camera", "BlushBroken is not set", true},
    {"Level2CompactNotSet", "Level_2", AfterBuild<Level_2>([](LevelTest&, Level_2& l) { l.BlushContainer.reset(); }),
     "Level_2 on /Main Camera", "BlushContainer is not set", true},
    {"Level2LevelEndUINotSet", "Level_2", AfterBuild<Level_2>([](LevelTest&, Level_2& l) { l.LevelEndUI.reset(); }),
     "Level_2 on /Main Camera", "LevelEndUI is not set", false},
    {"Level4ScraperNotSet", "Level_4", AfterBuild<Level_4>([](LevelTest&, Level_4& l) { l.Scraper.reset(); }),
     "Level_4 on /Main Camera", "Scraper is not set", true},
    {"Level4NewGlassNotSet", "Level_4", AfterBuild<Level_4>([](LevelTest&, Level_4& l) { l.MirrorFixed.reset(); }),
     "Level_4 on /Main Camera", "MirrorFixed is not set", true},
    {"Level5BriefcaseNotSet", "Level_5", AfterBuild<Level_5>([](LevelTest&, Level_5& l) { l.Briefcase.reset(); }),
     "Level_5 on /Judge", "Briefcase is not set", true},
    {"Level5PanelParentWithTwoChildren", "Level_5", [](LevelTest& t) { t.options.inPlayUi = false; },
     "Level_5 on /Judge", "child index 2 is past the children of /Canvas", true},
    {"Level5ItemWithoutItsLevel", "Level_5", AfterBuild<Level_5>([](LevelTest& t, Level_5&) {
       // Here the hole is in an item and not in the level, so the error must name the item's own
       // node under the tray. The item cannot reach its level, and the panel stays hidden.
       t.s.pairItems[0]->RequireComponent<DragObjectsLevel_5>().Lvl5.reset();
     }),
     "DragObjectsLevel_5 on /Tray/Lipstick", "Lvl5 is not set", false},
};

// The case name becomes part of the test name, so each has to be unique and made of letters and
// digits.
INSTANTIATE_TEST_SUITE_P(Scenes, Holes, ::testing::ValuesIn(kHoles),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace levelstest
