// The camera rig: the customer's reference set, priorities 9 (live) and 8, a new list
// per salon scene, and a rig set up wrongly.
#include "tests/game/salon_scene_test.h"

namespace salontest {
namespace {

// Each test builds a salon, steps it by frames and reads the camera list back as six priorities,
// where the place of the single 9 tells which camera is live. The rig fills virtualCamera from the
// set placed under ReferenceTransforms and registers itself in CamController::instance, and later
// switches go through that instance by list index. LoadSalon and a Frame therefore come before a
// switch, so that instance and list are in place. RigHoles reuses the fixture but damages the
// set-up before the load.
class CameraRig : public SalonTest {};

TEST_F(CameraRig, LoadsTheCustomersReferenceSetAndMakesTheOpeningViewLive) {
  for (uint64_t seed : {1u, 2u, 3u, 9u}) {
    NewProcess();
    LoadSalon(seed);
    Frame();
    ASSERT_TRUE(CamController::instance);
    EXPECT_EQ(CamController::instance.get(), s.rig.get());
    ASSERT_EQ(s.referenceTransforms->childCount(), 1u);
    eng::Node& set = s.referenceTransforms->child(0);
    EXPECT_EQ(set.name(), "Set " + std::to_string(customer()));
    ASSERT_EQ(s.rig->virtualCamera.size(), 6u);
    // AssignCameraPriority takes a list index, so the list must keep the child order of the set's
    // first group: entry 4 has to be that group's fifth child, or a switch to 4 would show a
    // different view.
    for (size_t i = 0; i < 6; ++i)
      EXPECT_EQ(s.rig->virtualCamera[i].get(),
                set.child(0).child(static_cast<long long>(i)).GetComponent<eng::VirtualCamera>());
    EXPECT_THAT(priorities(), ::testing::ElementsAre(9, 8, 8, 8, 8, 8));
    // The tool controller, after the rig, collected this set's places.
    ASSERT_EQ(s.toolbox->ToolsPositions.size(), 9u);
    // Entry 8 is the last of the nine places in the set's second group. Comparing addresses ties
    // it to the set loaded for this customer, not to an equal-looking node elsewhere.
    EXPECT_EQ(s.toolbox->ToolsPositions[8].get(), &set.child(1).child(8));
  }
}

TEST_F(CameraRig, ExactlyOneCameraIsLiveAfterEverySwitch) {
  LoadSalon();
  Frame();
  // The steps run on one rig, so each starts from the state the one before left. Going 1, 4, 1
  // shows that camera 1 drops to 8 and can become live again; comparing all six values also
  // catches a former live camera left at 9.
  const struct {
    int cam;
    std::vector<int> priorities;
  } steps[] = {
      {1, {8, 9, 8, 8, 8, 8}}, {4, {8, 8, 8, 8, 9, 8}}, {1, {8, 9, 8, 8, 8, 8}},
      {5, {8, 8, 8, 8, 8, 9}}, {0, {9, 8, 8, 8, 8, 8}}, {3, {8, 8, 8, 9, 8, 8}},
  };
  for (const auto& step : steps) {
    Call([&] { CamController::instance->AssignCameraPriority(step.cam); });
    EXPECT_EQ(priorities(), step.priorities) << "camera " << step.cam;
  }
  EXPECT_EQ(errors(), 0u);
}

TEST_F(CameraRig, AnIndexPastTheListIsLoggedAndKeepsTheLiveCamera) {
  LoadSalon();
  Frame();
  Call([&] { CamController::instance->AssignCameraPriority(4); });
  // With six cameras the valid indices are 0 to 5: 6 is the first one past the end, -1 lies below
  // the range and 40 far above it. Camera 4 is live beforehand so that a fall back to the opening
  // camera 0 would show.
  for (int bad : {6, -1, 40}) {
    Call([&] { CamController::instance->AssignCameraPriority(bad); });
    EXPECT_EQ(priorities(), (std::vector<int>{8, 8, 8, 8, 9, 8})) << bad;
  }
  EXPECT_EQ(errors(), 3u);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "virtualCamera index 6 is out of range (size 6)"));
}

