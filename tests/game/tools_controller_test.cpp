// The tool controller: rest positions from the customer's reference set, the selection
// table, the pointer drag, the highlighter's point detection and hover feedback, the
// needle or loop lock, and the movement clamp.
#include <gtest/gtest.h>

#include "tests/game/tools_test_support.h"

namespace {

using namespace toolstest;

class ToolsControllerTest : public Salon {
 protected:
  // One point group of three points on the face, 0.1 apart; point `selected` is the one
  // to pierce. Each point: tag "PinPoint", rest scale 0.5, a box collider, a mesh and an
  // inactive attachment node as child 0.
  void AddPoints(int selected = 1) {
    eng::Node& root = world.CreateNode("PinPoints");
    group = &world.CreateNode("Group0", &root);
    group->AddComponent<ToolRotaionValue>().rotationValue = {0, 0, 30};
    for (int i = 0; i < 3; ++i) {
      eng::Node& p = world.CreateNode("Point" + std::to_string(i), group);
      p.SetPosition(kFace + Vec3(-0.1f + 0.1f * static_cast<float>(i), 0, 0));
      p.SetTag("PinPoint");
      p.SetLocalScale(Vec3(0.5f));
      p.AddComponent<eng::BoxCollider>().size = Vec3(0.04f);
      p.AddComponent<eng::MeshRenderer>();
      eng::Node& a = world.CreateNode("Attach", &p);
      a.AddComponent<eng::MeshRenderer>();
      a.SetActive(false);
      points.push_back(&p);
      attach.push_back(&a);
    }
    Manager::selectedPoint = selected;
    manager->selectedPointTransform = attach[static_cast<size_t>(selected)];
  }

  // Selects the highlighter and waits for its tween to the rest place to end.
  void SelectHighlighter() {
    Frame();
    tools->toolsSelection(Tools::Highlighter, true);
    Seconds(1.1);
  }
  // Puts the highlighter so that its tip is over `xy` and runs one frame (one fixed step).
  void HoverAt(Vec3 xy) {
    Tool(Tools::Highlighter).SetPosition({xy.x, xy.y, -0.5f});
    Frame();
  }

  eng::Node* group = nullptr;
  std::vector<eng::Node*> points, attach;
};

TEST_F(ToolsControllerTest, CollectsTheCustomersToolPlacesInChildOrderAtCreation) {
  Frame();
  ASSERT_EQ(tools->ToolsPositions.size(), 9u);
  for (size_t i = 0; i < 9; ++i) EXPECT_EQ(tools->ToolsPositions[i].get(), places[i]) << i;
  EXPECT_FALSE(tools->selectedToolTransform);
  EXPECT_FALSE(tools->readyToStart);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

TEST_F(ToolsControllerTest, EachToolGoesToItsRestPlaceWithItsClampAndNeedleTimer) {
  Frame();
  for (int t = 0; t <= 9; ++t) {
    const Tools tool = static_cast<Tools>(t);
    SCOPED_TRACE(ToolsController::FieldOf(tool));
    tools->toolsSelection(tool, t % 2 == 0);  // the front flag changes nothing
    EXPECT_EQ(tools->selectedTool, tool);
    EXPECT_EQ(tools->selectedToolTransform.get(), &Tool(tool));
    const Vec3 rest = places[static_cast<size_t>(RestEntry(tool))]->position();
    EXPECT_TRUE(Near(tools->positionToMove, rest)) << Str(tools->positionToMove);
    const bool pointer = tool == Tools::Niddle || tool == Tools::Loop;
    EXPECT_EQ(tools->IsInvoking("niddleFunctionalityOn"), pointer);
    tools->CancelInvoke("niddleFunctionalityOn");
    auto* clamp = Tool(tool).GetComponent<MovementClamper>();
    EXPECT_EQ(clamp != nullptr && clamp->enabled(), Clamped(tool));
    EXPECT_EQ(LiveCamera(), 0) << "no selection outside the eye points changes the camera";
    Seconds(1.02);
    EXPECT_TRUE(Near(Tool(tool).position(), rest)) << Str(Tool(tool).position());
  }
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

TEST_F(ToolsControllerTest, TheHighlighterForAnEyePointGoesToTheEyePlaceAndCamera) {
  struct Case {
    _selectedPinPoints eye;
    int entry;
    int camera;
  };
  const Case cases[] = {{_selectedPinPoints::NotSelected, 0, 0},
                        {_selectedPinPoints::LeftEye, 1, 3},
                        {_selectedPinPoints::RightEye, 2, 2}};
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.eye));
    rig->AssignCameraPriority(0);
    manager->selectedPinPoint = c.eye;
    tools->toolsSelection(Tools::Highlighter, true);
    EXPECT_EQ(LiveCamera(), c.camera);
    Seconds(1.02);
    EXPECT_TRUE(Near(Tool(Tools::Highlighter).position(), places[static_cast<size_t>(c.entry)]->position()));
  }
}

