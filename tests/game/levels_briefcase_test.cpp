// The briefcase level through the pointer: the 2-unit reach of each half, occupied halves,
// pairs judged by name (a match flies away and frees the halves 1.1 s later, a mismatch
// sends both home keeping their in-half scale), and the end when the tray is empty.
#include <ostream>
#include <string>

#include "tests/game/levels_scene_test.h"

namespace levelstest {
namespace {

class Briefcase : public LevelTest {
 protected:
  Briefcase() { options.pairs = 2; }
  // Items 0 and 1 are a pair ("Lipstick"), 2 and 3 another ("Brush").
  eng::Node& Item(int i) { return *s.pairItems[static_cast<size_t>(i)]; }
  DragObjectsLevel_5& Piece(int i) { return Item(i).RequireComponent<DragObjectsLevel_5>(); }
  // Dropped straight onto a half (the halves sit at x = -3 and 3).
  void IntoLeft(int i) { DropAt<DragObjectsLevel_5>(Item(i), {-3, 0, 0}); }
  void IntoRight(int i) { DropAt<DragObjectsLevel_5>(Item(i), {3, 0, 0}); }
  [[nodiscard]] size_t Infos(std::string_view text) const {
    size_t n = 0;
    for (auto& line : cap.lines()) n += line.level == eng::log::Level::Info && line.text == text;
    return n;
  }
};

struct Reach {
  const char* name;
  float x;   // the release point; the left half is at -3, the right at 3
  int half;  // -1 left, 1 right, 0 none
};
void PrintTo(const Reach& c, std::ostream* os) { *os << c.name; }

class Reaches : public Briefcase, public ::testing::WithParamInterface<Reach> {};

TEST_P(Reaches, AHalfTakesAnItemStrictlyWithinTwoUnitsWhateverTheHeight) {
  const Reach& r = GetParam();
  Load("Level_5");
  DropAt<DragObjectsLevel_5>(Item(0), {r.x, 0, 0});  // 4 units above the halves
  eng::Node* expected = r.half < 0 ? s.left.get() : r.half > 0 ? s.right.get() : s.tray.get();
  EXPECT_EQ(Item(0).parent(), expected);
  EXPECT_EQ(Piece(0).isPointPlaced, r.half != 0);
  Frames(25);
  if (r.half != 0) {
    EXPECT_TRUE(Near(Item(0).position(), expected->position())) << Str(Item(0).position());
    EXPECT_TRUE(Near(Item(0).localScale(), Vec3(0.6f)));
  } else {
    EXPECT_TRUE(Near(Item(0).localPosition(), Piece(0).localInitialPosition)) << "home in 0.5 s";
  }
  // One item in one half: no pair test.
  RunSeconds(2);
  EXPECT_EQ(Item(0).parent(), expected);
  EXPECT_EQ(Infos("Not a perfect match"), 0u);
  EXPECT_EQ(errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Distances, Reaches,
                         ::testing::Values(Reach{"LeftExactlyTwo", -1, 0}, Reach{"LeftJustInside", -1.01f, -1},
                                           Reach{"RightExactlyTwo", 1, 0}, Reach{"RightJustInside", 1.01f, 1},
                                           Reach{"Between", 0, 0}, Reach{"OnTheLeft", -3, -1}),
                         [](const auto& test) { return std::string(test.param.name); });

// The left half is tried first, then the right on what the left step left: an item
// within reach of two empty halves is taken by the left and moved on into the right.
TEST_F(Briefcase, AnItemInReachOfBothEmptyHalvesEndsInTheRightOne) {
  Load("Level_5");
  s.right->SetPosition(s.left->position() + Vec3(2, 0, 0));
  DropAt<DragObjectsLevel_5>(Item(0), {-2, 0, 0});  // one unit from each half
  EXPECT_EQ(Item(0).parent(), s.right.get());
  EXPECT_EQ(s.left->childCount(), 0u);
  EXPECT_TRUE(Piece(0).isPointPlaced);
  Frames(40);
  EXPECT_TRUE(Near(Item(0).position(), s.right->position())) << Str(Item(0).position());
  // The left half is free for its pair, which then matches.
  DropAt<DragObjectsLevel_5>(Item(1), {-3, 0, 0});
  EXPECT_EQ(Item(1).parent(), s.left.get());
  RunSeconds(1.2);
  EXPECT_EQ(s.left->childCount() + s.right->childCount(), 0u) << "the pair flew away";
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Briefcase, AMatchFliesAwayAndFreesTheHalvesAfterOneSecondAndATenth) {
  Load("Level_5");
  IntoLeft(0);
  IntoRight(1);
  const double matched = world.time();
  eng::Ref<eng::Node> a = &Item(0), b = &Item(1);
  EXPECT_EQ(a->parent(), s.left.get()) << "the pair stays in the halves until it goes";
  EXPECT_EQ(b->parent(), s.right.get());
  RunSeconds(1.0);
  EXPECT_TRUE(Near(a->position(), {0, 0, -15})) << Str(a->position());
  EXPECT_TRUE(Near(b->position(), {0, 0, -15})) << Str(b->position());
  while (a && world.time() - matched < 2) {
    EXPECT_TRUE(b) << "both go together";
    Frame();
  }
  EXPECT_FALSE(a);
  EXPECT_FALSE(b);
  EXPECT_NEAR(world.time() - matched, 1.1, 1e-6);
  EXPECT_EQ(s.left->childCount(), 0u);
  EXPECT_EQ(s.right->childCount(), 0u);
  IntoLeft(2);
  EXPECT_EQ(Item(2).parent(), s.left.get()) << "free again";
  EXPECT_FALSE(s.levelEnd->activeSelf()) << "one pair is left";
  EXPECT_EQ(errors(), 0u);
}

struct Occupied {
  const char* name;
  int first, second;  // in the left and the right half before the third item comes
};
void PrintTo(const Occupied& c, std::ostream* os) { *os << c.name; }

class OccupiedHalves : public Briefcase, public ::testing::WithParamInterface<Occupied> {};

TEST_P(OccupiedHalves, AcceptNothingAndTheItemGoesHome) {
  const Occupied& c = GetParam();
  Load("Level_5");
  IntoLeft(c.first);
  if (c.second >= 0) IntoRight(c.second);
  RunSeconds(0.3);
  eng::Node& late = Item(3);
  IntoLeft(3);
  EXPECT_EQ(late.parent(), s.tray.get());
  EXPECT_FALSE(Piece(3).isPointPlaced);
  Frames(25);
  EXPECT_TRUE(Near(late.localPosition(), Piece(3).localInitialPosition));
  EXPECT_EQ(s.left->childCount(), 1u);
  EXPECT_EQ(s.left->child(0).name(), Item(c.first).name());
}

INSTANTIATE_TEST_SUITE_P(Halves, OccupiedHalves,
                         ::testing::Values(Occupied{"ByAnItemAlone", 0, -1},
                                           // The matched pair waits its 1.1 s in the halves.
                                           Occupied{"ByAMatchedPair", 0, 1}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Briefcase, AMismatchSendsBothHomeKeepingTheirScaleAndSaysSo) {
  Load("Level_5");
  IntoLeft(0);
  Frames(30);
  IntoRight(2);  // "Lipstick" and "Brush"
  for (int i : {0, 2}) {
    EXPECT_EQ(Item(i).parent(), s.tray.get());
    EXPECT_FALSE(Piece(i).isPointPlaced);
  }
  EXPECT_EQ(Infos("Not a perfect match"), 1u);
  EXPECT_EQ(errors(), 0u);
  // Home along a straight line in 0.5 s, at the in-half scale.
  const Vec3 start = Item(0).localPosition();
  Frames(12);
  const Vec3 home = Piece(0).localInitialPosition;
  EXPECT_TRUE(Near(Item(0).localPosition(), start + (home - start) * (12.0f / 24), 1e-3f))
      << Str(Item(0).localPosition());
  Frames(13);
  for (int i : {0, 2}) {
    EXPECT_TRUE(Near(Item(i).localPosition(), Piece(i).localInitialPosition)) << i;
    EXPECT_TRUE(Near(Item(i).localScale(), Vec3(0.6f))) << i;
  }
  // Both are free again.
  IntoLeft(2);
  EXPECT_EQ(Item(2).parent(), s.left.get());
}

TEST_F(Briefcase, PressingAnItemInAHalfDoesNotDragItButJudgesAgain) {
  Load("Level_5");
  IntoLeft(0);
  Frames(30);
  const Vec3 placed = Item(0).position();
  input.Press(ScreenOf(Item(0)));
  Frame();
  for (Vec2 p : {Vec2(100, 100), Vec2(600, 300)}) {
    input.Hold(p);
    Frame();
    EXPECT_EQ(Item(0).position(), placed);
  }
  input.Release({600, 300});
  Frame();
  EXPECT_EQ(Item(0).parent(), s.left.get());
  EXPECT_TRUE(Piece(0).isPointPlaced);
}

TEST_F(Briefcase, TheReleaseThatEmptiesTheTrayEndsTheLevelAtOnce) {
  options.pairs = 1;
  Load("Level_5");
  IntoLeft(0);
  Frames(30);
  eng::Ref<eng::Node> briefcase = s.briefcase;
  // The release frame: the end test runs in it, the briefcase goes at its end.
  input.Press(ScreenOf(Item(1)));
  Frame();
  Piece(1).TouchOffset = {3, 0, 0};
  input.Hold(kCentre);
  Frame();
  input.Release(kCentre);
  Frame();
  EXPECT_TRUE(s.levelEnd->activeSelf());
  EXPECT_FALSE(s.inPlay->activeSelf());
  EXPECT_FALSE(s.hint->activeSelf());
  EXPECT_FALSE(briefcase);
  EXPECT_TRUE(s.pairItems[0] && s.pairItems[1]) << "the last pair is still flying away";
  RunSeconds(1.2);
  EXPECT_FALSE(s.pairItems[0]);
  EXPECT_EQ(errors(), 0u);
}

}  // namespace
}  // namespace levelstest
