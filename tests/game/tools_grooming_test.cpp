// The grooming tasks: the blackhead remover held on a blackhead, the strip laid, settled
// and peeled, the spray bottle over a dust patch, and the clipper over the beard.
// Each test plays the director's part: it selects the task's tool and enables the task.
#include <gtest/gtest.h>

#include "tests/game/tools_test_support.h"

namespace {

using namespace toolstest;

// ---------------------------------------------------------------- blackhead remover

class BlackHeadsTest : public Salon {
 protected:
  BlackHeadsTest() {
    group = &world.CreateNode("Blackheads");
    for (int i = 0; i < 3; ++i) {
      eng::Node& b = world.CreateNode("BH" + std::to_string(i), group);
      // The spots lie 0.1 apart, far more than the 0.012 lock distance, so the tool can never be
      // in reach of two at once.
      b.SetPosition(kFace + Vec3(-0.1f + 0.1f * static_cast<float>(i), 0.1f, 0.1f));
      // All start inactive, so an active spot after the start can only be the drawn one.
      b.SetActive(false);
    }
    roster->blackHead = {group};
    tool = &Tool(Tools::BlackHeadRemover);
    tip = &world.CreateNode("Tip", tool);
    remover = &tool->AddComponent<BlackHeads>();
    remover->SetEnabled(false);
  }
  // The director's draw of the remover task; the blackhead drawn is `index`.
  void Draw(int index) {
    Frame();
    tools->toolsSelection(Tools::BlackHeadRemover, true);
    remover->SetEnabled(true);
    // The draw happens when the remover starts, in the first frame after it is enabled. The seed
    // therefore goes in last: any other random draw in between would use it up and pick another
    // blackhead.
    world.random().Seed(SeedDrawing(3, index));
    Seconds(1.1);  // the creation step, then the tween to the rest place
  }

