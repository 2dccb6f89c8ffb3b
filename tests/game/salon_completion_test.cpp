// The end of a visit: the customer leaves, the photo (4 s for a man, 5 s for a woman,
// eyes open), the post and its like counter, the nodes hidden after the photo, and the
// restart's choice of the next scene with GameLevel and LevelNum in the store.
#include <limits>
#include <set>

#include "game/bonus_levels.h"
#include "platform/animation/animator.h"
#include "tests/game/salon_scene_test.h"

namespace salontest {
namespace {

// A visit is seated, ended through GameCompletion and followed by stepping time until winnerPanel
// turns active, which marks the photo's frame. The caption, picture and like counter are measured
// from that frame, and so is the hiding of objectsToOff one second later. RestartGame then updates
// GameLevel and LevelNum and picks the next scene, which loads in the following frame. Most timing
// checks stop one step short of the expected moment, look, and then run a single Frame.
class Completion : public SalonTest {
 protected:
  // Seats a customer of the wanted sex (reloading until the draw gives one).
  void SeatA(bool man) {
    // The draw depends on the seed, so seeds 1 to 99 are tried, each in a new process, until the
    // customer has the wanted sex. The Frame is needed before isMale() is read, and Seat() follows
    // only for the customer that was kept.
    for (uint64_t seed = 1; seed < 100; ++seed) {
      NewProcess();
      LoadSalon(seed);
      Frame();
      if (CharacterSelection::instance->isMale() == man) break;
    }
    ASSERT_EQ(CharacterSelection::instance->isMale(), man);
    Seat();
  }
  void Complete() {
    Call([&] { s.manager->GameCompletion(); }, "GameCompletion");
  }
};

class PhotoDelay : public Completion, public ::testing::WithParamInterface<bool> {};

TEST_P(PhotoDelay, TheCustomerLeavesAndThePhotoComesFourOrFiveSecondsLater) {
  const bool man = GetParam();
  SeatA(man);
  int completes = 0;
  // The hook runs inside GameCompletion, so its check proves that the visit is reported before the
  // photo panel opens.
  VisitEvents::onComplete = [&] {
    ++completes;
    EXPECT_FALSE(s.winnerPanel->activeSelf());
  };
  // A hint is put up first so that the later check sees it being hidden, not merely never shown.
  Call([&] { s.manager->ShowTextHint("Swipe to control the tool"); });
  RunSeconds(0.9);
  Complete();
  const double completed = world.time();
  EXPECT_EQ(completes, 1);
  EXPECT_FALSE(s.hintPanel->activeSelf());
  EXPECT_EQ(livePriorityIndex(), 4);
  EXPECT_EQ(s.canvas->GetComponent<eng::Canvas>()->renderMode, eng::Canvas::RenderMode::ScreenSpaceOverlay);

  // Blinks run every 2 s from 2 s after the seat: the photo at 4.9 or 5.9 s falls
  // inside one (4.0 to 4.6 s) or not; either way it shows open eyes.
  const double delay = man ? 4.0 : 5.0;
  // Running to one step before the delay and then a single Frame pins the photo to one exact
  // frame: 4 s for a man, 5 s for a woman.
  RunSeconds(delay - kDt);
  EXPECT_FALSE(s.winnerPanel->activeSelf()) << "no photo before " << delay << " s";
  EXPECT_FALSE(s.photoCamera->activeSelf());
  EXPECT_THAT(model().GetComponent<eng::Animator>()->triggersSet(), ::testing::Contains("stand"));
  Frame();
  EXPECT_NEAR(world.time() - completed, delay, 1e-6);
  EXPECT_TRUE(s.winnerPanel->activeSelf());
  EXPECT_TRUE(s.photoCamera->activeSelf());
  ASSERT_TRUE(s.manager->rawImage->texture);
  EXPECT_EQ(s.manager->rawImage->texture->width, 64);
  EXPECT_EQ(s.manager->rawImage->texture->height, 128);
  EXPECT_FALSE(engine.renderer().activeTarget()) << "the screen is the render target again";
  eng::SkinnedMesh& eyes = CharacterSelection::instance->EyeBlendShape();
  EXPECT_EQ(eyes.GetBlendShapeWeight(0), 0.0f);
  // The blink is a repeating call, so opening the eyes for the photo is not enough; the repeat has
  // to be cancelled as well.
  EXPECT_FALSE(s.manager->IsInvoking("EyeBlinkAnimation"));
  RunSeconds(3.0);
  EXPECT_EQ(eyes.GetBlendShapeWeight(0), 0.0f) << "no blink after the photo";
  EXPECT_EQ(errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Sexes, PhotoDelay, ::testing::Bool(),
                         [](const auto& test) { return test.param ? "Man" : "Woman"; });

TEST_F(Completion, APhotoTakenMidBlinkShowsOpenEyes) {
  SeatA(false);
  // The first blink starts 2 s after the seat; complete so that the photo (5 s later)
  // lands 0.2 s into the blink of the 8 s mark.
  RunSeconds(3.2);
  Complete();
  RunSeconds(5.0 - kDt);
  eng::SkinnedMesh& eyes = CharacterSelection::instance->EyeBlendShape();
  // The blink begins at 8.0 s and this is one step before 8.2 s. Unless the eyes are partly closed
  // here, the zero weight in the next frame would prove nothing.
  EXPECT_GT(eyes.GetBlendShapeWeight(0), 10.0f) << "a blink is under way";
  Frame();
  ASSERT_TRUE(s.winnerPanel->activeSelf());
  EXPECT_EQ(eyes.GetBlendShapeWeight(0), 0.0f);
  RunSeconds(1.0);
  EXPECT_EQ(eyes.GetBlendShapeWeight(0), 0.0f);
}

TEST_F(Completion, ThePostShowsTheCustomerAndTheCounterStopsJustBelowItsNumber) {
  std::set<std::string> captions;
  std::set<std::string> names;
  for (bool man : {false, true, false, true, false, true}) {
    SeatA(man);
    std::vector<std::pair<uint64_t, std::string>> shown;  // frame, counter text
    std::vector<std::pair<std::string, int>> posts;
    uint64_t postFrame = 0;
    VisitEvents::onPost = [&](const std::string& name, int likes) {
      posts.emplace_back(name, likes);
      postFrame = world.frameCount();
    };
    Complete();
    // The limit of 600 frames makes a photo that does not come fail the assertion instead of
    // looping on.
    ASSERT_TRUE(RunUntil([&] { return s.winnerPanel->activeSelf(); }, 600));
    const uint64_t photoFrame = world.frameCount();
    // The text is read before each Frame, so sample 0 belongs to the photo's own frame. The 320
    // samples cover the 300 counted values and 20 more frames in which the last value must stay.
    for (int i = 0; i < 320; ++i) {
      shown.emplace_back(world.frameCount(), s.manager->numberOfLikes->text);
      Frame();
    }
    EXPECT_EQ(s.manager->profilePic->sprite, man ? s.manPicture : s.womanPicture);
    EXPECT_EQ(s.manager->characterName->text, kNames[static_cast<size_t>(customer())]);
    EXPECT_THAT(kCaptions, ::testing::Contains(s.manager->PostCaption->text));
    captions.insert(s.manager->PostCaption->text);
    names.insert(s.manager->characterName->text);

    // One value a frame from the photo's frame on, 300 of them, each one more.
    std::vector<int> values;
    // Equal neighbours are stored once, so the frames after the count add nothing to values. The
    // check on i below 300 separately demands a step of exactly one per frame, so a pause or a
    // jump is caught as well.
    for (size_t i = 0; i < shown.size(); ++i) {
      const int v = std::stoi(shown[i].second);
      if (values.empty() || v != values.back()) values.push_back(v);
      if (i > 0 && i < 300) {
        EXPECT_EQ(v, std::stoi(shown[i - 1].second) + 1) << "frame " << shown[i].first;
      }
    }
    ASSERT_EQ(values.size(), 300u);
    // The drawn number itself is never shown. For 150000 the counter would run from 149700 to
    // 149999, which is 300 values, and the post would report 149999 in frame 299 after the photo.
    const int number = values.back() + 1;
    EXPECT_EQ(values.front(), number - 300);
    EXPECT_GE(number, 100000);
    EXPECT_LT(number, 200000);
    EXPECT_EQ(shown.front().first, photoFrame) << "the first value is written in the photo's frame";
    ASSERT_EQ(posts.size(), 1u) << "the post is reported once, with the counter's last value";
    EXPECT_EQ(posts[0].first, s.manager->characterName->text);
    EXPECT_EQ(posts[0].second, number - 1);
    EXPECT_EQ(postFrame, photoFrame + 299);
    for (auto& off : s.objectsToOff) EXPECT_FALSE(off->activeSelf());
  }
  EXPECT_GE(captions.size(), 2u);
  EXPECT_GE(names.size(), 2u);
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Completion, TheNodesToHideGoOneSecondAfterThePhoto) {
  SeatA(true);
  Complete();
  ASSERT_TRUE(RunUntil([&] { return s.winnerPanel->activeSelf(); }, 600));
  RunSeconds(1.0 - kDt);
  for (auto& off : s.objectsToOff) EXPECT_TRUE(off->activeSelf());
  Frame();
  for (auto& off : s.objectsToOff) EXPECT_FALSE(off->activeSelf());
}

// The restart from a stored GameLevel and LevelNum.
struct Restart {
  int gameLevel, levelNum;  // stored before
  int newGameLevel, newLevelNum;
  // The scene asked for. Here only "Piercing" can load, so for a bonus level the test looks for
  // the name in the error.
  const char* scene;
  bool ad;
};

class RestartGame : public Completion, public ::testing::WithParamInterface<Restart> {};

TEST_P(RestartGame, ChoosesTheNextSceneAndStoresTheCounters) {
  const Restart& r = GetParam();
  AddAds();
  std::vector<std::string> loaded;
  world.OnSceneLoaded([&](const std::string& name) { loaded.push_back(name); });
  LoadSalon(41);
  Seat();
  RunSeconds(1.0);  // the interstitial has loaded
  ASSERT_TRUE(Ads_Script::current);
  ASSERT_TRUE(Ads_Script::current->IsInterReady());
  GlobalValues::GameLevel(engine, r.gameLevel);
  GlobalValues::LevelNum(engine, r.levelNum);
  // Set to true so that the false checked afterwards must come from RestartGame. The load list and
  // the log are cleared too, so that the first load and the set-up do not count.
  Manager::isPointPlaced = true;
  loaded.clear();
  cap.Clear();
  const eng::Ref<Manager> before = s.manager;

  Call([&] { s.manager->RestartGame(); }, "RestartGame");
  EXPECT_EQ(GlobalValues::GameLevel(engine), r.newGameLevel);
  EXPECT_EQ(GlobalValues::LevelNum(engine), r.newLevelNum);
  EXPECT_FALSE(Manager::isPointPlaced);
  EXPECT_EQ(sound("click").playCount(), 1);
  // The ad and the stored counters are checked before the next Frame, because both happen inside
  // the call while the scene change waits for that frame.
  EXPECT_EQ(network().IsInterstitialShowing(), r.ad);
  EXPECT_EQ(engine.preferences().GetInt("GameLevel", -1), r.newGameLevel);
  Frame();
  if (std::string(r.scene) == "Piercing") {
    EXPECT_THAT(loaded, ::testing::ElementsAre("Piercing"));
    EXPECT_FALSE(before) << "the old salon is gone";
    EXPECT_TRUE(s.manager);
    EXPECT_TRUE(Ads_Script::current) << "the ads node survives the reload";
    EXPECT_EQ(errors(), 0u);
  } else {
    // No bonus scene is registered here: the load is refused with an error and the
    // player stays in the salon.
    EXPECT_TRUE(loaded.empty());
    EXPECT_TRUE(cap.Contains(eng::log::Level::Error, std::string("'") + r.scene + "'"));
    EXPECT_TRUE(before);
    EXPECT_EQ(world.activeSceneName(), "Piercing");
  }
}

// GameLevel goes up by one, and a result divisible by 3 asks for a bonus level: 2 becomes 3, so
// Level_1; 3 becomes 4, so Piercing. The bonus number is LevelNum when that is 1 to 5 and
// otherwise 1, and LevelNum then becomes that number plus one: 5 loads Level_5 and stores 6, while
// 6 or -4 loads Level_1 and stores 2. A Piercing restart leaves LevelNum alone. The largest int
// goes to 1 instead of overflowing.
INSTANTIATE_TEST_SUITE_P(
    Counters, RestartGame,
    ::testing::Values(Restart{0, 1, 1, 1, "Piercing", true}, Restart{1, 1, 2, 1, "Piercing", true},
                      Restart{2, 1, 3, 2, "Level_1", false}, Restart{5, 2, 6, 3, "Level_2", false},
                      Restart{14, 5, 15, 6, "Level_5", false}, Restart{14, 6, 15, 2, "Level_1", false},
                      Restart{17, 9, 18, 2, "Level_1", false}, Restart{3, 2, 4, 2, "Piercing", true},
                      // Stored values outside their range.
                      Restart{2, 0, 3, 2, "Level_1", false}, Restart{8, -4, 9, 2, "Level_1", false},
                      Restart{11, std::numeric_limits<int>::min(), 12, 2, "Level_1", false},
                      Restart{-1, 3, 0, 4, "Level_3", false}, Restart{-2, 1, -1, 1, "Piercing", true},
                      Restart{std::numeric_limits<int>::max(), 4, 1, 4, "Piercing", true}),
    [](const auto& test) {
      // Test names may not hold a minus sign, so it is spelled out. The widening to long long
      // matters for the smallest int, whose negation does not fit into an int.
      auto number = [](int n) {
        return n < 0 ? "Minus" + std::to_string(-static_cast<long long>(n)) : std::to_string(n);
      };
      return "From" + number(test.param.gameLevel) + "_" + number(test.param.levelNum);
    });

TEST_F(Completion, EighteenRestartsFromAFreshInstallRotateThroughTheBonusLevels) {
  // The bonus scenes get empty builders, which is enough for their loads to succeed and be
  // recorded.
  BonusLevels::ForEach([&]<class L>(int number) { world.RegisterScene(BonusLevelScene(number), [](eng::World&) {}); });
  std::vector<std::string> loaded;
  world.OnSceneLoaded([&](const std::string& name) { loaded.push_back(name); });
  LoadSalon(43);
  loaded.clear();
  for (int restart = 1; restart <= 18; ++restart) {
    // After a bonus level there is no salon to restart, so the test goes back by itself. That load
    // is recorded as well, and pop_back removes it so that the list holds only what the restarts
    // chose.
    if (world.activeSceneName() != "Piercing") {
      world.LoadScene("Piercing");  // the bonus level's Next
      Frame();
      loaded.pop_back();
    }
    Call([&] { s.manager->RestartGame(); }, "RestartGame");
    Frame();
  }
  // Every third restart is a bonus level. The fifth one stores LevelNum 6, which is past the last
  // level, so restart 18 starts again at Level_1 and leaves 2.
  const std::vector<std::string> expected{"Piercing", "Piercing", "Level_1", "Piercing", "Piercing", "Level_2",
                                          "Piercing", "Piercing", "Level_3", "Piercing", "Piercing", "Level_4",
                                          "Piercing", "Piercing", "Level_5", "Piercing", "Piercing", "Level_1"};
  EXPECT_EQ(loaded, expected);
  EXPECT_EQ(GlobalValues::GameLevel(engine), 18);
  EXPECT_EQ(GlobalValues::LevelNum(engine), 2);
  // No ads node in this salon: each reload says so and still happens.
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 12u);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Ads_Script.current is not set"));
}

// A hole in the post's set-up: the error names the field and the director's node; the
// restart still works afterwards.
struct PostHole {
  const char* name;
  // Applied after the customer is seated, so the hole is first met by the completion and not by
  // the load.
  std::function<void(Manager&)> damage;
  const char* expected;
};

class PostHoles : public Completion, public ::testing::WithParamInterface<PostHole> {};

TEST_P(PostHoles, AreLoggedAndTheGameGoesOn) {
  const PostHole& h = GetParam();
  SeatA(true);
  h.damage(*s.manager);
  Complete();
  // For a man the photo comes at 4 s and the nodes are hidden 1 s after it, so 5 s reaches both
  // steps, including the one that meets the hole in objectsToOff.
  RunSeconds(5.0);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Manager on /Main Camera")) << h.name;
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, h.expected)) << "no error containing \"" << h.expected << "\"";
  EXPECT_FALSE(engine.renderer().activeTarget()) << "the render target is put back whatever failed";
  Call([&] { s.manager->RestartGame(); }, "RestartGame");
  Frame();
  EXPECT_EQ(GlobalValues::GameLevel(engine), 1);
}

// The seated customer is a man, whose picture is entry 1, hence the index in the dpSprites error.
// The name index depends on the customer drawn, so that text leaves the number out.
INSTANTIATE_TEST_SUITE_P(
    Fields, PostHoles,
    ::testing::Values(
        PostHole{"NoCaptions", [](Manager& m) { m.Captions.clear(); }, "Captions index 0 is out of range"},
        PostHole{"ShortNames", [](Manager& m) { m.CharacterNames.resize(1); }, "CharacterNames index"},
        PostHole{"NoPictures", [](Manager& m) { m.dpSprites.clear(); }, "dpSprites index 1"},
        PostHole{"NoPhotoTexture", [](Manager& m) { m.camera->targetTexture.reset(); }, "no target texture"},
        PostHole{"NoPhotoCamera", [](Manager& m) { m.camera.reset(); }, "camera is not set"},
        PostHole{"NoLikes", [](Manager& m) { m.numberOfLikes.reset(); }, "numberOfLikes is not set"},
        PostHole{"HoleInObjectsToOff", [](Manager& m) { m.objectsToOff[0].reset(); }, "objectsToOff[0]"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace salontest
