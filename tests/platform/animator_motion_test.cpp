// Motions on the animator: keyframed node poses sampled each frame, the entry motion,
// a trigger's cross-fade into its clip's motion, loops and held ends, and nodes that
// follow a bone.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "platform/animation/animator.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"

namespace {

using eng::ChannelPath;
using eng::Vec3;
using eng::Vec4;

constexpr float kDt = 0.1f;

eng::AnimationChannel Keys(int node, ChannelPath path, std::vector<float> times, std::vector<Vec4> values,
                           bool step = false) {
  eng::AnimationChannel c;
  c.node = node;
  c.path = path;
  c.step = step;
  c.times = std::move(times);
  c.values = std::move(values);
  return c;
}

Vec4 AsVec4(glm::quat q) { return {q.x, q.y, q.z, q.w}; }

struct Sample {
  const char* what;
  eng::AnimationChannel channel;
  float t;
  Vec4 expected;
};
void PrintTo(const Sample& s, std::ostream* os) { *os << s.what; }

class SampleChannel : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleChannel, GivesTheKeyedValue) {
  const Vec4 v = eng::SampleChannel(GetParam().channel, GetParam().t);
  for (int i = 0; i < 4; ++i) EXPECT_NEAR(v[i], GetParam().expected[i], 1e-5f) << "component " << i;
}

const eng::AnimationChannel kMove =
    Keys(0, ChannelPath::Translation, {1, 2, 4}, {{0, 0, 0, 0}, {1, 2, 0, 0}, {3, 2, 0, 0}});
const eng::AnimationChannel kTurn =
    Keys(0, ChannelPath::Rotation, {0, 1},
         {AsVec4(glm::quat(1, 0, 0, 0)), AsVec4(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)))});

INSTANTIATE_TEST_SUITE_P(
    Keys, SampleChannel,
    ::testing::Values(Sample{"HeldBeforeTheFirstKey", kMove, 0, {0, 0, 0, 0}},
                      Sample{"LinearBetweenKeys", kMove, 1.5f, {0.5f, 1, 0, 0}},
                      Sample{"OnAKey", kMove, 2, {1, 2, 0, 0}}, Sample{"LaterSpanItsOwnLength", kMove, 3, {2, 2, 0, 0}},
                      Sample{"HeldAfterTheLastKey", kMove, 9, {3, 2, 0, 0}},
                      Sample{"StepHoldsUntilTheNextKey",
                             Keys(0, ChannelPath::Translation, {0, 1}, {{1, 1, 1, 0}, {5, 5, 5, 0}}, true),
                             0.99f,
                             {1, 1, 1, 0}},
                      Sample{"RotationsTurnAtEvenSpeed", kTurn, 0.5f,
                             AsVec4(glm::angleAxis(glm::radians(45.0f), Vec3(0, 1, 0)))}),
    [](const auto& test) { return std::string(test.param.what); });

// A rig of two nodes, Root and its child Bone, with three motions: Idle (a one-second
// loop sliding Bone along x from 0 to 1), Jump (Bone up to y = 2 in one second and held)
// and Turn (Root a quarter turn about y).
class AnimatorMotion : public ::testing::Test {
 protected:
  void SetUp() override {
    auto model = std::make_shared<eng::Model>();
    model->clips.push_back({"Idle", 1, {Keys(1, ChannelPath::Translation, {0, 1}, {{0, 0, 0, 0}, {1, 0, 0, 0}})}});
    model->clips.push_back({"Jump", 1, {Keys(1, ChannelPath::Translation, {0, 1}, {{0, 0, 0, 0}, {0, 2, 0, 0}})}});
    model->clips.push_back(
        {"Turn",
         1,
         {Keys(0, ChannelPath::Rotation, {0, 1},
               {AsVec4(glm::quat(1, 0, 0, 0)), AsVec4(glm::angleAxis(glm::radians(90.0f), Vec3(0, 1, 0)))})}});
    eng::World& w = engine.world();
    actor = &w.CreateNode("Actor");
    root = &w.CreateNode("Root", actor);
    bone = &w.CreateNode("Bone", root);
    const std::vector<eng::Node*> nodes = {root, bone};
    animator = &actor->AddComponent<eng::Animator>();
    animator->motions.push_back(eng::BindMotion(model, "Idle", nodes, true));
    animator->motions.push_back(eng::BindMotion(model, "Jump", nodes, false));
    animator->motions.push_back(eng::BindMotion(model, "Turn", nodes, false));
    animator->clips = {{"jump", {}, "Jump"}, {"turn", {}, "Turn"}, {"wave"}};
    animator->entryMotion = "Idle";
    animator->crossFade = 0.4f;
  }
  void Run(int frames) { engine.RunFrames(frames, kDt); }