TEST_F(CameraRig, ASecondSalonSceneBuildsANewListAndRegistersTheNewRig) {
  LoadSalon(5);
  Frame();
  // This reference is taken before the second load rebinds s.rig, and it reads as false once the
  // old rig has been destroyed.
  const eng::Ref<CamController> first = s.rig;
  const int firstCustomer = customer();
  world.LoadScene("Piercing");
  Frame();  // unload, build
  Frame();  // creation steps
  EXPECT_FALSE(first);
  EXPECT_EQ(CamController::instance.get(), s.rig.get());
  EXPECT_NE(customer(), firstCustomer);
  ASSERT_EQ(s.referenceTransforms->childCount(), 1u);
  EXPECT_EQ(s.referenceTransforms->child(0).name(), "Set " + std::to_string(customer()));
  EXPECT_THAT(priorities(), ::testing::ElementsAre(9, 8, 8, 8, 8, 8));
}

TEST_F(CameraRig, ALiveRigStaysRegisteredWhenAnotherStarts) {
  // The hook is set before the load because it runs during it. It adds the second rig after the
  // salon's own, hence later in scene order, and gives it a parent node so that it logs no missing
  // ReferenceTransforms.
  options.afterBuild = [&](eng::World& w) {
    eng::Node& other = w.CreateNode("OtherRig");
    other.AddComponent<CamController>().ReferenceTransforms = &other;
  };
  LoadSalon();
  Frame();
  EXPECT_EQ(CamController::instance.get(), s.rig.get()) << "the first in scene order registered itself";
  EXPECT_EQ(errors(), 0u);
}

// A rig set up wrongly: the error names what is missing and the rig's node.
struct RigHole {
  const char* name;
  std::function<void(SalonTest&)> damage;
  // A substring of the logged error, so text that depends on the drawn customer can be left out.
  const char* expected;
};

class RigHoles : public CameraRig, public ::testing::WithParamInterface<RigHole> {};

TEST_P(RigHoles, AreLoggedAndTheSceneRunsOn) {
  // The damage goes into the options and templates that the load reads, so it has to come first.
  GetParam().damage(*this);
  LoadSalon();
  Frames(3);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "CamController on /ReferenceTransforms"));
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, GetParam().expected))
      << "no error containing \"" << GetParam().expected << "\"";
  Frames(100);  // the walk-in goes on
  EXPECT_GT(model().position().x, options.startPosition.x);
}

INSTANTIATE_TEST_SUITE_P(
    Setups, RigHoles,
    ::testing::Values(RigHole{"NoParent",
                              [](SalonTest& fixture) {
                                // The rig does not exist yet when the damage runs, so the reset is
                                // put into the hook and happens once the scene has been built.
                                fixture.options.afterBuild = [&fixture](eng::World&) {
                                  fixture.s.rig->ReferenceTransforms.reset();
                                };
                              },
                              "ReferenceTransforms is not set"},
                      RigHole{"NoTemplate",
                              [](SalonTest& fixture) {
                                // The test does not choose the customer, so the template is
                                // emptied for every one of them; the expected text stops just
                                // before the customer's number for the same reason.
                                for (int c = 0; c < kCustomers; ++c)
                                  fixture.world.RegisterTemplate("ReferenceTransforms/" + std::to_string(c), {});
                              },
                              "no reference set registered at \"ReferenceTransforms/"},
                      RigHole{"NoGroups",
                              [](SalonTest& fixture) {
                                for (int c = 0; c < kCustomers; ++c)
                                  fixture.world.RegisterTemplate(
                                      "ReferenceTransforms/" + std::to_string(c),
                                      eng::Template("empty", [](eng::World& w, eng::Node* p) -> eng::Node& {
                                        return w.CreateNode("Empty", p);
                                      }));
                              },
                              "/ReferenceTransforms/Empty"},
                      RigHole{"CameraWithoutVirtualCamera",
                              [](SalonTest& fixture) {
                                for (int c = 0; c < kCustomers; ++c)
                                  fixture.world.RegisterTemplate(
                                      "ReferenceTransforms/" + std::to_string(c),
                                      eng::Template("plain", [](eng::World& w, eng::Node* p) -> eng::Node& {
                                        eng::Node& set = w.CreateNode("Plain", p);
                                        // The groups keep their usual order, cameras first and
                                        // tool places second, so the error comes from the camera
                                        // node that lacks its component.
                                        w.CreateNode("Cam 0", &w.CreateNode("Cameras", &set));
                                        w.CreateNode("ToolsPositions", &set);
                                        return set;
                                      }));
                              },
                              "/ReferenceTransforms/Plain/Cameras/Cam 0"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace salontest
