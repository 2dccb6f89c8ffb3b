// The frame profile: work done in one phase of the frame is counted in that phase (its
// worst and its mean), frames are timed only while the profile is on, and the report
// names every phase. Only lower bounds on times: a phase that slept 3 ms took at least
// that, however busy the machine is.
#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <thread>

#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "tests/platform/core_probe.h"

namespace coretest {
namespace {

using eng::FramePhase;
using namespace std::chrono_literals;

// The same duration as kWorkSeconds in another unit: change both together, or the bounds no longer
// match the sleep.
constexpr auto kWork = 3ms;
constexpr double kWorkSeconds = 0.003;
// Must be at least 2, since several cases do their work on the second call of their hook.
constexpr int kFrames = 3;

void Work() { std::this_thread::sleep_for(kWork); }

// Sleeps once, when pressed.
class PressedSleeper : public eng::Behaviour {
  ENG_BEHAVIOUR(PressedSleeper)
 public:
  void OnPointerDown() override { Work(); }
};

// Sleeps once, late in its second frame.
class LateSleeper : public eng::Behaviour {
  ENG_BEHAVIOUR(LateSleeper)
 public:
  void LateUpdate() override {
    // The post-increment reads 0 on the first call and 1 on the second, so only the second call
    // sleeps.
    if (frames_++ == 1) Work();
  }