TEST_F(ToolsControllerTest, SetupHolesAreReportedNamingTheControllerAndNothingMoves) {
  Frame();
  const Vec3 before = Tool(Tools::Clipper).position();
  tools->ToolsPositions.resize(5);
  std::string e = ErrorOf([&] { tools->toolsSelection(Tools::Clipper, true); });
  EXPECT_NE(e.find("ToolsController on /Tools"), std::string::npos) << e;
  EXPECT_NE(e.find("ToolsPositions has no entry 8 (5 rest positions)"), std::string::npos) << e;
  // The eye place is as short: entry 2 is there, so cut deeper.
  tools->ToolsPositions.resize(1);
  manager->selectedPinPoint = _selectedPinPoints::RightEye;
  e = ErrorOf([&] { tools->toolsSelection(Tools::Highlighter, true); });
  EXPECT_NE(e.find("has no entry 2"), std::string::npos) << e;
  tools->ToolsPositions.clear();
  e = ErrorOf([&] { tools->toolsSelection(Tools::PinchMachine, true); });
  EXPECT_NE(e.find("has no entry 0 (0 rest positions)"), std::string::npos) << e;

  tools->ToolsPositions.assign(places.begin(), places.end());
  tools->bottle.reset();
  e = ErrorOf([&] { tools->toolsSelection(Tools::Bottle, true); });
  EXPECT_NE(e.find("tool node bottle is not set"), std::string::npos) << e;
  Seconds(1.1);
  EXPECT_TRUE(Near(Tool(Tools::Clipper).position(), before)) << "a failed selection does not tween";
  EXPECT_EQ(Errors(), 0u) << "nothing else fails afterwards:\n" << ErrorLines();
}

TEST_F(ToolsControllerTest, AMissingRigOrPlaceGroupIsLoggedAtCreation) {
  CamController::instance.reset();
  Frame();
  EXPECT_TRUE(
      cap.Contains(eng::log::Level::Error, "ToolsController on /Tools (Start): CamController.instance is not set"))
      << ErrorLines();
  EXPECT_TRUE(tools->ToolsPositions.empty());
  Frames(3);
  EXPECT_EQ(Errors(), 1u) << ErrorLines();
}

TEST_F(ToolsControllerTest, AReferenceSetWithoutItsPlaceGroupIsLoggedNamingTheSet) {
  world.DestroyImmediate(*toolPlaces);
  Frame();
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "ToolsController on /Tools (Start)")) << ErrorLines();
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/ReferenceTransforms/Set0")) << ErrorLines();
}

TEST_F(ToolsControllerTest, ThePointerDragMovesTheToolByPixelsOver3000InXAndYOnly) {
  Frame();
  tools->toolsSelection(Tools::PinchMachine, true);
  Seconds(1.1);
  eng::Node& tool = Tool(Tools::PinchMachine);
  const Vec3 start = tool.position();
  PressAt({100, 100});
  EXPECT_TRUE(Near(tool.position(), start)) << "the press frame never moves the tool";
  HoldAt({400, 250});
  EXPECT_TRUE(Near(tool.position(), start + Vec3(0.1f, 0.05f, 0))) << Str(tool.position());
  HoldAt({100, 100});
  EXPECT_TRUE(Near(tool.position(), start)) << Str(tool.position());
  ReleaseAt({700, 700});
  input.Move({1000, 1000});
  Frame();
  EXPECT_TRUE(Near(tool.position(), start)) << "no drag once released";
  EXPECT_FLOAT_EQ(tool.position().z, start.z);
}

