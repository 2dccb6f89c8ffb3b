// The jewellery rack: a piece pressed, dragged and released near the piercing snaps onto
// it and ends the visit 2 s later; anywhere else it goes home in two 1 s steps. Also the
// UI-driven drag and the random piece of a group.
#include <gtest/gtest.h>

#include "tests/game/tools_test_support.h"

namespace {

using namespace toolstest;

// The fixture keeps home and target close enough for one short drag: the piece rests at (-1.8,
// 2.975, 0) and the piercing at kFace, (-2, 3, 0). The pixel offsets in the tests follow from that
// gap, so moving the rack, the place or the point means working them out again.
class JewelleryTest : public Salon {
 protected:
  // A turn that is not zero, so a piece that came home without its angles restored would show.
  static constexpr Vec3 kPieceEuler{0, 0, 20};

  JewelleryTest() {
    // The director has brought the rack in; one piece sits on its place.
    rack->SetActive(true);
    // The base fixture parks the rack at y = 5. Here it starts at its working height, 2.675, which
    // is also where it must return after a failed placement.
    rack->SetPosition(rackPosition->position());
    place = &world.CreateNode("Place0", rack);
    place->SetLocalPosition({0, 0.3f, 0});
    piece = &world.CreateNode("Piece0", place);
    piece->SetEulerAngles(kPieceEuler);
    // The press finds the piece through this collider, so switching it off is what makes a piece
    // impossible to pick.
    piece->AddComponent<eng::BoxCollider>().size = Vec3(0.06f);
    listener = &piece->AddComponent<MouseListener>();

    // The piercing: the attachment node of the selected point, with its own mesh.
    eng::Node& group = world.CreateNode("Group0");
    eng::Node& point = world.CreateNode("Point0", &group);
    point.SetPosition(kFace);
    attachment = &world.CreateNode("Attach", &point);
    attachMesh = &attachment->AddComponent<eng::MeshRenderer>();
    manager->selectedPointTransform = attachment;
  }

  eng::BoxCollider& Box() { return piece->RequireComponent<eng::BoxCollider>(); }
  float RackY() const { return rack->position().y; }

  // Presses the piece where it is on screen and holds it still for one frame.
  eng::Vec2 Pick() {
    // The pixel is taken before the press and returned, so callers give later pointer positions as
    // offsets from the point where the drag began.
    const eng::Vec2 at = ScreenOf(piece->position());
    PressAt(at);
    return at;
  }

