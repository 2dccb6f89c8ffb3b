// Hints and the eye blink: when and where the pointing hint appears for sideways,
// front and eye groups; the text hint; the blink's timing and its written weights.
#include "tests/game/salon_scene_test.h"

namespace salontest {
namespace {

using Pos = PlayerController::PlayerPosition;

class Hints : public SalonTest {
 protected:
  void Highlight(int g, int p) {
    s.manager->mainPoints = {g == 0 ? 1 : 0, g};
    s.manager->pinPoint = {0, p};
    Call([&] { s.manager->pointHighlight(1); }, "pointHighlight");
  }
  [[nodiscard]] eng::Vec3 GroupOnScreen(int g) const {
    return eng::Camera::Main(engine)->WorldToScreenPoint(
        s.pointRoots[static_cast<size_t>(customer())]->child(g).position());
  }
};

struct HintCase {
  int group;
  double delay;  // seconds after the turn starts
  float raise;   // pixels added to y
  bool moveCameraMeanwhile;
};

class PointingHint : public Hints, public ::testing::WithParamInterface<HintCase> {};

TEST_P(PointingHint, AppearsAfterItsDelayAtTheGroupsScreenPoint) {
  const HintCase& h = GetParam();
  LoadSalon(31);
  Seat();
  const int p = 1;
  Highlight(h.group, p);
  RunSeconds(2.0);  // the turn starts in this frame
  const double turned = world.time();
  ASSERT_EQ(s.toolbox->selectedTool, ToolsController::Tools::Highlighter);

  // The hint is placed from the pose the sequence saw: the one before this frame's tweens.
  std::optional<double> shownAt;
  eng::Vec3 expected{0};
  for (int i = 0; i < 400 && !shownAt; ++i) {
    if (h.moveCameraMeanwhile && world.time() - turned > 1.0 && world.time() - turned < 1.0 + kDt)
      s.mainCamera->SetPosition(s.mainCamera->position() + eng::Vec3(0.2f, -0.1f, 0));
    const eng::Vec3 candidate = GroupOnScreen(h.group);
    Frame();
    if (s.hintContainer->activeSelf()) {
      shownAt = world.time();
      expected = candidate + eng::Vec3(0, h.raise, 0);
    }
  }
  ASSERT_TRUE(shownAt);
  EXPECT_GE(*shownAt - turned, h.delay - 1e-6);
  EXPECT_LT(*shownAt - turned, h.delay + kDt + 1e-6);
  const eng::Vec3 at = s.hintContainer->position();
  EXPECT_NEAR(at.x, expected.x, 1e-2);
  EXPECT_NEAR(at.y, expected.y, 1e-2);
  for (size_t g = 0; g < s.hintPoints->childCount(); ++g) {
    eng::Node& hg = s.hintPoints->child(static_cast<long long>(g));
    EXPECT_EQ(hg.activeSelf(), static_cast<int>(g) == h.group) << "hint group " << g;
  }
  eng::Node& shown = s.hintPoints->child(h.group);
  for (size_t k = 0; k < shown.childCount(); ++k)
    EXPECT_EQ(shown.child(static_cast<long long>(k)).child(0).activeSelf(), static_cast<int>(k) == p);

  // Marking the point hides it again.
  Call([&] { s.manager->ClickOnPoint(s.pointRoots[static_cast<size_t>(customer())]->child(h.group).child(p)); });
  EXPECT_FALSE(s.hintContainer->activeSelf());
  EXPECT_EQ(errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Groups, PointingHint,
                         ::testing::Values(HintCase{0, 1.5, 100, false},  // turned left
                                           HintCase{1, 1.5, 100, false},  // turned right
                                           HintCase{2, 0.1, 0, false},    // front
                                           HintCase{5, 0.1, 0, false},    // front
                                           HintCase{3, 2.6, 0, true},     // left eye: placed from the later view
                                           HintCase{4, 2.6, 0, true}),    // right eye
                         [](const auto& test) { return "Group" + std::to_string(test.param.group); });

TEST_F(Hints, TextHintsReplaceEachOtherAndHideWithThePanel) {
  LoadSalon();
  Seat();
  for (const char* text : {"Swipe to control the tool", "Pick jewlery from rack and place on the piercing"}) {
    Call([&] { s.manager->ShowTextHint(text); });
    EXPECT_EQ(s.manager->textHint->text, text);
    EXPECT_TRUE(s.hintPanel->activeSelf());
  }
  Call([&] { s.manager->HideTextHint(); });
  EXPECT_FALSE(s.hintPanel->activeSelf());
  EXPECT_EQ(errors(), 0u);
}

// Reads the eye weight each frame (the blink writes at the end of the previous frame).
class WeightProbe : public eng::Behaviour {
  ENG_BEHAVIOUR(WeightProbe)
 public:
  std::function<float()> read;
  std::vector<std::pair<double, float>> samples;
  void Update() override { samples.emplace_back(ctx().world().time(), read()); }
};

class EyeBlink : public Hints, public ::testing::WithParamInterface<float> {};

TEST_P(EyeBlink, StartsTwoSecondsAfterTheSeatAndPeaksBetweenNinetyAndOneStepMore) {
  const float dt = GetParam();
  WeightProbe* probe = nullptr;
  options.afterBuild = [&](eng::World& w) {
    probe = &w.CreateNode("Probe").AddComponent<WeightProbe>();
    probe->read = [this] { return CharacterSelection::instance->EyeBlendShape().GetBlendShapeWeight(0); };
  };
  LoadSalon(37);
  Seat(dt);
  const double started = world.time();
  RunSeconds(2.0 - dt, dt);
  EXPECT_FALSE(s.manager->eyeBlendshape) << "no blink before 2 s";
  RunSeconds(1.0, dt);  // the first blink runs in full (0.6 s)
  ASSERT_TRUE(s.manager->eyeBlendshape);
  EXPECT_EQ(s.manager->eyeBlendshape.get(), &CharacterSelection::instance->EyeBlendShape());

  // One blink: rising writes below 90, then the peak, then falling values above 0.
  std::vector<float> written;
  for (auto& [t, wgt] : probe->samples)
    if (t > started + 2.0 - 1e-6 && (written.empty() || wgt != written.back())) written.push_back(wgt);
  ASSERT_GE(written.size(), 3u);
  const auto peak = std::max_element(written.begin(), written.end());
  EXPECT_GE(*peak, 90.0f);
  EXPECT_LE(*peak, 90.0f + 300 * dt + 1e-3f);
  for (auto it = written.begin(); it != peak; ++it) EXPECT_LT(*it, 90.0f);
  EXPECT_TRUE(std::is_sorted(written.begin(), peak + 1));
  EXPECT_TRUE(std::is_sorted(peak, written.end(), std::greater<float>()));
  EXPECT_GT(written.back(), 0.0f) << "the last write is the value before the last step";
  EXPECT_LE(written.back(), 300 * dt + 1e-3f);
  const size_t closing = static_cast<size_t>(peak - written.begin());
  EXPECT_NEAR(static_cast<double>(closing), std::ceil(90.0 / (300.0 * dt)), 1.0);

  // Every 2 s a new one: weights rise again after the next due time.
  const size_t before = probe->samples.size();
  RunSeconds(2.0, dt);
  float highest = 0;
  for (size_t i = before; i < probe->samples.size(); ++i) highest = std::max(highest, probe->samples[i].second);
  EXPECT_GE(highest, 90.0f);
  EXPECT_EQ(errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(FrameTimes, EyeBlink, ::testing::Values(1.0f / 30, 1.0f / 60, 1.0f / 120),
                         [](const auto& test) {
                           return "Fps" + std::to_string(static_cast<int>(1 / test.param + 0.5f));
                         });

}  // namespace
}  // namespace salontest