TEST_F(ToolsControllerTest, TwoFingersClearTheDragAndAReleaseThenIsNotReported) {
  AddPoints();
  SelectHighlighter();
  HoverAt(points[1]->position());
  ASSERT_EQ(tools->lastDetectedPoint.get(), points[1]);
  eng::Node& tool = Tool(Tools::Highlighter);
  const Vec3 start = tool.position();
  PressAt({100, 100});
  input.Push({{160, 100}, true, 2});
  Frame();
  EXPECT_FALSE(tools->isMouseDown);
  EXPECT_EQ(tools->inititialPosition, Vec3(0));
  EXPECT_EQ(tools->nextPosition, Vec3(0));
  EXPECT_TRUE(Near(tool.position(), start));
  // Back to one finger without a new press: the drag stays cleared.
  HoldAt({400, 100});
  EXPECT_TRUE(Near(tool.position(), start));
  // Lifted while two fingers are down: the director hears nothing.
  input.Push({{400, 100}, true, 2});
  input.Push({{400, 100}, false, 2});
  Frames(2);
  EXPECT_FALSE(Manager::isPointPlaced);
  EXPECT_EQ(Source(&AudioManager::pinPoint).playCount(), 0);
  EXPECT_EQ(tools->lastDetectedPoint.get(), points[1]);
}