 private:
  int frames_ = 0;
};

class ProfileTest : public CoreTest {
 public:  // the case table arranges its work through these
  using CoreTest::AddProbe;
  using CoreTest::engine;
  using CoreTest::world;
  // Timing is on before a case arranges its work or runs a frame, so the frame count equals the
  // frames run.
  ProfileTest() { engine.profile().SetEnabled(true); }
  // A member, not a local of the case's lambda: the input source is set to its address and must
  // still exist when the frames run.
  eng::ScriptedInput finger;
};

struct PhaseCase {
  const char* name;
  FramePhase phase;
  std::function<void(ProfileTest&)> arrange;  // puts one piece of work in that phase
};

// The counters live in the closures, which arrange makes anew on each call, so no count carries
// over between tests.
const PhaseCase kPhases[] = {
    {"Input", FramePhase::Input,
     [](ProfileTest& t) {
       t.engine.AddBetweenFramesHook([n = 0](double) mutable {
         if (n++ == 1) Work();
       });
     }},
    {"CreationSteps", FramePhase::CreationSteps,
     [](ProfileTest& t) { t.AddProbe("P").onStart = [](Probe&) { Work(); }; }},
    {"FixedSteps", FramePhase::FixedSteps,
     [](ProfileTest& t) {
       // Sleeps on the first fixed step, so the case needs just one step within the run, however
       // many each frame takes.
       t.AddProbe("P").onFixedUpdate = [n = 0](Probe&) mutable {
         if (n++ == 0) Work();
       };
     }},
    {"Pointer", FramePhase::Pointer,
     [](ProfileTest& t) {
       eng::Node& cam = t.world.CreateNode("Main Camera");
       cam.SetPosition({0, 0, -10});
       cam.SetTag("MainCamera");
       cam.AddComponent<eng::Camera>();
       eng::Node& piece = t.world.CreateNode("Piece");
       piece.AddComponent<eng::BoxCollider>();
       piece.AddComponent<PressedSleeper>();
       t.engine.input().SetSource(&t.finger);
       // The middle of the screen lies on the camera's axis, where the piece stands, so the press
       // lands on its collider.
       const eng::Vec2 centre{t.engine.screen().width / 2.0f, t.engine.screen().height / 2.0f};
       t.finger.Move(centre);
       t.finger.Press(centre);
     }},
    {"Update", FramePhase::Update,
     [](ProfileTest& t) {
       t.AddProbe("P").onUpdate = [n = 0](Probe&) mutable {
         if (n++ == 1) Work();
       };
     }},
    {"Timers", FramePhase::Timers,
     [](ProfileTest& t) {
       Probe& p = t.AddProbe("P");
       p.onPing = [](Probe&) { Work(); };
       p.Invoke("Ping", 0);
     }},
    {"LateUpdate", FramePhase::LateUpdate, [](ProfileTest& t) { t.world.CreateNode("L").AddComponent<LateSleeper>(); }},
    {"Render", FramePhase::Render,
     [](ProfileTest& t) {
       t.engine.AddRenderHook([n = 0]() mutable {
         if (n++ == 1) Work();
       });
     }},
    {"EndOfFrame", FramePhase::EndOfFrame,
     [](ProfileTest& t) {
       Probe& p = t.AddProbe("P");
       p.StartCoroutine(p.After({kEof}, [](Probe&) { Work(); }));
     }},
};

class ProfilePhases : public ProfileTest, public ::testing::WithParamInterface<PhaseCase> {};

TEST_P(ProfilePhases, WorkInAPhaseIsCountedInThatPhase) {
  GetParam().arrange(*this);
  Frames(kFrames);
  const eng::FrameProfile& profile = engine.profile();
  // An assertion that stops the test, because the mean bounds below hold only for this number of
  // frames.
  ASSERT_EQ(profile.frames(), kFrames);
  const auto s = profile.stats(GetParam().phase);
  EXPECT_GE(s.worstSeconds, kWorkSeconds);
  // One 3 ms sleep spread over 3 frames gives a mean of at least 1 ms.
  EXPECT_GE(s.meanSeconds, kWorkSeconds / kFrames);
  EXPECT_GE(profile.frameStats().worstSeconds, kWorkSeconds);
  // A frame's time includes its phases, so its mean can't be below that of one phase.
  EXPECT_GE(profile.frameStats().meanSeconds, s.meanSeconds);
  EXPECT_EQ(cap.Count(eng::log::Level::Error), 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, ProfilePhases, ::testing::ValuesIn(kPhases),
                         [](const auto& test) { return std::string(test.param.name); });

class ProfileSwitch : public CoreTest {};

TEST_F(ProfileSwitch, OnlyTheFramesRunWhileTheProfileIsOnAreTimed) {
  // Sleeps in every update, unlike the table's cases, so the mean must reach the full 3 ms, not a
  // third of it.
  AddProbe("P").onUpdate = [](Probe&) { Work(); };
  Frames(2);
  EXPECT_EQ(engine.profile().frames(), 0);
  EXPECT_EQ(engine.profile().stats(FramePhase::Update).worstSeconds, 0.0);

  engine.profile().SetEnabled(true);
  Frames(2);
  EXPECT_EQ(engine.profile().frames(), 2);
  EXPECT_GE(engine.profile().last(FramePhase::Update), kWorkSeconds);
  EXPECT_GE(engine.profile().stats(FramePhase::Update).meanSeconds, kWorkSeconds);

  engine.profile().SetEnabled(false);
  Frames(1);
  // Switching off stops the count but keeps what was gathered; clearing it takes Reset.
  EXPECT_EQ(engine.profile().frames(), 2);

  engine.profile().Reset();
  EXPECT_EQ(engine.profile().frames(), 0);
  EXPECT_EQ(engine.profile().frameStats().worstSeconds, 0.0);
}

TEST_F(ProfileTest, TheReportHasALineForEveryPhaseAndTheFrame) {
  Frames(2);
  const std::string report = engine.profile().Report();
  EXPECT_NE(report.find("over 2 frames"), std::string::npos) << report;
  // The cast relies on the phases being numbered from 0 without gaps.
  for (int i = 0; i < eng::kFramePhaseCount; ++i) {
    const std::string name(eng::FramePhaseName(static_cast<FramePhase>(i)));
    // The newline, indent and trailing space pin the name to a whole label, so Update isn't found
    // inside LateUpdate.
    EXPECT_NE(report.find("\n  " + name + " "), std::string::npos) << name << "\n" << report;
  }
  EXPECT_NE(report.find("\n  frame "), std::string::npos) << report;
}

}  // namespace
}  // namespace coretest