  eng::log::Capture log;
  eng::Engine engine;
  eng::Node* actor = nullptr;
  eng::Node* root = nullptr;
  eng::Node* bone = nullptr;
  eng::Animator* animator = nullptr;
};

TEST_F(AnimatorMotion, TheEntryMotionPosesFromTheFirstFrameAndLoops) {
  bone->SetLocalPosition({7, 7, 7});
  Run(1);
  EXPECT_EQ(animator->currentMotion(), "Idle");
  EXPECT_TRUE(eng::ApproxEqual(bone->localPosition(), Vec3(0))) << "the first frame shows the motion's start";
  Run(5);
  EXPECT_NEAR(bone->localPosition().x, 0.5f, 1e-4f);
  Run(10);  // 1.5 s in: half way through its second round
  EXPECT_NEAR(bone->localPosition().x, 0.5f, 1e-4f);
}

TEST_F(AnimatorMotion, ATriggerCrossFadesIntoItsClipsMotionAndItsEndIsHeld) {
  Run(3);  // Idle at 0.2 s: bone at x = 0.2
  animator->SetTrigger("jump");
  Run(2);  // half way through the fade: Idle at 0.4, Jump at 0.2
  EXPECT_EQ(animator->currentMotion(), "Jump");
  EXPECT_NEAR(bone->localPosition().x, 0.5f * 0.4f, 1e-4f);
  EXPECT_NEAR(bone->localPosition().y, 0.5f * 0.4f, 1e-4f);
  Run(2);  // the fade is over: Jump alone, 0.4 s in
  EXPECT_NEAR(bone->localPosition().x, 0, 1e-5f);
  EXPECT_NEAR(bone->localPosition().y, 0.8f, 1e-4f);
  Run(20);
  EXPECT_TRUE(eng::ApproxEqual(bone->localPosition(), Vec3(0, 2, 0))) << "a clip that does not loop holds its end";
  animator->SetTrigger("wave");  // a clip without a motion leaves the pose alone
  Run(3);
  EXPECT_EQ(animator->currentMotion(), "Jump");
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

TEST_F(AnimatorMotion, AnAttachedNodeKeepsItsPlaceOnTheBone) {
  eng::Node& hat = engine.world().CreateNode("Hat", actor);
  hat.SetLocalPosition({0, 1, 0});
  animator->Attach(hat, *bone);
  animator->entryMotion = "Turn";
  actor->SetPosition({10, 0, 0});
  Run(11);  // Turn is over: Root a quarter turn, so the bone's +y still points up
  EXPECT_TRUE(eng::ApproxEqual(hat.position(), bone->position() + Vec3(0, 1, 0)));
  bone->SetLocalPosition({0, 0, 3});  // Turn keys Root only: this stays
  Run(1);
  EXPECT_NEAR(glm::distance(hat.position(), bone->position()), 1.0f, 1e-4f);
  const Vec3 boneToHat = glm::inverse(bone->rotation()) * (hat.position() - bone->position());
  EXPECT_TRUE(eng::ApproxEqual(boneToHat, Vec3(0, 1, 0)));
  EXPECT_NEAR(std::abs(glm::dot(hat.rotation(), bone->rotation())), 1.0f, 1e-5f);
}

TEST_F(AnimatorMotion, AnUnknownMotionIsAnErrorNamingTheNodeAndTheMotionIsKept) {
  Run(1);
  animator->Play("Dance");
  EXPECT_TRUE(log.Contains(eng::log::Level::Error, "Animator on /Actor has no motion 'Dance'"));
  EXPECT_EQ(animator->currentMotion(), "Idle");
}

TEST_F(AnimatorMotion, TracksOfNodesThatWereNotBuiltAreDropped) {
  auto model = std::make_shared<eng::Model>();
  model->clips.push_back({"Idle",
                          1,
                          {Keys(1, ChannelPath::Translation, {0, 1}, {{0, 0, 0, 0}, {1, 0, 0, 0}}),
                           Keys(5, ChannelPath::Translation, {0, 1}, {{0, 0, 0, 0}, {1, 0, 0, 0}})}});
  EXPECT_EQ(eng::BindMotion(model, "Idle", {root, nullptr}, true).tracks.size(), 0u);
  EXPECT_EQ(eng::BindMotion(model, "Idle", {root, bone}, true).tracks.size(), 1u);
  EXPECT_TRUE(eng::BindMotion(model, "Missing", {root, bone}, true).tracks.empty());
}

}  // namespace
