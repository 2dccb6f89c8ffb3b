// The staging: walk in, turn, sit (exact seat at any frame rate), hand-over to the
// director and the start button, the turns during a piercing and the stand-up.
#include "platform/animation/animator.h"
#include "tests/game/salon_scene_test.h"

namespace salontest {
namespace {

using Pos = PlayerController::PlayerPosition;

// Records the model's pose as each frame's Update sees it (after the previous frame's
// end-of-frame step).
class PoseProbe : public eng::Behaviour {
  ENG_BEHAVIOUR(PoseProbe)
 public:
  // Asked again on each Update, because the character may not exist yet. A null result skips the
  // frame, so recording starts with the first frame that has a model.
  std::function<eng::Node*()> model;
  // Filled in pairs, so index i means the same frame in both. Frames without a model leave no
  // entry.
  std::vector<eng::Vec3> positions, angles;
  void Update() override {
    if (eng::Node* m = model()) {
      positions.push_back(m->position());
      angles.push_back(m->eulerAngles());
    }
  }
};

struct WalkIn {
  const char* name;
  eng::Vec3 start;
  // Degrees about y. The walk-in ends at 180.
  float yaw;
  float dt;
  // Which parts of the walk-in the start pose calls for: x changes, yaw changes and z changes.
  // Each must match what the probe saw, so an unneeded move fails as surely as a missing one.
  bool walks, turns, backs;
};

class StagingWalkIn : public SalonTest, public ::testing::WithParamInterface<WalkIn> {};

TEST_P(StagingWalkIn, EndsExactlyOnTheSeatThenHandsOver) {
  const WalkIn& c = GetParam();
  options.startPosition = c.start;
  options.startYaw = c.yaw;
  PoseProbe* probe = nullptr;
  // The hook holds the local probe by reference, so it has to run while this test body is alive.
  // LoadSalon follows in the same scope.
  options.afterBuild = [&](eng::World& w) {
    probe = &w.CreateNode("Probe").AddComponent<PoseProbe>();
    probe->model = [this] { return CharacterSelection::instance ? &model() : nullptr; };
  };
  LoadSalon(11);

  // Each frame until the director is enabled, the start button stays hidden; the frame
  // that enables it shows the button.
  bool sawSeat = false;
  // The cap turns a walk-in that never ends into a failed assertion instead of a hang. At 1/144 s
  // a frame, 5000 frames are still about 34 s of scene time.
  for (int i = 0; i < 5000 && !sawSeat; ++i) {
    Frame(c.dt);
    const bool enabled = s.manager->enabled();
    EXPECT_EQ(s.startButton->activeSelf(), enabled) << "frame " << i;
    sawSeat = enabled;
  }
  ASSERT_TRUE(sawSeat);
  EXPECT_FALSE(s.manager->started()) << "the director's creation step comes the frame after it is enabled";
  // Compared exactly: the walk must finish on the seat constant itself, whatever overshoot the
  // frame length would give. Only the angles get a tolerance.
  EXPECT_EQ(model().position(), PlayerController::kSeatPosition);
  EXPECT_NEAR(model().eulerAngles().x, 0, 1e-4);
  EXPECT_NEAR(model().eulerAngles().y, 180, 1e-4);
  EXPECT_NEAR(model().eulerAngles().z, 0, 1e-4);
  EXPECT_THAT(model().GetComponent<eng::Animator>()->triggersSet(), ::testing::ElementsAre("sit"));

  // What moved on the way, seen from the frames before the snap.
  ASSERT_GE(probe->positions.size(), 2u);
  bool movedX = false, turned = false, movedZ = false;
  for (size_t i = 1; i < probe->positions.size(); ++i) {
    // Any change in x or z counts as movement, while yaw must change by more than 0.001 degrees,
    // so rounding in the angles is not taken for a turn.
    movedX |= probe->positions[i].x != probe->positions[i - 1].x;
    turned |= std::abs(probe->angles[i].y - probe->angles[i - 1].y) > 1e-3f;
    movedZ |= probe->positions[i].z != probe->positions[i - 1].z;
  }
  EXPECT_EQ(movedX, c.walks);
  EXPECT_EQ(turned, c.turns);
  EXPECT_EQ(movedZ, c.backs);
  Frame(c.dt);
  EXPECT_TRUE(s.manager->started());
  EXPECT_EQ(errors(), 0u);
}

// The first three cases share one pose and differ only in frame length; CoarseFrames takes
// quarter-second steps. The last three each remove one leg: x already at -2, yaw already 180, or z
// already at -1.4.
INSTANTIATE_TEST_SUITE_P(
    Poses, StagingWalkIn,
    ::testing::Values(WalkIn{"Walks60", {-3.0f, 0.545f, -2.0f}, 90, 1.0f / 60, true, true, true},
                      WalkIn{"Walks30", {-3.0f, 0.545f, -2.0f}, 90, 1.0f / 30, true, true, true},
                      WalkIn{"Walks144", {-3.0f, 0.545f, -2.0f}, 90, 1.0f / 144, true, true, true},
                      WalkIn{"CoarseFrames", {-4.0f, 0.545f, -2.5f}, 10, 0.25f, true, true, true},
                      WalkIn{"RightOfTheLine", {-2.0f, 0.545f, -2.0f}, 90, 1.0f / 60, false, true, true},
                      WalkIn{"AlreadyFacing", {-3.0f, 0.545f, -2.0f}, 180, 1.0f / 60, true, false, true},
                      WalkIn{"AlreadyBack", {-3.0f, 0.545f, -1.4f}, 90, 1.0f / 60, true, true, false}),
    [](const auto& test) { return std::string(test.param.name); });

class Staging : public SalonTest {};

struct Turn {
  const char* name;
  void (PlayerController::*call)();
  Pos pose;
  // Degrees in the 0 to 360 form that eulerAngles is compared in, so Right is 270 and not -90.
  float yaw;
};

TEST_F(Staging, TurnsSetThePoseAtOnceAndReachTheirAnglesInTwoSeconds) {
  // Each entry differs from the pose before it, starting from Front, so there is always an angle
  // to cover. Front to Left is a quarter turn (180 to 90) and Left to Right a half turn (90 to
  // 270), yet both must take the same two seconds.
  const Turn turns[] = {
      {"Left", &PlayerController::Left, Pos::Left, 90},     {"Right", &PlayerController::Right, Pos::Right, 270},
      {"front", &PlayerController::front, Pos::Front, 180}, {"Right", &PlayerController::Right, Pos::Right, 270},
      {"Left", &PlayerController::Left, Pos::Left, 90},
  };
  LoadSalon(2);
  Seat();
  EXPECT_EQ(s.player->playerPosition, Pos::Front);
  for (const Turn& t : turns) {
    SCOPED_TRACE(t.name);
    const float before = model().eulerAngles().y;
    (s.player.get()->*t.call)();
    EXPECT_EQ(s.player->playerPosition, t.pose);
    EXPECT_NEAR(model().eulerAngles().y, before, 1e-3) << "the pose is set before the turn moves";
    // Half a second here and one and a half below make up the two seconds. The pose must hold
    // during the turn, not only at its ends.
    RunSeconds(0.5);
    EXPECT_EQ(s.player->playerPosition, t.pose);
    EXPECT_GT(std::abs(model().eulerAngles().y - t.yaw), 1e-3) << "still turning at 0.5 s";
    RunSeconds(1.5);
    EXPECT_NEAR(model().eulerAngles().y, t.yaw, 1e-3);
    EXPECT_EQ(model().position(), PlayerController::kSeatPosition);
  }
}

TEST_F(Staging, StandsUpAfterOneSecondAndStepsAwayAfterTwo) {
  LoadSalon(4);
  Seat();
  eng::Animator& anim = *model().GetComponent<eng::Animator>();
  const bool male = CharacterSelection::instance->isMale();
  s.player->CharacterOutOfScene();
  // Stops one frame short of the second, so the next single frame pins the stand trigger to its
  // exact time.
  RunSeconds(1.0 - kDt);
  EXPECT_THAT(anim.triggersSet(), ::testing::ElementsAre("sit"));
  RunSeconds(kDt);
  // The list keeps earlier triggers in the order they were set, so it also shows that sit was not
  // set again.
  EXPECT_THAT(anim.triggersSet(), ::testing::ElementsAre("sit", "stand"));
  EXPECT_EQ(model().position(), PlayerController::kSeatPosition);
  // Two seconds after the call. Only z changes, by 0.16; x and y stay those of the seat.
  RunSeconds(1.0);
  const eng::Vec3 seat = PlayerController::kSeatPosition;
  EXPECT_FLOAT_EQ(model().position().x, seat.x);
  EXPECT_FLOAT_EQ(model().position().y, seat.y);
  EXPECT_FLOAT_EQ(model().position().z, seat.z - 0.16f);
  // The clip's event chose the man's or the woman's walk-away.
  EXPECT_THAT(anim.triggersSet(), ::testing::ElementsAre("sit", "stand", male ? "Male" : "Female"));
  // Four seconds after the call, long enough to show a step that repeats each second or two.
  RunSeconds(2);
  EXPECT_FLOAT_EQ(model().position().z, seat.z - 0.16f) << "one step only";
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Staging, AMissingStartButtonIsLoggedAfterTheDirectorIsEnabled) {
  // Clears only the player's reference. The button node itself stays in the scene.
  options.afterBuild = [&](eng::World&) { s.player->startButton.reset(); };
  LoadSalon();
  ASSERT_TRUE(RunUntil([&] { return s.manager->enabled(); }));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "PlayerController on /Staging"));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "startButton is not set"));
  // The director starts one frame after it is enabled, so this shows that the failed button lookup
  // did not break the hand-over.
  Frame();
  EXPECT_TRUE(s.manager->started());
}

TEST_F(Staging, NoDirectorOnTheMainCameraIsLoggedAndTheSceneGoesOn) {
  // Takes the node away before the walk-in can look for its director. With no director left to
  // poll, the test runs a fixed number of frames instead of waiting on a condition.
  options.afterBuild = [&](eng::World& w) { w.DestroyImmediate(*s.mainCamera); };
  LoadSalon();
  Frames(200);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "PlayerController on /Staging"));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "main camera"));
  // The button is shown only along with an enabled director, and here none was found.
  EXPECT_FALSE(s.startButton->activeSelf());
}

}  // namespace
}  // namespace salontest
