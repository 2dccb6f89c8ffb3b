// The context: every module is reached through the engine of the node the code runs on,
// two engines in one process share nothing, and no module is ever absent.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <type_traits>
#include <vector>

#include "platform/animation/animator.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "tests/platform/core_probe.h"

namespace {

using coretest::kDt;
using coretest::Probe;

// Records which sources each engine's mixer was told to play.
class RecordingAudio final : public eng::AudioBackend {
 public:
  // The list stays the caller's and only a pointer to it is kept, so it must outlive the engine
  // that owns this backend.
  explicit RecordingAudio(std::vector<std::string>* played) : played_(played) {}
  void OnPlay(eng::AudioSource& s) override { played_->push_back(s.node().name()); }
  void OnStop(eng::AudioSource&) override {}
  void Update(double) override {}

 private:
  std::vector<std::string>* played_;
};

// Two engines alive in one process. The tests give one of them work or state and check that the
// other shows no trace of it, then often that the first one does, so that a pass is not just two
// idle engines.
class TwoEngines : public ::testing::Test {
 protected:
  // Options holds the backend by unique_ptr, so it has to be moved into the engine. Each call
  // makes its own backend, and the list passed in tells the engines' sounds apart.
  static std::unique_ptr<eng::Engine> Make(std::vector<std::string>* played) {
    eng::Engine::Options o;
    o.audio = std::make_unique<RecordingAudio>(played);
    return std::make_unique<eng::Engine>(std::move(o));
  }
  // The tag is the same in both engines whatever the node's name, so Camera::Main has only the
  // engine it is given to tell the cameras apart.
  static eng::Camera& MainCamera(eng::Engine& e, const char* name) {
    eng::Node& n = e.world().CreateNode(name);
    n.SetTag("MainCamera");
    n.SetPosition({0, 0, -5});
    return n.AddComponent<eng::Camera>();
  }