  eng::Node* group = nullptr;
  eng::Node* tool = nullptr;
  eng::Node* tip = nullptr;
  BlackHeads* remover = nullptr;
};

// One full extraction with a pause in the middle. The variable held counts frames with the button
// down from the lock onwards, and PressAt and ReleaseAt each run a frame of their own.
TEST_F(BlackHeadsTest, LocksOnTheDrawnBlackheadAndCompletesOnThe102ndHeldFrame) {
  Draw(2);
  eng::Node& spot = group->child(2);
  ASSERT_EQ(remover->selectedPoint.get(), &spot);
  EXPECT_TRUE(spot.activeSelf());
  EXPECT_FALSE(group->child(0).activeSelf());

  PressAt({10, 10});
  Frames(5);
  EXPECT_EQ(remover->counter, 0) << "holding before the lock does nothing";
  const Vec3 spotStart = spot.position();
  // The offset is 0.0071 long in x and y, inside 0.012. The 0.3 in depth does not count.
  tool->SetPosition(spotStart + Vec3(0.005f, -0.005f, -0.3f));
  Frame();  // the lock, with the button held: the first held frame
  EXPECT_TRUE(Manager::isPointPlaced);
  EXPECT_FALSE(tip->activeSelf());
  EXPECT_GT(remover->counter, 0);

  int held = 1;
  // The lock frame plus 59 more make 60 held frames, so the counter should stand at 60 * 0.00005 =
  // 0.003. The release frame and the ten after it must add nothing.
  for (; held < 60; ++held) Frame();
  ReleaseAt({10, 10});
  Frames(10);  // a pause keeps the progress
  const float paused = remover->counter;
  EXPECT_NEAR(paused, 60 * 0.00005f, 1e-6f);
  PressAt({10, 10});
  // The press already ran one held frame, number 61, so it is counted before the loop.
  ++held;
  // The remover disables itself when done. The limit of 200 turns a remover that never finishes
  // into a failed count instead of an endless loop.
  while (remover->enabled() && held < 200) {
    Frame();
    ++held;
  }
  EXPECT_EQ(held, 102);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(tool->localScale(), Vec3(0));
  EXPECT_EQ(spot.localScale(), Vec3(0));
  EXPECT_EQ(Source(&AudioManager::niddle).playCount(), 1);
  // 101 extraction steps: the tool down and in, the blackhead in.
  const float travel = 101 * 0.00005f;
  // The path is measured from the blackhead's place, not from where the tool was put, because the
  // lock first snaps the tool onto the spot. 101 steps of 0.00005 make 0.00505.
  EXPECT_NEAR(tool->position().y, spotStart.y - travel, 1e-5f);
  EXPECT_NEAR(tool->position().z, spotStart.z - travel, 1e-5f);
  EXPECT_NEAR(spot.position().z, spotStart.z - travel, 1e-5f);
  // The button is still down here, so a task that went on running would complete again.
  Frames(10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

// What the stroke meter reads: nothing before the lock, then the share of the 0.005 draw.
TEST_F(BlackHeadsTest, ReportsTheExtractionsShareOnceLockedAndNothingOnceDone) {
  EXPECT_FALSE(remover->strokeProgress()) << "disabled";
  Draw(0);
  EXPECT_FALSE(remover->strokeProgress()) << "not locked";
  PressAt({10, 10});
  tool->SetPosition(group->child(0).position());
  for (int held = 1; held <= 40; ++held) {
    Frame();
    ASSERT_TRUE(remover->strokeProgress()) << held;
    // Each held frame adds 0.00005 of 0.005, which is one hundredth. The lock frame counts too, so
    // the first reading is 0.01 and the fortieth 0.4.
    EXPECT_NEAR(*remover->strokeProgress(), held / 100.0f, 1e-4f) << held;
  }
  while (remover->enabled()) Frame();
  EXPECT_FALSE(remover->strokeProgress());
}

TEST_F(BlackHeadsTest, LocksOnlyWithinLessThan0012InXAndYWhateverTheDepth) {
  struct Case {
    Vec3 offset;
    bool locks;
  };
  // The diagonal cases show that the distance counts, not each axis: (0.008, 0.008) is 0.0113 long
  // and locks, while (0.009, 0.009) is 0.0127 and does not, although both of its parts are below
  // 0.012.
  const Case cases[] = {
      {{0.0115f, 0, 0}, true},  {{0, -0.0115f, 3}, true},     {{0.008f, 0.008f, -1}, true},
      {{0.0125f, 0, 0}, false}, {{0.009f, 0.009f, 0}, false}, {{0, 0.02f, 0}, false},
  };
  Draw(1);
  const Vec3 spot = group->child(1).position();
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.offset));
    // The flag is static and keeps its value from case to case; a lock left over from the case
    // before would decide this one.
    Manager::isPointPlaced = false;
    tool->SetPosition(spot + c.offset);
    Frame();
    EXPECT_EQ(Manager::isPointPlaced, c.locks);
    if (c.locks) {
      // The lock copies the depth as well: offsets of 3 and -1 in z are gone afterwards.
      EXPECT_EQ(tool->position(), spot);
    }
  }
  // The clamp has to go because x = 0 is outside its box, which ends at -1.5. The spot moves to x
  // = 0 so that the tool's x is itself the distance; added to the face's x, the offset would be
  // rounded and the exact limit could not be tested.
  tool->RequireComponent<MovementClamper>().SetEnabled(false);
  group->child(1).SetPosition({0, kFace.y, 0});
  for (const EdgeCase& e : EdgeOf(0.012f)) {
    SCOPED_TRACE(e.label);
    Manager::isPointPlaced = false;
    tool->SetPosition({e.offset, kFace.y, -0.3f});
    // Checks the setup: the measured distance must equal the offset to the last bit, or the result
    // would say nothing about the limit.
    ASSERT_EQ(eng::XYDistance(tool->position(), group->child(1).position()), e.offset);
    Frame();
    EXPECT_EQ(Manager::isPointPlaced, e.inside);
  }
}

TEST_F(BlackHeadsTest, AnEmptyGroupIsReportedOnceAndNothingElseBreaks) {
  // Goes from the last child to the first, so the indices still to come stay valid, and counts i
  // down to 1 because an unsigned i never gets below 0.
  for (size_t i = group->childCount(); i > 0; --i) world.DestroyImmediate(group->child(static_cast<long long>(i - 1)));
  Draw(0);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "BlackHeads on /Tools/blackHeadRemover (Start)")) << ErrorLines();
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/Blackheads")) << ErrorLines();
  // Sets the lock by hand and holds the button, which is the state that would start an extraction.
  // With no blackhead selected this must add no second error.
  Manager::isPointPlaced = true;
  PressAt({0, 0});
  Frames(5);
  EXPECT_EQ(Errors(), 1u) << ErrorLines();
  EXPECT_EQ(completions, 0);
}