TEST_F(ToolsControllerTest, AReleaseOverTheRightPointIsReportedAndTheDirectorMarksIt) {
  AddPoints();
  SelectHighlighter();
  HoverAt(points[1]->position());
  PressAt({100, 100});
  ReleaseAt({100, 100});
  EXPECT_TRUE(Manager::isPointPlaced) << ErrorLines();
  EXPECT_EQ(Source(&AudioManager::pinPoint).playCount(), 1);
  EXPECT_EQ(tools->selectedTool, Tools::Loop) << "a front point takes the loop";
  EXPECT_FALSE(points[0]->activeSelf());
  EXPECT_FALSE(points[2]->activeSelf());
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

TEST_F(ToolsControllerTest, TheLockStopsTheDragAndThePointerStateStaysAsItWas) {
  Frame();
  tools->toolsSelection(Tools::PinchMachine, true);
  Seconds(1.1);
  eng::Node& tool = Tool(Tools::PinchMachine);
  const Vec3 start = tool.position();
  Manager::isPointPlaced = true;
  PressAt({100, 100});
  HoldAt({400, 400});
  EXPECT_TRUE(Near(tool.position(), start));
  EXPECT_FALSE(tools->isMouseDown) << "the press was not seen";
}

TEST_F(ToolsControllerTest, HoverGrowsThePointAndShowsOnlyThePointToPierce) {
  AddPoints(/*selected=*/1);
  SelectHighlighter();
  HoverAt(points[1]->position());
  EXPECT_EQ(tools->lastDetectedPoint.get(), points[1]);
  EXPECT_EQ(tools->previousPoint.get(), points[1]);
  EXPECT_EQ(points[1]->localScale(), Vec3(0.7f));
  EXPECT_TRUE(attach[1]->activeSelf());

  // Straight onto another point: the first shrinks and hides its attachment node; the
  // wrong point grows but shows nothing.
  HoverAt(points[2]->position());
  EXPECT_EQ(tools->lastDetectedPoint.get(), points[2]);
  EXPECT_EQ(points[1]->localScale(), Vec3(0.5f));
  EXPECT_FALSE(attach[1]->activeSelf());
  EXPECT_EQ(points[2]->localScale(), Vec3(0.7f));
  EXPECT_FALSE(attach[2]->activeSelf());

  // Off every collider: shrunk and forgotten.
  HoverAt(kFace + Vec3(0.3f, 0.3f, 0));
  EXPECT_EQ(points[2]->localScale(), Vec3(0.5f));
  EXPECT_FALSE(tools->lastDetectedPoint);
  EXPECT_FALSE(tools->previousPoint);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

TEST_F(ToolsControllerTest, AFarUntaggedHitLeavesTheDetectionButANearOneIsAccepted) {
  AddPoints(/*selected=*/1);
  eng::Node& face = world.CreateNode("Face");
  // Its origin (what the distance test reads) is far from the point to pierce.
  face.SetPosition(kFace + Vec3(1, 1, 0.5f));
  face.AddComponent<eng::BoxCollider>().size = {4, 4, 0.1f};
  SelectHighlighter();
  HoverAt(points[0]->position());
  ASSERT_EQ(tools->lastDetectedPoint.get(), points[0]);
  HoverAt(kFace + Vec3(0.3f, 0.3f, 0));  // hits the face, far from the point to pierce
  EXPECT_EQ(tools->lastDetectedPoint.get(), points[0]);
  EXPECT_EQ(points[0]->localScale(), Vec3(0.7f));

  // An untagged collider within 0.03 of the point to pierce counts as the point.
  points[1]->SetTag("Untagged");
  HoverAt(points[1]->position() + Vec3(0.005f, 0, 0));
  EXPECT_EQ(tools->lastDetectedPoint.get(), points[1]);
  EXPECT_EQ(points[0]->localScale(), Vec3(0.5f));
  EXPECT_TRUE(attach[1]->activeSelf());

  // Within means strictly below 0.03: a small untagged collider at exactly 0.03 of the
  // point to pierce is not the point, one just below is.
  Tool(Tools::Highlighter).RequireComponent<MovementClamper>().SetEnabled(false);
  points[1]->SetPosition({0, kFace.y, 0});
  eng::Node& near = world.CreateNode("Near");
  near.AddComponent<eng::BoxCollider>().size = Vec3(0.01f);
  for (const EdgeCase& e : EdgeOf(0.03f)) {
    SCOPED_TRACE(e.label);
    HoverAt({10, 10, 0});  // off every collider: the detection is forgotten
    ASSERT_FALSE(tools->lastDetectedPoint);
    near.SetPosition({e.offset, kFace.y, 0});
    ASSERT_EQ(eng::XYDistance(near.position(), attach[1]->position()), e.offset);
    HoverAt(near.position());
    ASSERT_EQ(tools->hit.node.get(), &near) << "the ray reaches the collider either way";
    EXPECT_EQ(tools->lastDetectedPoint.get() == &near, e.inside);
  }
}

// The needle rests on the detected point; it locks only when 2 s have passed since its
// selection, at the first fixed step after the delayed call.
TEST_F(ToolsControllerTest, TheNeedleLocksOnlyAfterTheDelayAtTheFirstFixedStep) {
  AddPoints();
  Frame();
  places[4]->SetPosition(points[1]->position() + Vec3(0, 0, -0.3f));
  tools->lastDetectedPoint = points[1];
  tools->toolsSelection(Tools::Niddle, true);
  const uint64_t selectedAt = world.frameCount();
  uint64_t readyAt = 0, lockedAt = 0;
  for (int i = 0; i < 150 && !lockedAt; ++i) {
    Frame();
    if (!readyAt && tools->readyToStart) readyAt = world.frameCount();
    if (!lockedAt && Manager::isPointPlaced) lockedAt = world.frameCount();
  }
  ASSERT_NE(readyAt, 0u);
  EXPECT_EQ(readyAt - selectedAt, 100u) << "2 s of 0.02 s frames";
  EXPECT_EQ(lockedAt, readyAt + 1);
  EXPECT_EQ(Tool(Tools::Niddle).position(), points[1]->position()) << "exactly on the point, z included";
  EXPECT_TRUE(Tool(Tools::Niddle).RequireComponent<NiddleControls>().enabled());
}

TEST_F(ToolsControllerTest, TheLockNeedsLessThan001InXAndYWhateverTheDepth) {
  struct Case {
    Vec3 offset;
    bool locks;
  };
  const Case cases[] = {
      {{0.0099f, 0, 0}, true},  {{0, -0.0099f, 2}, true},       {{0.0072f, 0.0069f, 0}, true},
      {{0.0101f, 0, 0}, false}, {{0.0071f, 0.0072f, 0}, false}, {{0, 0.02f, 0}, false},
  };
  AddPoints();
  Frame();
  tools->lastDetectedPoint = points[1];
  tools->toolsSelection(Tools::Loop, true);
  Seconds(2.1);
  ASSERT_TRUE(tools->readyToStart);
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.offset));
    Manager::isPointPlaced = false;
    Tool(Tools::Loop).SetPosition(points[1]->position() + c.offset);
    Frame();
    EXPECT_EQ(Manager::isPointPlaced, c.locks);
  }
  Tool(Tools::Loop).RequireComponent<MovementClamper>().SetEnabled(false);
  points[1]->SetPosition({0, kFace.y, 0});
  for (const EdgeCase& e : EdgeOf(0.01f)) {
    SCOPED_TRACE(e.label);
    Manager::isPointPlaced = false;
    Tool(Tools::Loop).SetPosition({e.offset, kFace.y, -0.5f});
    ASSERT_EQ(eng::XYDistance(Tool(Tools::Loop).position(), points[1]->position()), e.offset);
    Frame();
    EXPECT_EQ(Manager::isPointPlaced, e.inside);
  }
}

