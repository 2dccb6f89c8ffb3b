// The repair levels: the kit's entry and what its arrival calls by name, the clearing
// test that brings the new part in once, and the broken part and scraper leaving 1 s
// after it.
#include <ostream>
#include <string>

#include "tests/game/levels_scene_test.h"

namespace levelstest {
namespace {

struct Repair {
  const char* scene;
  int pieces;      // at the start, one above the threshold
  Vec3 kitTarget;  // the entry
  bool lid;        // opens after the entry
  Vec3 scraperTarget;
  const char* hint;  // once cleared
  [[nodiscard]] bool& isPlaying(eng::Behaviour& level) const {
    if (auto* l2 = dynamic_cast<Level_2*>(&level)) return l2->isPlaying;
    return dynamic_cast<Level_4&>(level).isPlaying;
  }
};
void PrintTo(const Repair& c, std::ostream* os) { *os << c.scene; }

const Repair kRepairs[] = {
    {"Level_2", 9, {0, -3.9f, 0}, true, {1.75f, -2.9f, 0}, "Place the items in makeup container"},
    {"Level_4", 6, {0, -4.25f, 1}, false, {1.75f, -2.9f, 1}, "Place the glass in the mirror"},
};
std::string RepairName(const ::testing::TestParamInfo<Repair>& info) { return info.param.scene; }

class Repairs : public LevelTest, public ::testing::WithParamInterface<Repair> {
 protected:
  void RemovePiece() { world.DestroyImmediate(s.broken->child(0)); }
};

TEST_P(Repairs, TheScraperAndTheLidComeOnlyWhenTheKitHasArrived) {
  const Repair& r = GetParam();
  options.brokenPieces = r.pieces;
  Load(r.scene);
  const Vec3 scraperStart = s.scraper->position();
  const double t0 = world.time();  // the kit's tween started in this first frame
  while (!Near(s.kit->position(), r.kitTarget, 1e-6f)) {
    EXPECT_EQ(s.scraper->position(), scraperStart);
    EXPECT_TRUE(NearAngles(s.lid->localEulerAngles(), Vec3(0)));
    Frame();
    ASSERT_LT(world.time() - t0, 1.1) << "the kit never arrived";
  }
  // The arrival's completion call starts both 1 s tweens, linear.
  Frames(25);
  const Vec3 halfway = (scraperStart + r.scraperTarget) * 0.5f;
  EXPECT_TRUE(Near(s.scraper->position(), halfway, 0.1f)) << Str(s.scraper->position());
  if (r.lid) {
    EXPECT_NEAR(s.lid->localEulerAngles().x, 60, 3);
  }
  Frames(30);
  EXPECT_TRUE(Near(s.scraper->position(), r.scraperTarget)) << Str(s.scraper->position());
  EXPECT_TRUE(NearAngles(s.lid->localEulerAngles(), r.lid ? Vec3(120, 0, 0) : Vec3(0)));
  EXPECT_EQ(errors(), 0u);
}

TEST_P(Repairs, AnEntryTakenOverByAnotherTweenCallsNothing) {
  const Repair& r = GetParam();
  options.brokenPieces = r.pieces;
  Load(r.scene);
  // Something else moves the kit: the entry never completes, so nothing follows it.
  engine.tweens().Move(*s.kit, {0, 2, 0}, 0.5f);
  const Vec3 scraperStart = s.scraper->position();
  RunSeconds(3);
  EXPECT_EQ(s.scraper->position(), scraperStart);
  EXPECT_TRUE(NearAngles(s.lid->localEulerAngles(), Vec3(0)));
}

TEST_P(Repairs, TheNewPartComesOnceWhenThePiecesFallToTheThreshold) {
  const Repair& r = GetParam();
  options.brokenPieces = r.pieces;
  Load(r.scene);
  eng::Text& hint = s.hint->RequireComponent<eng::Text>();
  const std::string firstHint = hint.text;
  const Vec3 fixedStart = s.fixed->position();
  RunSeconds(3);
  EXPECT_TRUE(r.isPlaying(*s.level)) << r.pieces << " pieces keep the level in clearing";
  EXPECT_EQ(s.fixed->position(), fixedStart);
  EXPECT_EQ(hint.text, firstHint);

  RemovePiece();
  Frame();
  const double cleared = world.time();
  EXPECT_FALSE(r.isPlaying(*s.level));
  EXPECT_EQ(hint.text, r.hint);
  EXPECT_NE(s.fixed->position(), fixedStart) << "the new part is on its way";

  // Fewer pieces still: the test does not fire again.
  hint.text = "changed";
  RemovePiece();
  Frame();
  EXPECT_EQ(hint.text, "changed");

  // The broken part, with the pieces still under it, and the scraper go 1 s after.
  eng::Ref<eng::Node> broken = s.broken, scraper = s.scraper, piece = &s.broken->child(0);
  while (broken && world.time() - cleared < 2) {
    EXPECT_TRUE(scraper);
    Frame();
  }
  EXPECT_NEAR(world.time() - cleared, 1.0, 1e-6);
  EXPECT_FALSE(broken);
  EXPECT_FALSE(scraper);
  EXPECT_FALSE(piece);
  EXPECT_TRUE(Near(s.fixed->position(), {0, -2.25f, -2.5f})) << Str(s.fixed->position());
  RunSeconds(1);
  EXPECT_EQ(hint.text, "changed");
  EXPECT_EQ(errors(), 0u);
}

TEST_P(Repairs, TooFewPiecesBringTheNewPartAtTheFirstFrame) {
  const Repair& r = GetParam();
  options.brokenPieces = r.pieces - 1;
  Load(r.scene);
  EXPECT_FALSE(r.isPlaying(*s.level));
  EXPECT_EQ(s.hint->RequireComponent<eng::Text>().text, r.hint);
}

INSTANTIATE_TEST_SUITE_P(Levels, Repairs, ::testing::ValuesIn(kRepairs), RepairName);

}  // namespace
}  // namespace levelstest