// ---------------------------------------------------------------- blackhead strip

class BlackHeadsStripTest : public Salon, public ::testing::WithParamInterface<int> {
 protected:
  BlackHeadsStripTest() {
    group = &world.CreateNode("StripPlaces");
    for (int i = 0; i < 3; ++i) {
      eng::Node& place = world.CreateNode("SP" + std::to_string(i), group);
      place.SetPosition(kFace + Vec3(-0.1f + 0.1f * static_cast<float>(i), -0.1f, 0.1f));
      // The anchor is 0.01 above its place. Lock distances are measured to the anchor, not to the
      // place.
      world.CreateNode("Anchor", &place).SetLocalPosition({0, 0.01f, 0});
      place.SetActive(false);
      auto& mesh = world.CreateNode("Strip" + std::to_string(i)).AddComponent<eng::SkinnedMesh>();
      // Two shapes are needed: shape 0 runs down while a strip settles, and shape 1 peels strips 1
      // and 2.
      mesh.mesh = MeshWithShapes(2);
      meshes.push_back(&mesh);
    }
    // Only the middle place has a Scaler, so the tests can tell a piece that takes its scale from
    // one that keeps 1.
    group->child(1).AddComponent<Scaler>().Scale = {2, 2, 2};
    roster->blackHeads_strip = {group};
    tool = &Tool(Tools::BlackHeadsStrip);
    for (int i = 0; i < 3; ++i) {
      eng::Node& piece = world.CreateNode("Piece" + std::to_string(i), tool);
      // The pieces sit 0, 0.1 and 0.2 from the tool's origin, so the tool has to stand somewhere
      // else for each piece to meet an anchor.
      piece.SetLocalPosition({0.1f * static_cast<float>(i), 0, 0});
      piece.SetActive(false);
    }
    strip = &tool->AddComponent<BlackHeadsStrip>();
    // The list follows the order of the places: the index drawn picks the place, the piece and the
    // mesh together.
    for (auto* m : meshes) strip->Strip.emplace_back(m);
    strip->SetEnabled(false);
  }
  void Draw(int index) {
    Frame();
    tools->toolsSelection(Tools::BlackHeadsStrip, true);
    strip->SetEnabled(true);
    world.random().Seed(SeedDrawing(3, index));
    Seconds(1.1);
  }
  // Puts the tool so that its piece i is `offset` from place i's anchor.
  void PieceAt(int i, Vec3 offset) {
    eng::Node& anchor = group->child(i).child(0);
    // Takes the piece's own offset off again. For piece 2 the tool ends 0.2 to the left of the
    // anchor. This holds while the tool is unrotated and at scale 1.
    tool->SetPosition(anchor.position() - tool->child(i).localPosition() + offset);
  }

  eng::Node* group = nullptr;
  std::vector<eng::SkinnedMesh*> meshes;
  eng::Node* tool = nullptr;
  BlackHeadsStrip* strip = nullptr;
};