TEST_F(ToolsControllerTest, WithoutADetectedPointTheNeedleNeverLocks) {
  Frame();
  places[4]->SetPosition(kFace);
  tools->toolsSelection(Tools::Niddle, true);
  Seconds(3);
  EXPECT_TRUE(tools->readyToStart);
  EXPECT_FALSE(Manager::isPointPlaced);
  EXPECT_EQ(Errors(), 0u) << ErrorLines();
}

TEST_F(ToolsControllerTest, TheClampKeepsATweenedOrDraggedToolInsideTheBox) {
  struct Case {
    Vec3 rest, expected;
  };
  const Case cases[] = {
      {{0, 0, 4}, {-1.5f, 2.5f, 4}},
      {{-9, 9, -1}, {-2.5f, 3.5f, -1}},
      {{-2, 3.2f, 0.5f}, {-2, 3.2f, 0.5f}},
  };
  // Where each rendered frame shows the bottle: never outside the box, not even while a
  // tween pulls it towards a place outside.
  size_t framesShown = 0, framesOutside = 0;
  engine.AddRenderHook([&, bottle = eng::Ref<eng::Node>(&Tool(Tools::Bottle))] {
    if (!bottle) return;
    const Vec3 p = bottle->position();
    ++framesShown;
    if (p.x < MovementClamper::kMinX || p.x > MovementClamper::kMaxX || p.y < MovementClamper::kMinY ||
        p.y > MovementClamper::kMaxY) {
      ++framesOutside;
      ADD_FAILURE() << "frame " << world.frameCount() << " shows the bottle at " << Str(p);
    }
  });
  Frame();
  for (const Case& c : cases) {
    SCOPED_TRACE(Str(c.rest));
    places[5]->SetPosition(c.rest);
    tools->toolsSelection(Tools::Bottle, true);
    Seconds(1.1);
    EXPECT_TRUE(Near(Tool(Tools::Bottle).position(), c.expected)) << Str(Tool(Tools::Bottle).position());
  }
  // A drag past the edge stays at the edge.
  PressAt({0, 0});
  HoldAt({3000, 0});
  Frame();
  EXPECT_FLOAT_EQ(Tool(Tools::Bottle).position().x, -1.5f);
  EXPECT_EQ(framesOutside, 0u);
  EXPECT_GE(framesShown, 3u * 55u);
  // An unclamped tool is free.
  places[0]->SetPosition({5, 5, 0});
  tools->toolsSelection(Tools::Tweezer, true);
  Seconds(1.1);
  EXPECT_TRUE(Near(Tool(Tools::Tweezer).position(), {5, 5, 0}));
}

TEST_F(ToolsControllerTest, TheDelayedShrinkTakesScaleChangeOffTheToolAfter2s) {
  Frame();
  tools->ScaleChange = {0.25f, 0.5f, 0};
  tools->toolsSelection(Tools::Tweezer, true);
  ASSERT_TRUE(tools->StartCoroutine("Delayed"));
  Seconds(1.9);
  EXPECT_EQ(Tool(Tools::Tweezer).localScale(), Vec3(1));
  Seconds(0.2);
  EXPECT_EQ(Tool(Tools::Tweezer).localScale(), Vec3(0.75f, 0.5f, 1));
}

}  // namespace
