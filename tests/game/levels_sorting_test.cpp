// The sorting levels and their pieces, played through the pointer: items dragged over the
// ground plane that snap into their slot or go home, the hand-off to the level of the
// active scene, the closing timeline to the level-end panel, the loose objects tapped
// away with UpdateText, and fragments that vanish after touching the floor.
#include <cmath>
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/levels_scene_test.h"

namespace levelstest {
namespace {

// ---- release test -----------------------------------------------------------------------

struct Release {
  const char* name;
  float offsetX;  // item 0 is released at x = offsetX; its slot is at x = -1
  // Written over the piece's own value after the load, so each case sets the radius itself.
  float catchDistance;
  bool snaps;
};
// GoogleTest finds this overload by argument-dependent lookup, so it has to stay in the namespace
// of Release. Without it a failing case is printed as raw bytes.
void PrintTo(const Release& c, std::ostream* os) { *os << c.name; }

class Releases : public LevelTest, public ::testing::WithParamInterface<Release> {};

// DropAt holds the pointer at the screen's centre, so the item is let go at (offsetX, 2, -4). The
// slot is at (-1, -2, -4), which leaves abs(offsetX + 1) as the distance in the ground plane. Both
// outcomes are followed for 0.5 s: the snap into the slot, or the way home.
TEST_P(Releases, SnapOnlyStrictlyInsideTheCatchDistanceWhateverTheHeight) {
  const Release& r = GetParam();
  Load("Level_1");
  eng::Node& item = *s.items[0];
  auto& drag = item.RequireComponent<DragObjectWithTouch>();
  drag.catchDistance = r.catchDistance;
  const eng::Node& slot = *s.slots[0];
  DropAt<DragObjectWithTouch>(item, {r.offsetX, 0, 0});
  // The item is 4 units above its slot: only x and z count.
  EXPECT_EQ(drag.isPointPlaced, r.snaps);
  if (r.snaps) {
    EXPECT_EQ(item.parent(), s.container.get()) << "re-parented at once";
    EXPECT_TRUE(NearAngles(item.eulerAngles(), slot.eulerAngles())) << "the slot's rotation at once";
    Frames(25);  // 0.5 s
    EXPECT_TRUE(Near(item.position(), slot.position())) << Str(item.position());
    // The scale is the ScaleInContainer that SortingKit gave the item.
    EXPECT_TRUE(Near(item.localScale(), Vec3(0.5f)));
    // Another item is still to sort: the level goes on.
    EXPECT_TRUE(s.hint->activeSelf());
    // The closing runs as a coroutine of the level. With one of the two items still under
    // SeperableObjects it must not have started.
    EXPECT_EQ(s.level->runningCoroutines(), 0u);
  } else {
    EXPECT_EQ(item.parent(), s.seperable.get());
    // Home along a straight line at a constant pace, there after 0.5 s.
    const Vec3 home = drag.localInitialPosition;
    // Seeded with the position after the release frame, so xs[0] is already one step away from
    // offsetX.
    std::vector<float> xs{item.localPosition().x};
    // The cap of 30 frames ends the loop even when the item never gets home; the checks after it
    // then fail.
    for (int i = 0; i < 30 && !Near(item.localPosition(), home, 1e-6f); ++i) {
      Frame();
      xs.push_back(item.localPosition().x);
      EXPECT_FLOAT_EQ(item.localPosition().y, 2);
      EXPECT_FLOAT_EQ(item.localPosition().z, kPlaneZ);
    }
    EXPECT_TRUE(Near(item.localPosition(), home, 1e-6f)) << Str(item.localPosition());
    // The release frame already took the first step: 25 steps of 0.02 s in all.
    EXPECT_EQ(xs.size(), 25u);
    // The home is at x = -1.5. Released at -0.5 the item moves -1 / 25 = -0.04 a frame, released
    // at 1 it moves -2.5 / 25 = -0.1. The same step everywhere is what shows the pace to be
    // constant.
    const float step = (home.x - r.offsetX) / 25;
    for (size_t i = 1; i < xs.size(); ++i) EXPECT_NEAR(xs[i] - xs[i - 1], step, 1e-4f) << "step " << i;
    EXPECT_TRUE(Near(item.localScale(), Vec3(1)));
    // Still free: a second drag onto the slot snaps it.
    DropAt<DragObjectWithTouch>(item, {-1, 0, 0});
    EXPECT_TRUE(drag.isPointPlaced);
  }
  EXPECT_EQ(errors(), 0u);
}

// The distances from the slot are 0.5, 0.49, 0, 2 and 2. The first equals its radius and must not
// snap, so the comparison is strict. The last two differ only in the radius: 2 is outside 0.5 but
// inside 2.5.
INSTANTIATE_TEST_SUITE_P(Distances, Releases,
                         ::testing::Values(Release{"ExactlyAtTheCatchDistance", -0.5f, 0.5f, false},
                                           Release{"JustInside", -0.51f, 0.5f, true},
                                           Release{"RightAboveTheSlot", -1, 0.5f, true},
                                           Release{"TwoUnitsAway", 1, 0.5f, false},
                                           Release{"WiderRadiusFromTheScene", 1, 2.5f, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LevelTest, TheDragFollowsThePointerOverTheGroundPlaneAndKeepsTheHeight) {
  // A camera looking down at the kit: the pointer's y moves the item in depth.
  options.afterBuild = [this](eng::World&) {
    // With a level camera the pointer's y would change only the height, which the drag ignores.
    // The tilt turns it into depth as well, so z can be tested.
    s.camera->SetEulerAngles({25, 0, 0});
    s.items[1]->SetPosition({-0.5f, -1, kPlaneZ});
  };
  Load("Level_1");
  eng::Node& item = *s.items[1];
  auto& drag = item.RequireComponent<DragObjectWithTouch>();
  // The y of 7 must have no effect: the expected position below uses only the x and z of the
  // offset.
  drag.TouchOffset = {0.25f, 7, -0.5f};
  // Scales the pointer's pixels before they are projected: (300, 200) becomes (150, 400).
  drag.TouchInputDirection = {0.5f, 2};
  // Read before the press, since the drag has to keep the height the item had when it was picked
  // up.
  const float height = item.localPosition().y;
  input.Press(ScreenOf(item));
  Frame();
  for (Vec2 p : {Vec2(300, 200), Vec2(500, 250), Vec2(420, 320)}) {
    input.Hold(p);
    Frame();
    // The expected point is worked out here from the camera, 6 units in front of it. World and
    // local coordinates can be compared because SeperableObjects sits at the origin.
    const Vec3 w = eng::Camera::Main(engine)->ScreenToWorldPoint({0.5f * p.x, 2 * p.y, 6});
    EXPECT_TRUE(Near(item.localPosition(), {w.x + 0.25f, height, w.z - 0.5f})) << Str(item.localPosition());
  }
  input.Release({420, 320});
  Frame();
}

TEST_F(LevelTest, DraggingAPlacedItemDoesNothing) {
  Load("Level_1");
  eng::Node& item = *s.items[0];
  DropAt<DragObjectWithTouch>(item, {-1, 0, 0});
  // 30 frames are 0.6 s, enough for the 0.5 s snap to end. Otherwise the item would still be
  // moving by itself and the exact comparison below would fail.
  Frames(30);
  const Vec3 placed = item.position();
  input.Press(ScreenOf(item));
  Frame();
  for (int i = 0; i < 5; ++i) {
    input.Hold({100 + 40.0f * static_cast<float>(i), 900});
    Frame();
    EXPECT_EQ(item.position(), placed);
  }
  input.Release({260, 900});
  // Time for a move started by the release, such as the way home, to show.
  Frames(30);
  EXPECT_TRUE(Near(item.position(), placed));
  EXPECT_EQ(item.parent(), s.container.get());
}

// A tap on an item already in its slot, once the last one is in: the level closes once.
// (Handing the placed item off again used to start a second lid and closing timeline.)
TEST_F(LevelTest, ATapOnAPlacedItemDoesNotCloseTheLevelAgain) {
  // All four scenes run in one fixture. Each build refills s, but the log capture carries on, so
  // an error in one scene also fails the checks of the scenes after it.
  for (const char* scene : {"Level_1", "Level_2", "Level_3", "Level_4"}) {
    SCOPED_TRACE(scene);
    Load(scene);
    Solve();
    ASSERT_EQ(s.level->runningCoroutines(), 1u) << "the closing starts";
    Frames(5);
    // s.fixed is set only by the repair scenes; a fresh Scene leaves it null for the sorting ones.
    // The tap comes 0.1 s into the closing, while its coroutine still runs, so a second closing
    // would raise the count to 2.
    Tap(s.fixed ? *s.fixed : *s.items[0]);
    EXPECT_EQ(s.level->runningCoroutines(), 1u);
    EXPECT_EQ(errors(), 0u);
  }
}

// ---- the hand-off by scene name ---------------------------------------------------------

struct SceneName {
  const char* scene;
  bool handedOff;
  const char* error;  // "" for none
};
void PrintTo(const SceneName& c, std::ostream* os) { *os << c.scene; }

class SceneNames : public LevelTest, public ::testing::WithParamInterface<SceneName> {};

TEST_P(SceneNames, OnlyTheLevelOfTheActiveSceneGetsTheItem) {
  const SceneName& c = GetParam();
  // With a single item its placement is also the last one, so a hand-off shows up as the level's
  // closing.
  options.items = 1;
  // The constructor has already registered Level_2 with its own builder, so here the name is
  // registered again, now for a scene with a Level_1 on the camera.
  if (std::string(c.scene) != "Level_1") RegisterAs(c.scene, "Level_1");
  Load(c.scene);
  eng::Node& item = *s.items[0];
  DropAt<DragObjectWithTouch>(item, {-1, 0, 0});
  EXPECT_TRUE(item.RequireComponent<DragObjectWithTouch>().isPointPlaced);
  // Longer than the 3 s Level_1 needs from its last placement to the panel.
  RunSeconds(4);
  // Holds after the closing too: the item and the slot are then both children of the kit and move
  // with it.
  EXPECT_TRUE(Near(item.position(), s.slots[0]->position())) << "it snaps whatever the scene";
  EXPECT_EQ(item.parent() == s.container.get(), c.handedOff);
  EXPECT_EQ(item.parent() == s.seperable.get(), !c.handedOff);
  EXPECT_EQ(s.levelEnd->activeSelf(), c.handedOff) << "the level is told only when the scene is its own";
  EXPECT_EQ(s.hint->activeSelf(), !c.handedOff);
  if (*c.error) {
    EXPECT_TRUE(cap.Contains(eng::log::Level::Error, c.error));
  } else {
    EXPECT_EQ(errors(), 0u);
  }
}

// "level_1" and "Level_10" require the whole name to match, with its case; a prefix is not enough.
INSTANTIATE_TEST_SUITE_P(Scenes, SceneNames,
                         ::testing::Values(SceneName{"Level_1", true, ""}, SceneName{"Sandbox", false, ""},
                                           SceneName{"level_1", false, ""}, SceneName{"Level_10", false, ""},
                                           // The scene says Level_2 but its camera holds a Level_1.
                                           SceneName{"Level_2", false, "has no Level_2"}),
                         [](const auto& test) { return std::string(test.param.scene); });

// ---- the closing timeline ---------------------------------------------------------------

// What happens after the last placement, in seconds from it.
struct Timeline {
  const char* scene;
  // When false, the lid's checks are skipped and lidAngles is not read.
  bool lid;
  Vec3 lidAngles;
  double inPlayOff;  // the in-play UI element is hidden
  double moveStart;  // the kit starts its 2 s move
  double panelAt;    // the level-end panel shows
  // The kit's rotation, reached 1 s into the move, while its position takes the full 2 s.
  Vec3 finalAngles;
};
void PrintTo(const Timeline& c, std::ostream* os) { *os << c.scene; }

class Timelines : public LevelTest, public ::testing::WithParamInterface<Timeline> {
 protected:
  // Solve ends on the frame of the last placement, so the time read right after this call is the
  // zero of the timeline.
  void PlayToLastPlacement(const std::string& scene) {
    options.items = 2;
    Load(scene);
    Solve();
  }
};

TEST_P(Timelines, TheLevelEndPanelShowsExactlyOnTime) {
  const Timeline& t = GetParam();
  PlayToLastPlacement(t.scene);
  const double t0 = world.time();
  eng::Node& kit = s.container ? *s.container : *s.kit;
  const Vec3 kitStart = kit.localPosition();
  const Vec3 lidStart = s.lid->localEulerAngles();
  EXPECT_FALSE(s.hint->activeSelf()) << "the hint goes with the last placement";
  bool panelSeen = false;
  while (world.time() - t0 < 4.0) {
    Frame();
    // World time is a sum of frame steps and can fall a hair short of a round value. The added
    // 1e-6 makes a frame that is due at 0.5 s count as having reached it.
    const double el = world.time() - t0 + 1e-6;
    SCOPED_TRACE("at " + std::to_string(el) + " s");
    EXPECT_FALSE(s.hint->activeSelf());
    EXPECT_EQ(s.inPlay->activeSelf(), el < t.inPlayOff);
    EXPECT_EQ(s.levelEnd->activeSelf(), el >= t.panelAt);
    if (!panelSeen && s.levelEnd->activeSelf()) {
      panelSeen = true;
      EXPECT_NEAR(world.time() - t0, t.panelAt, 1e-6);
      EXPECT_FALSE(Near(kit.localPosition(), s.finalPosition->position(), 1e-3f)) << "the kit is still moving";
    }
    // Between 0.5 s and 1.5 s the lid is turning and is left unchecked. In Level_2 it starts from
    // the open pose the kit's arrival gave it, not from zero.
    if (t.lid) {
      if (el < 0.5) {
        EXPECT_TRUE(NearAngles(s.lid->localEulerAngles(), lidStart));
      }
      if (el >= 1.5) {
        EXPECT_TRUE(NearAngles(s.lid->localEulerAngles(), t.lidAngles));
      }
    }
    if (el < t.moveStart) {
      EXPECT_EQ(kit.localPosition(), kitStart);
    }
    if (el >= t.moveStart + 1) {
      EXPECT_TRUE(NearAngles(kit.localEulerAngles(), t.finalAngles, 0.05f));
    }
    if (el >= t.moveStart + 2) {
      EXPECT_TRUE(Near(kit.localPosition(), s.finalPosition->position(), 1e-4f));
    }
  }
  EXPECT_TRUE(panelSeen);
  EXPECT_EQ(errors(), 0u);
}

// The panel shows 1.5 s after moveStart in each row, so the 2 s move has 0.5 s left. Level_4 has
// no lid to close and its times are all 0.5 s earlier.
INSTANTIATE_TEST_SUITE_P(Levels, Timelines,
                         ::testing::Values(Timeline{"Level_1", true, {0.5f, 0, 90}, 0.5, 1.5, 3.0, {-15, 0, 0}},
                                           Timeline{"Level_3", true, {4, 0, 0}, 0.5, 1.5, 3.0, {20, 180, 0}},
                                           Timeline{"Level_2", true, {0, 0, 0}, 0.5, 1.5, 3.0, {285, 0, 0}},
                                           Timeline{"Level_4", false, {}, 0.0, 1.0, 2.5, {285, 180, 0}}),
                         [](const auto& test) { return std::string(test.param.scene); });

// ---- loose objects and UpdateText -------------------------------------------------------

struct TapCase {
  const char* name;
  int items;                 // left in SeperableObjects at the tap
  bool looseUnderSeperable;  // the tapped object is one of SeperableObjects' children
  bool acts;
};
void PrintTo(const TapCase& c, std::ostream* os) { *os << c.name; }

class Taps : public LevelTest, public ::testing::WithParamInterface<TapCase> {};

// What counts is the number of children of SeperableObjects at the press: the items, plus the
// tapped object when it lies there too. The text is read before the release, so the press alone
// must do the work.
TEST_P(Taps, UpdateTextActsOnlyWithExactlyOneObjectLeftToSort) {
  const TapCase& c = GetParam();
  options.items = c.items;
  options.looseObjects = 1;
  options.looseUnderSeperable = c.looseUnderSeperable;
  // Item 0 starts with its collider off, so finding it on after the tap proves that UpdateText
  // acted.
  options.firstItemColliderOff = true;
  Load("Level_1");
  const std::string before = s.hint->GetComponent<eng::Text>()->text;
  input.Press(ScreenOf(*s.looseObjects[0]));
  Frame();
  const std::string after = s.hint->GetComponent<eng::Text>()->text;
  EXPECT_EQ(after, c.acts ? "Place the items in makeup container" : before);
  if (!s.items.empty()) {
    EXPECT_EQ(s.items[0]->GetComponent<eng::Collider>()->enabled(), c.acts && c.items == 1);
  }
  input.Release(ScreenOf(*s.looseObjects[0]));
  Frame();
  EXPECT_EQ(errors(), 0u);
}

// The children at the tap number 1, 2, 0, 1 and 2, and only the two cases with 1 act. The last
// case leaves one item, but the tapped object still counts beside it.
INSTANTIATE_TEST_SUITE_P(Counts, Taps,
                         ::testing::Values(TapCase{"OneItemLeft", 1, false, true},
                                           TapCase{"TwoItemsLeft", 2, false, false},
                                           TapCase{"NothingLeft", 0, false, false},
                                           TapCase{"TheTappedObjectIsTheLastOne", 0, true, true},
                                           TapCase{"TheTappedObjectAndOneItem", 1, true, false}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(LevelTest, ATappedObjectFallsAsASolidBodyAndJoinsTheGarbageOneSecondLater) {
  options.looseObjects = 2;
  Load("Level_1");
  eng::Node& object = *s.looseObjects[0];
  auto& body = object.RequireComponent<eng::RigidBody>();
  auto& collider = object.RequireComponent<eng::MeshCollider>();
  const Vec3 start = object.position();
  Frames(20);
  EXPECT_EQ(object.position(), start) << "resting until tapped";
  Tap(object);
  const double tapped = world.time() - kDt;  // the press was the frame before the release
  EXPECT_FALSE(body.isKinematic);
  EXPECT_FALSE(collider.isTrigger);
  Vec3 last = object.position();
  // Leaves the loop on the frame of the re-parenting, with last holding the position one frame
  // earlier. The 2 s limit stops it if that never comes.
  while (object.parent() == s.loose.get() && world.time() - tapped < 2) {
    last = object.position();
    Frame();
  }
  EXPECT_NEAR(world.time() - tapped, 1.0, 1e-6);
  EXPECT_EQ(object.parent(), s.garbage.get());
  EXPECT_LT(object.position().y, start.y - 0.5f) << "it has been falling";
  // The garbage node sits at (3, 3, 3) with scale 2, so keeping the local position instead would
  // show: x = -1 would become 3 + 2 * -1 = 1. One frame of falling has to fit within the 0.3.
  EXPECT_LT(glm::length(object.position() - last), 0.3f) << "it keeps its world position";
  EXPECT_EQ(s.looseObjects[1]->parent(), s.loose.get()) << "the other one was not tapped";
  EXPECT_TRUE(s.looseObjects[1]->RequireComponent<eng::RigidBody>().isKinematic);
  EXPECT_EQ(errors(), 0u);
}

// ---- fragments and the floor ------------------------------------------------------------

// Notes when its node first hits something.
class FirstContact : public eng::Behaviour {
  ENG_BEHAVIOUR(FirstContact)
 public:
  // Negative until the first contact; later contacts leave the time alone, so it can serve as the
  // start of the 2 s.
  double at = -1;
  void OnCollisionEnter(eng::Node&) override {
    if (at < 0) at = node().world().time();
  }
};

class Fragments : public LevelTest, public ::testing::WithParamInterface<const char*> {};

// The fragment falls on a box that differs between cases only in its name. The scene's own Floor
// is far below, at y = -6, out of reach while the fragment rests on the box.
TEST_P(Fragments, VanishTwoSecondsAfterTouchingTheFloorOnly) {
  const std::string ground = GetParam();
  Load("Level_6");
  eng::Node& below = world.CreateNode(ground);
  below.AddComponent<eng::BoxCollider>().size = {4, 1, 4};
  eng::Node& fragment = world.CreateNode("Fragment");
  fragment.SetPosition({0, 2, 0});
  fragment.AddComponent<eng::BoxCollider>().size = Vec3(0.2f);
  fragment.AddComponent<eng::RigidBody>();
  fragment.AddComponent<BrokenMeshParticles>();
  auto& contact = fragment.AddComponent<FirstContact>();
  // Turns null once the node is destroyed, which is how the disappearance is seen.
  eng::Ref<eng::Node> ref = &fragment;
  // Has to be an ASSERT: without a contact the time read next would be -1 and mean nothing.
  ASSERT_TRUE(RunUntil([&] { return contact.at >= 0; }, 200));
  // Copied out because the component goes away with the fragment and must not be read after that.
  const double touched = contact.at;
  while (ref && world.time() - touched < 3) Frame();
  if (ground == "Floor") {
    EXPECT_FALSE(ref);
    EXPECT_NEAR(world.time() - touched, 2.0, 1e-6) << "gone at the end of the frame 2 s after the touch";
  } else {
    ASSERT_TRUE(ref);
    // The box is 1 high and centred at 0, so its top is at 0.5; half the fragment's 0.2 puts its
    // centre at 0.6.
    EXPECT_NEAR(ref->position().y, 0.6f, 0.05f) << "resting on " << ground;
  }
  EXPECT_EQ(errors(), 0u);
}

// The name must match exactly: another case or a trailing space makes it an ordinary surface.
INSTANTIATE_TEST_SUITE_P(Grounds, Fragments, ::testing::Values("Floor", "Shelf", "floor", "Floor "),
                         [](const auto& test) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names, so "Floor " cannot be used as it is.
                           std::string n = test.param;
                           if (n == "floor") return std::string("LowerCaseFloor");
                           if (n == "Floor ") return std::string("FloorWithASpace");
                           return n;
                         });

}  // namespace
}  // namespace levelstest