TEST_P(BlackHeadsStripTest, LaysSettlesAndPeelsTheDrawnStrip) {
  // Only the TEST_P test may ask for the parameter; the TEST_F tests on this fixture have none and
  // name their place themselves.
  const int i = GetParam();
  Draw(i);
  eng::Node& place = group->child(i);
  ASSERT_EQ(strip->selectedPoint.get(), &place);
  EXPECT_TRUE(place.activeSelf());
  EXPECT_TRUE(tool->child(i).activeSelf());
  EXPECT_EQ(meshes[static_cast<size_t>(i)]->GetBlendShapeWeight(0), 100);
  // Only place 1 takes its piece's scale from the Scaler.
  EXPECT_EQ(tool->child(1).localScale(), i == 1 ? Vec3(2) : Vec3(1));

  PressAt({0, 0});  // held all along: peeling attempts while it settles
  // 0.03 both ways is 0.042 in x and y, inside the 0.05 limit; the depth of 0.5 is ignored.
  PieceAt(i, {0.03f, -0.03f, 0.5f});
  Frame();
  ASSERT_TRUE(Manager::isPointPlaced);
  EXPECT_EQ(tool->position(), place.child(0).position()) << "the tool itself goes to the anchor";
  // Settling begins in the lock frame itself and takes 1 per frame from 100. That is why steps
  // starts at 1 and reaches 100 when the value is 0.
  EXPECT_EQ(strip->_value, 99);
  int steps = 1;
  while (strip->_value > 0 && steps < 200) {
    Frame();
    ++steps;
  }
  EXPECT_EQ(steps, 100);
  EXPECT_EQ(meshes[static_cast<size_t>(i)]->GetBlendShapeWeight(0), 0);
  Frame();
  EXPECT_EQ(place.localScale(), Vec3(0));
  EXPECT_TRUE(strip->IsInvoking("Delay"));
  Seconds(1.9);
  EXPECT_FALSE(strip->isStripping);
  EXPECT_EQ(strip->_value, 0) << "no peeling during the 2 s after settling";
  // The button must be up before the delay ends; still held, it would begin to peel at once and
  // the value could not be checked at 0.
  ReleaseAt({0, 0});
  Seconds(0.2);
  ASSERT_TRUE(strip->isStripping);
  EXPECT_EQ(strip->_value, 0);
  PressAt({0, 0});

  // The peel: +5 per held frame, through shape 0 for strip 0 and shape 1 for the others.
  const int peelShape = i == 0 ? 0 : 1;
  // The press ran the first held frame, so nine more make ten, and 10 * 5 = 50.
  int held = 1;
  for (; held < 10; ++held) Frame();
  ReleaseAt({0, 0});
  Frames(5);
  EXPECT_EQ(strip->_value, 50);
  EXPECT_EQ(meshes[static_cast<size_t>(i)]->GetBlendShapeWeight(peelShape), 50);
  PressAt({0, 0});
  ++held;
  while (strip->enabled() && held < 100) {
    Frame();
    ++held;
  }
  // Twenty held frames bring the value to 100 and the next one completes the task.
  EXPECT_EQ(held, 21);
  EXPECT_EQ(meshes[static_cast<size_t>(i)]->GetBlendShapeWeight(peelShape), 100);
  if (i != 0) {
    // Strips 1 and 2 peel through their own shape, so the settled shape 0 must stay at 0.
    EXPECT_EQ(meshes[static_cast<size_t>(i)]->GetBlendShapeWeight(0), 0);
  }
  EXPECT_EQ(tool->localScale(), Vec3(0));
  EXPECT_EQ(Source(&AudioManager::niddle).playCount(), 1);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

// Each place has a case of its own: place 0 peels through shape 0, place 1 has the Scaler, and
// place 2 has neither.
INSTANTIATE_TEST_SUITE_P(Places, BlackHeadsStripTest, ::testing::Values(0, 1, 2));

// Nothing while the strip is laid and settles (its value runs down then), the peel's
// share once it may be peeled.
TEST_F(BlackHeadsStripTest, ReportsThePeelOnlyOnceItMayBePeeled) {
  Draw(0);
  PressAt({0, 0});
  PieceAt(0, {});
  Frame();
  ASSERT_TRUE(Manager::isPointPlaced);
  while (!strip->isStripping) {
    EXPECT_FALSE(strip->strokeProgress()) << strip->_value;
    Frame();
  }
  ASSERT_TRUE(strip->strokeProgress());
  // The button has been down all the time, so a share of 0 shows that the frame which opens the
  // peel does not yet peel.
  EXPECT_EQ(*strip->strokeProgress(), 0);
  for (int held = 1; held <= 10; ++held) {
    Frame();
    ASSERT_TRUE(strip->strokeProgress());
    EXPECT_NEAR(*strip->strokeProgress(), held * 0.05f, 1e-5f);
  }
  while (strip->enabled()) Frame();
  EXPECT_FALSE(strip->strokeProgress());
}

TEST_F(BlackHeadsStripTest, LocksOnlyWithinLessThan005OfItsOwnPiece) {
  Draw(2);
  // The second miss is 0.0509 long although each part is below 0.05; the third is too far in y,
  // whatever its depth.
  for (Vec3 miss : {Vec3(0.051f, 0, 0), Vec3(0.036f, -0.036f, 0), Vec3(0, 0.06f, -3)}) {
    PieceAt(2, miss);
    Frame();
    EXPECT_FALSE(Manager::isPointPlaced) << Str(miss);
  }
  // Another place's piece on the anchor does not count.
  tool->SetPosition(group->child(2).child(0).position() - tool->child(0).localPosition());
  Frame();
  EXPECT_FALSE(Manager::isPointPlaced);
  PieceAt(2, {0.035f, 0.035f, 4});  // 0.0495 diagonally, far in depth
  Frame();
  EXPECT_TRUE(Manager::isPointPlaced);
}

// Piece 0 sits at the tool's origin, so the piece's x is the tool's x exactly.
TEST_F(BlackHeadsStripTest, APieceAtExactly005DoesNotLockJustBelowItDoes) {
  Draw(0);
  tool->RequireComponent<MovementClamper>().SetEnabled(false);
  group->child(0).SetPosition({0, kFace.y, 0.1f});
  const eng::Node& anchor = group->child(0).child(0);
  for (const EdgeCase& e : EdgeOf(0.05f)) {
    SCOPED_TRACE(e.label);
    // The y comes from the anchor, which is 0.01 above the place, so only x is left in the
    // distance. The lock flag is not cleared between these cases, so those that must not lock have
    // to run before one that does.
    tool->SetPosition({e.offset, anchor.position().y, -0.5f});
    ASSERT_EQ(eng::XYDistance(anchor.position(), tool->child(0).position()), e.offset);
    Frame();
    EXPECT_EQ(Manager::isPointPlaced, e.inside);
  }
}

TEST_F(BlackHeadsStripTest, AShortStripListIsReportedNamingTheNode) {
  // One strip is left while place 2 is drawn, so index 2 has no entry.
  strip->Strip.resize(1);
  Draw(2);
  EXPECT_TRUE(
      cap.Contains(eng::log::Level::Error,
                   "BlackHeadsStrip on /Tools/BlackHeadsRemoverStrip (Start): Strip index 2 is out of range (size 1)"))
      << ErrorLines();
}

// ---------------------------------------------------------------- spray bottle

class BottleTest : public Salon {
 protected:
  BottleTest() {
    dust = &world.CreateNode("Dust");
    // One patch more than the draw can reach, so that a draw over the whole group would be
    // noticed.
    for (int i = 0; i < 5; ++i) {
      eng::Node& d = world.CreateNode("D" + std::to_string(i), dust);
      d.SetPosition(kFace + Vec3(-0.2f + 0.1f * static_cast<float>(i), -0.1f, 0.1f));
      d.SetActive(false);
    }
    roster->dust = {dust};
    tool = &Tool(Tools::Bottle);
    nozzle = &world.CreateNode("Nozzle", tool);
    // The nozzle carries the component and is what gets measured, so its offset keeps it apart
    // from the tool's origin.
    nozzle->SetLocalPosition({0, 0, 0.05f});
    water = &nozzle->AddComponent<eng::ParticleSystem>();
    bottle = &nozzle->AddComponent<Bottle>();
    bottle->water = water;
    bottle->SetEnabled(false);
  }
  void Draw(int index) {
    Frame();
    tools->toolsSelection(Tools::Bottle, true);
    world.random().Seed(SeedDrawing(4, index));
    // The draw is a call of its own here and does not wait for the start, so the seed is set
    // directly before it, and the patch is known before the bottle is enabled.
    bottle->RandomSelection();
    bottle->SetEnabled(true);
    Seconds(1.1);
  }
  void NozzleAt(Vec3 p) { tool->SetPosition(p - nozzle->localPosition()); }

  eng::Node* dust = nullptr;
  eng::Node* tool = nullptr;
  eng::Node* nozzle = nullptr;
  eng::ParticleSystem* water = nullptr;
  Bottle* bottle = nullptr;
};

TEST_F(BottleTest, DrawsOneOfTheFirstFourPatches) {
  for (int want = 0; want < 4; ++want) {
    world.random().Seed(SeedDrawing(4, want));
    bottle->RandomSelection();
    EXPECT_EQ(bottle->selectedPoint.get(), &dust->child(want));
    EXPECT_TRUE(dust->child(want).activeSelf());
  }
  // 199 further seeds, since the four above were chosen to give wanted results and could not show
  // a fifth one.
  for (uint64_t seed = 1; seed < 200; ++seed) {
    world.random().Seed(seed);
    bottle->RandomSelection();
    ASSERT_LT(bottle->selectedPoint->siblingIndex(), 4) << seed;
  }
  EXPECT_FALSE(dust->child(4).activeSelf());
}

TEST_F(BottleTest, WashesOnlyStrictlyBelow002) {
  Draw(1);
  tool->RequireComponent<MovementClamper>().SetEnabled(false);
  eng::Node& patch = dust->child(1);
  patch.SetPosition({0, kFace.y, 0.1f});
  for (const EdgeCase& e : EdgeOf(0.02f)) {
    SCOPED_TRACE(e.label);
    NozzleAt({e.offset, kFace.y, -0.3f});
    ASSERT_EQ(eng::XYDistance(patch.position(), nozzle->position()), e.offset);
    // Scale and sound count are read anew for each case, because a case that washes leaves the
    // patch smaller and the count higher.
    const float before = patch.localScale().x;
    const int sprays = Source(&AudioManager::spray).playCount();
    Frame();
    EXPECT_EQ(patch.localScale().x < before, e.inside);
    EXPECT_EQ(Source(&AudioManager::spray).playCount() - sprays, e.inside ? 1 : 0);
    EXPECT_EQ(water->isPlaying(), e.inside);
  }
}

TEST_F(BottleTest, WashesOnlyInRangeStopsTheWaterAtOnceAndEndsAfter401Frames) {
  Draw(1);
  eng::Node& patch = dust->child(1);
  int washing = 0;
  NozzleAt(patch.position() + Vec3(0.019f, 0, -0.4f));
  for (int i = 0; i < 100; ++i, ++washing) Frame();
  EXPECT_TRUE(water->isPlaying());
  // 100 frames of 0.0025 take off a quarter and leave 0.75.
  EXPECT_NEAR(patch.localScale().x, 1 - 100 * 0.0025f, 1e-4f);
  EXPECT_EQ(Source(&AudioManager::spray).playCount(), 100) << "the spray sound each washing frame";

  // Just past the 0.02 limit. One frame has to be enough to stop the water, and the patch keeps
  // its size without growing back.
  NozzleAt(patch.position() + Vec3(0.021f, 0, 0));
  Frame();
  EXPECT_FALSE(water->isPlaying());
  const Vec3 kept = patch.localScale();
  Frames(20);
  EXPECT_EQ(patch.localScale(), kept);

  NozzleAt(patch.position());
  while (tool->activeSelf() && washing < 1000) {
    Frame();
    ++washing;
  }
  // 100 frames before the pause and 301 after it shrink the patch. The completing frame makes no
  // spray sound, so the sound count stays at 401.
  EXPECT_EQ(washing, 402) << "401 frames shrink it, the next one completes";
  EXPECT_LE(patch.localScale().x, 0);
  EXPECT_TRUE(Manager::isPointPlaced);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Source(&AudioManager::spray).playCount(), 401);
  Frames(10);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

// The share of the drawn patch washed off, against its scale at the draw.
TEST_F(BottleTest, ReportsTheShareWashedOffAndNothingOnceClean) {
  EXPECT_FALSE(bottle->strokeProgress()) << "before the draw";
  // Halved before the draw, because the share is taken against the scale at that moment: 0.0025 of
  // 0.5 is 0.005 per frame, or 0.25 after 50 frames.
  dust->child(2).SetLocalScale(Vec3(0.5f));
  Draw(2);
  eng::Node& patch = dust->child(2);
  ASSERT_TRUE(bottle->strokeProgress());
  EXPECT_EQ(*bottle->strokeProgress(), 0);
  NozzleAt(patch.position());
  for (int i = 1; i <= 50; ++i) {
    Frame();
    ASSERT_TRUE(bottle->strokeProgress());
    EXPECT_NEAR(*bottle->strokeProgress(), i * 0.0025f / 0.5f, 1e-4f) << i;
  }
  while (!Manager::isPointPlaced) Frame();
  EXPECT_FALSE(bottle->strokeProgress());
}

TEST_F(BottleTest, AGroupOfFewerThanFourPatchesIsReportedOnEveryDraw) {
  world.DestroyImmediate(dust->child(4));
  world.DestroyImmediate(dust->child(3));
  for (uint64_t seed = 1; seed < 20; ++seed) {
    world.random().Seed(seed);
    const std::string e = ErrorOf([&] { bottle->RandomSelection(); });
    // Each seed must report, also one whose number would have hit one of the three patches left,
    // so the size check cannot depend on the draw.
    EXPECT_EQ(e, "the dust group /Dust has 3 patches; the draw needs 4") << seed;
  }
  EXPECT_FALSE(bottle->selectedPoint);
}

TEST_F(BottleTest, WithoutWaterTheHoleIsNamed) {
  bottle->water.reset();
  Draw(0);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Bottle on /Tools/bottle/Nozzle (Update): water is not set"))
      << ErrorLines();
}

// ---------------------------------------------------------------- clipper

class ClippersTest : public Salon {
 protected:
  ClippersTest() {
    beard = &world.CreateNode("Beard");
    // Takes child index 0, which makes Patches the second child of the beard. The total of 3
    // expected below counts the patches, not the beard's own two children.
    world.CreateNode("Shape", beard);
    patches = &world.CreateNode("Patches", beard);
    for (int i = 0; i < 3; ++i)
      AddPatch("P" + std::to_string(i), kFace + Vec3(-0.1f + 0.1f * static_cast<float>(i), -0.2f, 0));
    tool = &Tool(Tools::Clipper);
    blade = &world.CreateNode("Blade", tool);
    auto& trigger = blade->AddComponent<eng::BoxCollider>();
    trigger.isTrigger = true;
    trigger.size = Vec3(0.04f);
    // The patches have only colliders; the blade brings both the trigger and the rigid body to the
    // contact.
    blade->AddComponent<eng::RigidBody>().isKinematic = true;
    clippers = &blade->AddComponent<Clippers>();
    clippers->Beard = beard;
    clippers->SetEnabled(false);
  }
  eng::Node& AddPatch(const std::string& name, Vec3 at, eng::Node* parent = nullptr) {
    eng::Node& p = world.CreateNode(name, parent ? parent : patches);
    p.SetPosition(at);
    p.AddComponent<eng::BoxCollider>().size = Vec3(0.04f);
    return p;
  }
  void Draw() {
    Frame();
    tools->toolsSelection(Tools::Clipper, true);
    clippers->SetEnabled(true);
    Seconds(1.1);
  }
  // Sweeps the blade across a point in a few frames, then away.
  void SweepOver(Vec3 p) {
    // Blade and patch are boxes of 0.04, so they touch up to 0.04 between centres. All three
    // positions touch the patch, while the next patch, 0.1 away, is still 0.07 from the blade.
    for (float dx : {-0.03f, 0.0f, 0.03f}) {
      tool->SetPosition(p + Vec3(dx, 0, 0));
      Frame();
    }
    tool->SetPosition(kFace + Vec3(0.4f, 0.4f, 0));
    Frame();
  }

  eng::Node* beard = nullptr;
  eng::Node* patches = nullptr;
  eng::Node* tool = nullptr;
  eng::Node* blade = nullptr;
  Clippers* clippers = nullptr;
};

TEST_F(ClippersTest, EachPatchIsCutOnceAndTheVisitEndsOneSecondAfterTheLast) {
  // Parks the clipper off the patches. The count must still be 3 after the tween, so the way from
  // here to the rest place may not cross a patch either.
  tool->SetPosition(kFace + Vec3(0.4f, 0.4f, 0));
  Draw();
  EXPECT_EQ(clippers->TotalPatches, 3);
  eng::Node& first = patches->child(0);
  const Vec3 at = first.position();
  const eng::Quat rot = first.rotation();
  SweepOver(at);
  EXPECT_EQ(clippers->TotalPatches, 2);
  EXPECT_FALSE(first.RequireComponent<eng::BoxCollider>().enabled());
  // The absolute value is used because a quaternion and its negative are the same rotation. Below
  // 0.9999 means turned by more than about 1.6 degrees.
  EXPECT_LT(std::abs(glm::dot(first.rotation(), rot)), 0.9999f) << "given a random rotation";
  SweepOver(at);
  EXPECT_EQ(clippers->TotalPatches, 2) << "a cut patch never counts twice";
  Seconds(1);
  // An even fall of 3 in 30 s would be only about 0.12 down by now, so 0.3 also shows that the
  // fall starts fast.
  EXPECT_LT(first.position().y, at.y - 0.3f) << "falling towards 3 below over 30 s";
  EXPECT_EQ(first.position().x, at.x);

  SweepOver(patches->child(1).position());
  ASSERT_EQ(clippers->TotalPatches, 1);
  tool->SetPosition(patches->child(2).position());
  Frame();  // cut in the fixed step, the closing starts in this frame's update
  ASSERT_EQ(clippers->TotalPatches, 0);
  int frames = 0;
  while (completions == 0 && frames < 200) {
    // The total stays at 0 for the whole wait, and the closing must not be started again in each
    // of those frames.
    EXPECT_LE(clippers->runningCoroutines(), 1u);
    Frame();
    ++frames;
  }
  // One second is 50 frames of 0.02 s; one frame either way is allowed.
  EXPECT_NEAR(frames, 50, 1);
  EXPECT_FALSE(tool->activeSelf()) << "the clipper's parent node is hidden";
  // Longer than the closing delay, so a second closing would have shown up in the count.
  Seconds(2);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

TEST_F(ClippersTest, ReportsTheShareOfPatchesShaved) {
  tool->SetPosition(kFace + Vec3(0.4f, 0.4f, 0));
  Draw();
  ASSERT_TRUE(clippers->strokeProgress());
  EXPECT_EQ(*clippers->strokeProgress(), 0);
  SweepOver(patches->child(0).position());
  EXPECT_NEAR(*clippers->strokeProgress(), 1 / 3.0f, 1e-6f);
  SweepOver(patches->child(0).position());
  EXPECT_NEAR(*clippers->strokeProgress(), 1 / 3.0f, 1e-6f) << "a cut patch counts once";
  SweepOver(patches->child(2).position());
  EXPECT_NEAR(*clippers->strokeProgress(), 2 / 3.0f, 1e-6f);
  clippers->SetEnabled(false);
  EXPECT_FALSE(clippers->strokeProgress());
}

TEST_F(ClippersTest, AnyBoxColliderCountsAndOtherCollidersAreIgnored) {
  tool->SetPosition(kFace + Vec3(0.4f, 0.4f, 0));
  eng::Node& ball = world.CreateNode("Ball");
  ball.SetPosition(kFace + Vec3(0, 0.2f, 0));
  // With a radius of 0.02 the ball reaches as far as a patch does along the sweep, so it is
  // ignored for its kind of collider and not for its size.
  ball.AddComponent<eng::SphereCollider>().radius = 0.02f;
  eng::Node& stray = world.CreateNode("StrayBox");
  stray.SetPosition(kFace + Vec3(0.2f, 0.2f, 0));
  stray.AddComponent<eng::BoxCollider>().size = Vec3(0.04f);
  Draw();
  SweepOver(ball.position());
  EXPECT_EQ(clippers->TotalPatches, 3);
  SweepOver(stray.position());
  EXPECT_EQ(clippers->TotalPatches, 2) << "a box outside the beard counts too";
}

TEST_F(ClippersTest, ABeardWithoutPatchesEndsOneSecondAfterTheTaskStarts) {
  for (size_t i = patches->childCount(); i > 0; --i)
    world.DestroyImmediate(patches->child(static_cast<long long>(i - 1)));
  // Draw is not used here: its 1.1 s would already contain the end that is to be timed. This frame
  // lets the controller collect its rest places before the selection.
  Frame();
  tools->toolsSelection(Tools::Clipper, true);
  clippers->SetEnabled(true);
  int frames = 0;
  while (completions == 0 && frames < 200) {
    Frame();
    ++frames;
  }
  EXPECT_NEAR(frames, 51, 1) << "the creation step, then 1 s";
  EXPECT_FALSE(tool->activeSelf());
}

TEST_F(ClippersTest, AClipperWithNoParentStillEndsTheVisitOnce) {
  // The end of the task normally hides the blade's parent. Without one, completing once and
  // disabling itself is all that can be checked.
  blade->SetParent(nullptr);
  for (size_t i = patches->childCount(); i > 0; --i)
    world.DestroyImmediate(patches->child(static_cast<long long>(i - 1)));
  Draw();
  // The closing can already fall within the 1.1 s of Draw; the extra time is there to catch a
  // second one.
  Seconds(3);
  EXPECT_EQ(completions, 1);
  EXPECT_FALSE(clippers->enabled());
}

TEST_F(ClippersTest, AMissingBeardIsReportedNamingTheField) {
  // Cleared before the clipper is enabled, since the field is read at its start.
  clippers->Beard.reset();
  Draw();
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Clippers on /Tools/clippers/Blade (Start): Beard is not set"))
      << ErrorLines();
}

}  // namespace
