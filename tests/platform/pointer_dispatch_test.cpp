// Pointer events on colliders through the engine's frame: the press goes to the nearest
// collider the main camera's ray meets, is held while the button is down, released when
// it goes up, and a click is a release over the collider that was pressed.
#include <gtest/gtest.h>

#include <string>

#include "platform/input/input.h"
#include "platform/render/camera.h"
#include "tests/platform/physics_test_support.h"

namespace physicstest {
namespace {

// Plays a scripted pointer through the engine's frames and checks which node's journal records the
// press, hold, release and click. A test first builds its nodes with Box and Listen, then queues
// input steps, and Frames plays one step per frame before the journal is read. The frame count
// therefore has to cover the whole script. The fixture supplies the camera whose rays find the
// colliders, and turns world positions into the screen points the script needs.
class PointerTest : public PhysicsTest {
 public:
  PointerTest() {
    engine.input().SetSource(&input);
    // Ten units back and looking down +z, so a node at the origin sits at the screen's centre and
    // a unit box there shows its front face 9.5 away.
    eng::Node& cam = Node("Main Camera", {0, 0, -10});
    cam.SetTag("MainCamera");
    cam.AddComponent<eng::Camera>();
  }
  eng::Vec2 Centre() const { return {engine.screen().width / 2.0f, engine.screen().height / 2.0f}; }
  // Needs a node tagged MainCamera, since the result of Main is used without a check.
  eng::Vec2 ScreenOf(const eng::Node& n) const {
    Vec3 s = eng::Camera::Main(engine)->WorldToScreenPoint(n.position());
    return {s.x, s.y};
  }
  eng::ScriptedInput input;
};

TEST_F(PointerTest, PressHeldAndReleaseReachTheColliderUnderThePointer) {
  eng::Node& piece = Node("Piece");
  Box(piece, Vec3(1));
  Listen(piece);
  eng::Node& other = Node("Other", {3, 0, 0});
  Box(other, Vec3(1));
  Listen(other);
  const eng::Vec2 at = Centre();
  input.Move(at);
  input.Press(at);
  input.Hold(at + eng::Vec2(40, 0));
  input.Hold(ScreenOf(other));  // dragged over another collider: the press stays with the piece
  input.Release(ScreenOf(other));
  input.Move(ScreenOf(other));
  // One frame for each of the six steps; the last Move shows that passing over a collider with the
  // button up reports nothing.
  Frames(6);
  EXPECT_EQ(FrameEntries(1), coretest::Journal{});
  // The press frame delivers Held as well as Down, so a press with two Holds gives three Held in
  // all.
  EXPECT_EQ(FrameEntries(2), (coretest::Journal{"Piece:Down", "Piece:Held"}));
  EXPECT_EQ(FrameEntries(3), (coretest::Journal{"Piece:Held"}));
  EXPECT_EQ(FrameEntries(4), (coretest::Journal{"Piece:Held"}));
  EXPECT_EQ(FrameEntries(5), (coretest::Journal{"Piece:Up"}));
  EXPECT_EQ(FrameEntries(6), coretest::Journal{});
  EXPECT_EQ(CountOf("Other:Down") + CountOf("Other:Held") + CountOf("Other:Up"), 0u);
}

struct PressCase {
  const char* label;
  // Runs once "Target" exists and before any frame, so it can add nodes in front or change the
  // camera.
  std::function<void(PointerTest&)> build;  // around a box "Target" at the origin
  std::string expected;                     // node that gets Down; "" none
};

class Presses : public PointerTest, public ::testing::WithParamInterface<PressCase> {};

TEST_P(Presses, GoToTheNearestColliderTheCameraRaySees) {
  eng::Node& target = Node("Target");
  Box(target, Vec3(1));
  Listen(target);
  GetParam().build(*this);
  input.Move(Centre());
  input.Press(Centre());
  input.Release(Centre());
  Frames(3);
  coretest::Journal downs;
  for (auto& e : Events())
    if (e.ends_with(":Down")) downs.push_back(e);
  if (GetParam().expected.empty()) {
    EXPECT_TRUE(downs.empty());
  } else {
    // Comparing the whole list also fails if a second node gets a Down from the same press.
    EXPECT_EQ(downs, coretest::Journal{GetParam().expected + ":Down"});
    EXPECT_EQ(CountOf(GetParam().expected + ":Up"), 1u);
  }
}

const PressCase kPresses[] = {
    {"Plain", [](PointerTest&) {}, "Target"},
    {"NearerColliderInFront",
     [](PointerTest& t) {
       // Listen returns the Contacts, and node() leads back from it to the node, which gets a
       // collider of default size.
       t.Listen(t.Node("Front", {0, 0, -2})).node().AddComponent<eng::BoxCollider>();
     },
     "Front"},
    {"TriggerColliderIsTappable",  // a loose object of a bonus level
     [](PointerTest& t) {
       eng::Node& n = t.Node("Loose", {0, 0, -2});
       // Its front face is at z = -2.5, 7.5 from the camera against 9.5 for Target, so the trigger
       // wins by distance.
       t.Box(n, Vec3(1), true);
       // Kinematic, so gravity does not move it out of the ray before the press.
       n.AddComponent<eng::RigidBody>().isKinematic = true;
       t.Listen(n);
     },
     "Loose"},
    {"DisabledColliderInFrontIsSeenThrough",
     [](PointerTest& t) {
       eng::Node& n = t.Node("Off", {0, 0, -2});
       t.Box(n).SetEnabled(false);
       // Listens although no event is due, so a press wrongly sent here would show up as
       // "Off:Down".
       t.Listen(n);
     },
     "Target"},
    {"IgnoreRaycastLayerInFront",
     [](PointerTest& t) {
       eng::Node& n = t.Node("Ignored", {0, 0, -2});
       n.SetLayer(eng::Physics::kIgnoreRaycastLayer);
       t.Box(n);
       t.Listen(n);
     },
     "Target"},
    {"NoMainCamera", [](PointerTest& t) { t.world.Find("Main Camera")->SetTag("Untagged"); }, ""},
    {"BehindTheCamera",
     [](PointerTest& t) {
       // The camera still faces +z, which leaves Target ten units behind it.
       t.world.Find("Main Camera")->SetPosition({0, 0, 10});
     },
     ""},
};

// The label becomes part of the test's name, so it must be unique and hold only letters, digits
// and underscores.
INSTANTIATE_TEST_SUITE_P(Cases, Presses, ::testing::ValuesIn(kPresses),
                         [](const auto& test) { return std::string(test.param.label); });

// A click is a release over the collider that was pressed, as a button's: a finger that
// slid off (onto another collider or onto nothing) only releases.
struct ClickCase {
  const char* label;
  // Must not be empty: the release happens at its last point.
  std::vector<Vec3> path;  // where the finger is held after the press on "Target", then released
  bool clicks;
};

class Clicks : public PointerTest, public ::testing::WithParamInterface<ClickCase> {};

TEST_P(Clicks, ComeOnlyFromAReleaseOverThePressedCollider) {
  eng::Node& target = Node("Target");
  Box(target, Vec3(1));
  Listen(target);
  eng::Node& other = Node("Other", {3, 0, 0});
  Box(other, Vec3(1));
  Listen(other);
  auto screenOf = [&](Vec3 p) {
    const Vec3 s = eng::Camera::Main(engine)->WorldToScreenPoint(p);
    return eng::Vec2(s.x, s.y);
  };
  input.Move(Centre());
  input.Press(Centre());
  for (Vec3 p : GetParam().path) input.Hold(screenOf(p));
  input.Release(screenOf(GetParam().path.back()));
  // Move, Press and Release take three frames and each held point one more: SlidOffAndBack has
  // three points and runs six.
  Frames(static_cast<int>(GetParam().path.size()) + 3);
  EXPECT_EQ(CountOf("Target:Up"), 1u);
  EXPECT_EQ(CountOf("Target:Click"), GetParam().clicks ? 1u : 0u);
  EXPECT_EQ(CountOf("Other:Click") + CountOf("Other:Up"), 0u);
  if (GetParam().clicks) {
    // The reference keeps the returned copy alive, so both searches walk the same journal.
    const auto& j = Events();
    EXPECT_LT(std::find(j.begin(), j.end(), "Target:Up"), std::find(j.begin(), j.end(), "Target:Click"));
  }
}

// Target spans x from -0.5 to 0.5 and Other from 2.5 to 3.5, so 0.4 is still on Target, 1.5 falls
// in the gap and 3 is on Other.
const ClickCase kClicks[] = {
    {"ReleasedWhereItWasPressed", {Vec3(0)}, true},
    {"ReleasedElsewhereOnIt", {Vec3(0.4f, -0.4f, 0)}, true},
    {"SlidOffOntoNothing", {Vec3(1.5f, 0, 0)}, false},
    {"SlidOffOntoAnotherCollider", {Vec3(3, 0, 0)}, false},
    {"SlidOffAndBack", {Vec3(3, 0, 0), Vec3(1.5f, 0, 0), Vec3(0.1f, 0, 0)}, true},
};

INSTANTIATE_TEST_SUITE_P(Cases, Clicks, ::testing::ValuesIn(kClicks),
                         [](const auto& test) { return std::string(test.param.label); });

TEST_F(PointerTest, APieceThatDisablesItsColliderOnPressStillGetsHeldAndRelease) {
  // A jewellery piece: the press turns its collider off, the drag moves it by the pointer.
  eng::Node& piece = Node("Piece");
  auto& box = Box(piece, Vec3(1));
  Contacts& c = Listen(piece);
  eng::Vec2 last{0};
  c.onPointer = [&](Contacts& self) {
    eng::Input& in = engine.input();
    // Tested before held() because the press frame calls this twice, for Down and for Held; both
    // calls then only set the starting point and move nothing.
    if (in.pressed()) {
      box.SetEnabled(false);
      last = in.position();
    } else if (in.held()) {
      eng::Vec2 d = in.position() - last;
      last = in.position();
      // 3000 pixels make one unit: three steps of 100 pixels move the piece by 0.1.
      self.node().SetPosition(self.node().position() + Vec3(d.x, d.y, 0) / 3000.0f);
    }
  };
  input.Move(Centre());
  input.Press(Centre());
  for (int i = 1; i <= 3; ++i) input.Hold(Centre() + eng::Vec2(100.0f * i, 0));
  input.Release(Centre() + eng::Vec2(300, 0));
  Frames(6);
  EXPECT_EQ(CountOf("Piece:Down"), 1u);
  // One on the press frame and one for each of the three Holds, all after the collider went off:
  // the press stays with the node without a new hit.
  EXPECT_EQ(CountOf("Piece:Held"), 4u);
  EXPECT_EQ(CountOf("Piece:Up"), 1u);
  EXPECT_NEAR(piece.position().x, 0.1f, 1e-5f);
  // Pressing again where it was finds nothing: its collider is off.
  journal.clear();
  // The piece moved only 0.1, so its box would still cover the centre if it were enabled.
  input.Press(Centre());
  input.Release(Centre());
  Frames(2);
  EXPECT_EQ(CountOf("Piece:Down"), 0u);
}

TEST_F(PointerTest, ANodeDestroyedWhileHeldEndsThePressQuietly) {
  eng::Node& piece = Node("Piece");
  Box(piece, Vec3(1));
  Listen(piece);
  input.Move(Centre());
  input.Press(Centre());
  input.Hold(Centre());
  input.Hold(Centre());
  input.Release(Centre());
  // Plays just the Move and the Press, so the node is destroyed with the button down and both
  // Holds and the Release still to come.
  Frames(2);
  world.Destroy(piece);
  Frames(3);
  EXPECT_EQ(CountOf("Piece:Down"), 1u);
  EXPECT_EQ(CountOf("Piece:Up"), 0u);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

TEST_F(PointerTest, AThrowingPointerCallbackIsLoggedAndTheFrameGoesOn) {
  eng::Node& piece = Node("Piece");
  Box(piece, Vec3(1));
  Contacts& c = Listen(piece);
  // Contacts writes to the journal before calling this, so the events are counted even though
  // every callback throws.
  c.onPointer = [](Contacts&) { throw eng::SetupError("no rack set"); };
  coretest::Probe& after = AddProbe("After");
  input.Move(Centre());
  input.Press(Centre());
  input.Release(Centre());
  Frames(3);
  EXPECT_EQ(CountOf("Piece:Down"), 1u);
  // The throw on Down does not end the press: the release still reaches the piece.
  EXPECT_EQ(CountOf("Piece:Up"), 1u);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "no rack set"));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "/Piece"));
  // The probe updates in all three frames, including those in which a callback threw.
  EXPECT_EQ(CountOf("After:Update"), 3u);
  (void)after;
}

}  // namespace
}  // namespace physicstest