  // Members are destroyed in reverse order. Declared ahead of the engines, the lists are still
  // there for as long as the backends hold pointers to them.
  std::vector<std::string> playedA, playedB;
  coretest::Journal journal;  // before the engines: probes write to it until they go
  std::unique_ptr<eng::Engine> a = Make(&playedA), b = Make(&playedB);
};

TEST_F(TwoEngines, EachNodeReachesTheModulesOfItsOwnEngine) {
  Probe& pa = a->world().CreateNode("A").AddComponent<Probe>();
  Probe& pb = b->world().CreateNode("B").AddComponent<Probe>();
  // Addresses are compared here and below, because two engines made alike hold equal values in
  // separate objects.
  EXPECT_EQ(&pa.ctx(), a.get());
  EXPECT_EQ(&pb.ctx(), b.get());
  EXPECT_EQ(&pa.node().world(), &a->world());
  // Not one module is shared.
  EXPECT_NE(&a->world(), &b->world());
  EXPECT_NE(&a->scheduler(), &b->scheduler());
  EXPECT_NE(&a->input(), &b->input());
  EXPECT_NE(&a->physics(), &b->physics());
  EXPECT_NE(&a->tweens(), &b->tweens());
  EXPECT_NE(&a->renderer(), &b->renderer());
  EXPECT_NE(&a->audio(), &b->audio());
  EXPECT_NE(&a->preferences(), &b->preferences());
  EXPECT_NE(&a->services(), &b->services());
  EXPECT_NE(&a->screen(), &b->screen());
  // The scheduler can be reached through the engine or through its world, and both ways must lead
  // to the same object.
  EXPECT_EQ(&a->scheduler(), &a->world().scheduler());
}

TEST_F(TwoEngines, MainCamerasAndVirtualCamerasAreFoundOnlyInTheirEngine) {
  eng::Camera& camA = MainCamera(*a, "Main Camera");
  EXPECT_EQ(eng::Camera::Main(*a), &camA);
  // Asked before b has a camera of its own. A lookup that spanned the engines would return camA
  // here, while later b's own camera could hide the mistake.
  EXPECT_EQ(eng::Camera::Main(*b), nullptr) << "b sees a's camera";
  eng::Camera& camB = MainCamera(*b, "Main Camera");
  EXPECT_EQ(eng::Camera::Main(*a), &camA);
  EXPECT_EQ(eng::Camera::Main(*b), &camB);

  auto& brainB = camB.node().AddComponent<eng::CameraBrain>();
  // This camera exists before b has any virtual camera, so b's brain must report none rather than
  // fall back on the one in a. vcamB then goes live with its default priority, without being
  // ranked against the 50.
  a->world().CreateNode("VcamA").AddComponent<eng::VirtualCamera>().priority = 50;
  EXPECT_EQ(brainB.live(), nullptr) << "b's rig follows a's virtual camera";
  auto& vcamB = b->world().CreateNode("VcamB").AddComponent<eng::VirtualCamera>();
  EXPECT_EQ(brainB.live(), &vcamB);
}

TEST_F(TwoEngines, ParticlesAndAnimatorsAdvanceOnlyWithTheirEngine) {
  auto& ps = a->world().CreateNode("Sparks").AddComponent<eng::ParticleSystem>();
  ps.Play();
  eng::Node& actor = a->world().CreateNode("Actor");
  actor.AddComponent<Probe>().journal = &journal;
  auto& anim = actor.AddComponent<eng::Animator>();
  anim.parameters = {"go"};
  // The clip's one event, 0.01 s in, calls Pong on the actor's probe, which writes "Actor:Pong" to
  // the journal. The trigger and the clip share the name "go".
  anim.clips = {{"go", {{0.01f, "Pong"}}}};
  anim.SetTrigger("go");

  // b runs first, while a's particles and clip are waiting. The same number of frames in a
  // afterwards shows that the work was really pending and that only a's frames move it.
  b->RunFrames(10, kDt);
  EXPECT_TRUE(ps.particles().empty()) << "b's frames simulated a's particles";
  EXPECT_THAT(journal, testing::Not(testing::Contains("Actor:Pong"))) << "b's frames ran a's clip";
  a->RunFrames(10, kDt);
  EXPECT_FALSE(ps.particles().empty());
  EXPECT_THAT(journal, testing::Contains("Actor:Pong"));
}

TEST_F(TwoEngines, TweensInputScreenStoreAndSoundStayInTheirEngine) {
  eng::Node& n = a->world().CreateNode("Mover");
  a->tweens().Move(n, {1, 0, 0}, 0.1f);
  b->RunFrames(20, kDt);
  EXPECT_EQ(n.position(), eng::Vec3(0)) << "b's frames ran a's tween";
  a->RunFrames(20, kDt);
  // The comparison is exact, so a finished tween must leave the node on its target and not merely
  // close to it.
  EXPECT_EQ(n.position(), eng::Vec3(1, 0, 0));

  eng::ScriptedInput finger;
  a->input().SetSource(&finger);
  finger.Press({10, 20});
  // Both engines run a frame after the press, so b has had the same chance as a to pick it up.
  a->Frame(kDt);
  b->Frame(kDt);
  EXPECT_TRUE(a->input().held());
  EXPECT_FALSE(b->input().held());

  a->screen() = {100, 200};
  EXPECT_EQ(b->screen(), eng::Screen{});
  eng::Camera& camA = MainCamera(*a, "CamA");
  eng::Camera& camB = MainCamera(*b, "CamB");
  // Cameras and renderers take their width from their own engine's screen: 100 as set on a above,
  // 1080 as the default that b still has.
  EXPECT_EQ(camA.pixelWidth(), 100);
  EXPECT_EQ(camB.pixelWidth(), 1080);
  EXPECT_EQ(a->renderer().ReadScreen().width, 100);
  EXPECT_EQ(b->renderer().ReadScreen().width, 1080);

  a->preferences().SetInt("LevelNum", 4);
  EXPECT_FALSE(b->preferences().HasKey("LevelNum"));

  a->world().CreateNode("Click").AddComponent<eng::AudioSource>().Play();
  // No frame runs between Play and this check, so the backend must be told within the call itself.
  EXPECT_THAT(playedA, testing::ElementsAre("Click"));
  EXPECT_THAT(playedB, testing::IsEmpty());
}

TEST_F(TwoEngines, AnAdNetworkServesOnlyTheEnginesItIsInstalledIn) {
  eng::AdNetwork net;
  net.Install(*a);
  EXPECT_TRUE(a->services().hasAdNetwork());
  EXPECT_FALSE(b->services().hasAdNetwork());
  // The two ads are made, loaded and given frames in the same way. Only the services they are
  // built on differ, so that alone decides which one loads.
  eng::InterstitialAd inA(a->services(), "unit/a"), inB(b->services(), "unit/b");
  inA.LoadAd(eng::AdRequest::Builder().Build());
  inB.LoadAd(eng::AdRequest::Builder().Build());
  a->RunFrames(30, kDt);
  b->RunFrames(30, kDt);
  EXPECT_TRUE(inA.IsLoaded());
  EXPECT_FALSE(inB.IsLoaded()) << "a view of b bound to a's network";
  // An ad that is not loaded could still have been asked for and refused. The count shows that b's
  // request did not reach the network at all.
  EXPECT_EQ(net.RequestCount("unit/b"), 0);
}

// No module is ever absent: an engine given nothing has a stand-in for each, and there
// is no world outside an engine.
TEST(Context, AnEngineGivenNothingHasAStandInForEveryModule) {
  // Checked by the compiler, so giving World a default constructor stops this test from building.
  static_assert(!std::is_default_constructible_v<eng::World>, "a world without an engine");
  static_assert(!std::is_constructible_v<eng::World>);
  eng::Engine e;
  // dynamic_cast on a pointer gives null for any other type, so this checks which renderer was put
  // in and not just that there is one.
  EXPECT_NE(dynamic_cast<eng::NullRenderer*>(&e.renderer()), nullptr);
  EXPECT_NE(dynamic_cast<eng::NullAudio*>(&e.audio()), nullptr);
  EXPECT_FALSE(e.preferences().isPersistent());
  // Nothing is stored under the key, so the caller's fallback comes back.
  EXPECT_EQ(e.preferences().GetInt("GameLevel", 7), 7);
  EXPECT_FALSE(e.services().hasAdNetwork());
  EXPECT_EQ(e.screen(), (eng::Screen{1080, 1920}));  // the portrait reference
  // The renderer refers to the engine's own Screen and keeps no copy, so a change of size needs no
  // second update.
  EXPECT_EQ(&e.renderer().screen(), &e.screen());
  EXPECT_EQ(e.input().source(), nullptr);
  EXPECT_FALSE(e.input().held());
  EXPECT_EQ(e.tweens().count(), 0u);

  // Each stand-in takes the calls the game makes and does nothing with them.
  eng::Node& n = e.world().CreateNode("N");
  n.AddComponent<eng::AudioSource>().Play();
  auto& cam = n.AddComponent<eng::Camera>();
  cam.targetTexture = std::make_shared<eng::RenderTexture>(8, 4);
  cam.targetTexture->pixels = eng::Image(8, 4);
  cam.targetTexture->pixels.rgba.assign(cam.targetTexture->pixels.rgba.size(), 255);  // as a last render left it
  cam.Render();
  // The bytes were all set to 255 above, so they can match a newly made image only if Render
  // blanked them. A renderer that ignored the call would fail here.
  EXPECT_EQ(cam.targetTexture->pixels.rgba, eng::Image(8, 4).rgba) << "the null renderer leaves the target blank";
  eng::BannerView banner(e.services(), "unit/x", eng::AdSize::Banner, eng::AdPosition::Top);
  banner.LoadAd(eng::AdRequest::Builder().Build());
  banner.Show();
  e.RunFrames(30, kDt);
  EXPECT_FALSE(banner.HasAd());
}

}  // namespace