  eng::Node* place = nullptr;
  eng::Node* piece = nullptr;
  MouseListener* listener = nullptr;
  eng::Node* attachment = nullptr;
  eng::MeshRenderer* attachMesh = nullptr;
};

TEST_F(JewelleryTest, CreationKeepsThePiecesHomeAndTheDirectorsRack) {
  Frame();
  EXPECT_EQ(listener->manager.get(), manager);
  EXPECT_EQ(listener->rack.get(), rack);
  EXPECT_EQ(listener->initialEarRingParent.get(), place);
  EXPECT_EQ(listener->initialEarRingLocalPosition, Vec3(0));
  // Angles are compared with a tolerance because they come back from a stored rotation, while the
  // local position was never set and must be exactly zero.
  EXPECT_TRUE(Near(listener->initialEarRingEulerAngle, kPieceEuler, 1e-3f)) << Str(listener->initialEarRingEulerAngle);
}

TEST_F(JewelleryTest, ADragOntoThePiercingSnapsThePieceAndEndsTheVisit2sLater) {
  Frame();
  const eng::Vec2 at = Pick();
  EXPECT_EQ(piece->parent(), nullptr);
  EXPECT_FALSE(Box().enabled());
  // Onto the point: (-0.2, +0.025) world units is (-600, +75) pixels.
  const Vec3 before = piece->position();
  // A stop on the way. The final position must depend on the whole pointer travel, not on how many
  // frames it was split into.
  HoldAt(at + eng::Vec2(-300, 40));
  HoldAt(at + eng::Vec2(-600, 75));
  EXPECT_TRUE(Near(piece->position(), before + Vec3(-0.2f, 0.025f, 0), 1e-4f)) << Str(piece->position());
  const eng::Quat heldRotation = piece->rotation();
  eng::Node& hintPanel = *manager->textHint->node().parent();
  manager->ShowTextHint("Pick jewlery from rack and place on the piercing");
  ReleaseAt(at + eng::Vec2(-600, 75));
  EXPECT_FALSE(hintPanel.activeSelf());  // the hint goes as the piece lands

  EXPECT_EQ(piece->layer(), 9);
  EXPECT_EQ(piece->parent(), attachment);
  EXPECT_FALSE(attachMesh->enabled());
  EXPECT_TRUE(Manager::isPointPlaced);
  EXPECT_EQ(Source(&AudioManager::pinPoint).playCount(), 1);
  // The end of the visit hangs on this delayed call, so it must be pending as soon as the piece
  // lands.
  EXPECT_TRUE(listener->IsInvoking("ResetPosition"));

  // 1 s is 50 frames of 0.02 s: by then the slide onto the attachment is over, but the visit is
  // not.
  Seconds(1.0);
  EXPECT_TRUE(Near(piece->localPosition(), Vec3(0))) << Str(piece->localPosition());
  // The absolute value is needed because a quaternion and its negative are the same rotation, with
  // a dot product of -1.
  EXPECT_NEAR(std::abs(glm::dot(piece->rotation(), heldRotation)), 1, 1e-6f) << "it keeps its rotation";
  EXPECT_FALSE(Box().enabled()) << "placed for good";
  EXPECT_EQ(completions, 0);
  // Set to something other than Front, so the check below proves that completing the visit turned
  // the customer back.
  staging->playerPosition = PlayerController::PlayerPosition::Left;
  Seconds(1.0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(staging->playerPosition, PlayerController::PlayerPosition::Front);
  EXPECT_NEAR(RackY(), 1, 1e-4f) << "after a placement the rack stays down";
  // One more second shows that completion is signalled once and does not repeat.
  Seconds(1.0);
  EXPECT_EQ(completions, 1);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

struct ReleaseCase {
  const char* name;
  Vec3 offset;  // from the attachment node at release
  bool placed;
};

class JewelleryRelease : public JewelleryTest, public ::testing::WithParamInterface<ReleaseCase> {};

// The test is a strict "less than" on the distance in the xy plane; depth is ignored. DeepButClose
// is 0.0707 away in xy and is placed despite z = 3, Diagonal comes to about 0.09998 and just
// passes, and the two cases at exactly 0.1 fail.
TEST_P(JewelleryRelease, OnlyAReleaseCloserThan01InXAndYPlacesThePiece) {
  // At the origin the offsets are the distances exactly, without rounding.
  attachment->parent()->SetPosition(Vec3(0));
  Frame();
  const eng::Vec2 at = Pick();
  // The press has detached the piece and the attachment is at the origin, so this world position
  // is the offset itself.
  piece->SetPosition(GetParam().offset);  // held still, so nothing else moves it
  HoldAt(at);
  ReleaseAt(at);
  EXPECT_EQ(piece->parent() == attachment, GetParam().placed);
  EXPECT_EQ(Manager::isPointPlaced, GetParam().placed);
  // Slightly over 2 s, enough for either ending: the completed visit or both steps of the way
  // home.
  Seconds(2.1);
  EXPECT_EQ(completions, GetParam().placed ? 1 : 0);
  if (!GetParam().placed) {
    EXPECT_EQ(piece->parent(), place);
    EXPECT_TRUE(Box().enabled());
  }
}

INSTANTIATE_TEST_SUITE_P(Distances, JewelleryRelease,
                         ::testing::Values(ReleaseCase{"JustInside", {0.0999f, 0, 0}, true},
                                           ReleaseCase{"Exactly01", {0.1f, 0, 0}, false},
                                           ReleaseCase{"DeepButClose", {0.05f, -0.05f, 3}, true},
                                           ReleaseCase{"BelowAndDeep", {0, -0.1f, -2}, false},
                                           ReleaseCase{"Diagonal", {0.0707f, 0.0707f, 0}, true}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(JewelleryTest, AReleaseAwayGoesHomeInTwoStepsAndCannotBePickedMeanwhile) {
  Frame();
  const eng::Vec2 at = Pick();
  manager->ShowTextHint("Pick jewlery from rack and place on the piercing");
  // The move is (0.03, -0.02) world units, which leaves the piece about 0.23 from the piercing,
  // well beyond the 0.1 limit.
  HoldAt(at + eng::Vec2(90, -60));
  ReleaseAt(at + eng::Vec2(90, -60));
  EXPECT_EQ(piece->parent(), nullptr);
  EXPECT_TRUE(manager->textHint->node().parent()->activeSelf());  // still to do
  EXPECT_FALSE(Box().enabled());

  Seconds(1.0);  // turned back to its angles, now moving home on its place
  EXPECT_EQ(piece->parent(), place);
  EXPECT_TRUE(Near(piece->eulerAngles(), kPieceEuler, 1e-3f)) << Str(piece->eulerAngles());
  EXPECT_FALSE(Box().enabled());
  // A press on it now finds no collider: the rack keeps rising.
  PressAt(ScreenOf(piece->position()));
  ReleaseAt(ScreenOf(piece->position()));
  Seconds(1.0);
  EXPECT_TRUE(Near(piece->localPosition(), Vec3(0))) << Str(piece->localPosition());
  EXPECT_TRUE(Box().enabled());
  EXPECT_NEAR(RackY(), 2.675f, 1e-4f);
  EXPECT_EQ(completions, 0);

  // Home again, it can be picked once more.
  Pick();
  // Losing its parent again proves that the press hit the collider, so the return restored it
  // fully.
  EXPECT_EQ(piece->parent(), nullptr);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

TEST_F(JewelleryTest, PressAndReleaseInPlaceStillLowersAndRaisesTheRack) {
  Manager::isPointPlaced = true;  // the pieces do not look at the tool lock
  Frame();
  const eng::Vec2 at = Pick();
  Seconds(0.5);
  EXPECT_LT(RackY(), 1.5f) << "on its way down to 1";
  ReleaseAt(at);
  Seconds(2.0);
  EXPECT_NEAR(RackY(), 2.675f, 1e-4f);
  EXPECT_EQ(piece->parent(), place);
  // The rack travels only in height; its x must stay that of its working position.
  EXPECT_EQ(rack->position().x, rackPosition->position().x);
}

TEST_F(JewelleryTest, AnAttachmentWithoutAMeshIsReportedAndThePlacementGoesOn) {
  // A sibling of the usual attachment with no offset of its own, so it lies on the same point and
  // differs only in having no mesh to hide.
  eng::Node& bare = world.CreateNode("BareAttach", attachment->parent());
  manager->selectedPointTransform = &bare;
  Frame();
  const eng::Vec2 at = Pick();
  piece->SetPosition(bare.position());
  ReleaseAt(at);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/Group0/Point0/BareAttach: has no MeshRenderer")) << ErrorLines();
  EXPECT_EQ(piece->parent(), &bare);
  Seconds(2.1);
  EXPECT_EQ(completions, 1);
}

TEST_F(JewelleryTest, WithoutAPiercingThePieceGoesHomeAndTheHoleIsReported) {
  // Cleared after the fixture set it. The message names the piece as /Piece0, without the rack,
  // because at release it is still detached.
  manager->selectedPointTransform.reset();
  Frame();
  const eng::Vec2 at = Pick();
  ReleaseAt(at);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error,
                           "MouseListener on /Piece0 (OnPointerUp): the director has no selectedPointTransform"))
      << ErrorLines();
  Seconds(2.1);
  EXPECT_EQ(piece->parent(), place);
  EXPECT_TRUE(Box().enabled());
}

TEST_F(JewelleryTest, WithoutTheRackAPressIsReportedAndThePieceStaysOnItsPlace) {
  // This must come before the first frame, when the listener takes its own reference to the rack.
  // The full path in the message shows that the press stopped before detaching the piece.
  manager->Rack.reset();
  Frame();
  Pick();
  EXPECT_TRUE(
      cap.Contains(eng::log::Level::Error,
                   "MouseListener on /Rack/Place0/Piece0 (OnPointerDown): rack (the director's Rack) is not set"))
      << ErrorLines();
  EXPECT_EQ(piece->parent(), place);
  EXPECT_TRUE(Box().enabled());
}

TEST_F(JewelleryTest, TheUiDragMovesTheChosenPieceByPixelsOver2500WithALift) {
  auto& ui = world.CreateNode("EaringUI").AddComponent<EaringInfo>();
  input.Move({100, 100});
  Frame();
  ASSERT_TRUE(ui.CallMethod("OnBeginDrag"));
  input.Move({350, 600});
  Frame();
  const Vec3 before = piece->position();
  ASSERT_TRUE(ui.CallMethod("Drag"));
  EXPECT_EQ(piece->position(), before) << "no piece chosen: nothing moves";

  EaringInfo::selectedEaring = piece;
  // A second begin takes (350, 600) as the new start, so only the next move counts: (250, 500)
  // pixels. With 2 pixels of lift added to y, the piece moves 250 / 2500 = 0.1 and 502 / 2500 =
  // 0.2008.
  ui.CallMethod("OnBeginDrag");
  input.Move({600, 1100});
  Frame();
  ui.CallMethod("Drag");
  EXPECT_TRUE(Near(piece->position(), before + Vec3(250.0f / 2500, 502.0f / 2500, 0))) << Str(piece->position());
  EXPECT_EQ(ui.difference, Vec3(250, 500, 0));
  ui.CallMethod("EndDrag");
  EXPECT_TRUE(Near(piece->position(), before + Vec3(0.1f, 0.2008f, 0)));
}

TEST_F(JewelleryTest, RandomSelectionShowsOneDrawnPieceAndLeavesTheOthers) {
  for (int want = 0; want < 4; ++want) {
    SCOPED_TRACE(want);
    eng::Node& earrings = world.CreateNode("Earrings" + std::to_string(want));
    // Only the last child starts active. It must stay so whichever piece is drawn, which shows
    // that the selection switches one on and hides none.
    for (int i = 0; i < 4; ++i) world.CreateNode("E" + std::to_string(i), &earrings).SetActive(i == 3);
    earrings.AddComponent<RandomEaringSelection>();
    // Seeded just before the frame in which the component starts and draws, because the earlier
    // groups have already used up numbers from the same generator.
    world.random().Seed(SeedDrawing(4, want));
    Frame();
    for (int i = 0; i < 4; ++i) EXPECT_EQ(earrings.child(i).activeSelf(), i == want || i == 3) << i;
  }
}

TEST_F(JewelleryTest, AnEmptyEarringGroupIsReportedNamingIt) {
  world.CreateNode("Earrings").AddComponent<RandomEaringSelection>();
  // Two frames and a count of one show that the empty group is reported once, not on every frame.
  Frames(2);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error,
                           "RandomEaringSelection on /Earrings (Start): no child pieces to choose from"))
      << ErrorLines();
  EXPECT_EQ(Errors(), 1u);
}

}  // namespace
