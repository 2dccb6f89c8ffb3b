// The roster: the customer draw across salon loads, the current customer's parts, the
// sex by sibling position, the Stand branch, and holes in the roster's lists.
#include "platform/animation/animator.h"
#include "tests/game/salon_scene_test.h"

namespace salontest {
namespace {

class Roster : public SalonTest {};

TEST_F(Roster, NoCustomerTwiceInARowAndTheFirstIsNeverCustomerZero) {
  std::array<int, kCustomers> seen{};
  std::array<int, kCustomers> firstSeen{};
  for (uint64_t seed = 1; seed <= 40; ++seed) {
    SCOPED_TRACE("seed " + std::to_string(seed));
    CharacterSelection::ResetStaticState();  // a new process
    world.random().Seed(seed);
    int previous = -1;
    for (int visit = 0; visit < 8; ++visit) {
      world.LoadScene("Piercing");
      world.ApplyPendingLoad();
      Frame();
      const int c = customer();
      ASSERT_GE(c, 0);
      ASSERT_LT(c, kCustomers);
      EXPECT_NE(c, previous) << "visit " << visit;
      if (visit == 0) {
        EXPECT_NE(c, 0);
        ++firstSeen[static_cast<size_t>(c)];
      }
      EXPECT_EQ(CharacterSelection::instance.get(), s.selection.get());
      ++seen[static_cast<size_t>(c)];
      previous = c;
    }
  }
  for (int c = 0; c < kCustomers; ++c) EXPECT_GT(seen[static_cast<size_t>(c)], 0) << "customer " << c << " never drawn";
  for (int c = 1; c < kCustomers; ++c)
    EXPECT_GT(firstSeen[static_cast<size_t>(c)], 0) << "customer " << c << " never first";
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Roster, TheDrawComesBeforeEveryOtherCreationStep) {
  // The rig loads the drawn customer's set and the staging activates the drawn model in
  // the same first frame.
  for (uint64_t seed : {3u, 4u, 5u}) {
    CharacterSelection::ResetStaticState();
    CamController::ResetStaticState();
    LoadSalon(seed);
    Frame();
    const int c = customer();
    ASSERT_EQ(s.referenceTransforms->childCount(), 1u);
    EXPECT_EQ(s.referenceTransforms->child(0).name(), "Set " + std::to_string(c));
    EXPECT_TRUE(model().activeSelf());
    for (int other = 0; other < kCustomers; ++other)
      if (other != c) {
        EXPECT_FALSE(s.models[static_cast<size_t>(other)]->activeSelf());
      }
  }
}

// A scene that builds only the customer it shows is told which one right after the
// draw, once, before the rig or the staging looks at the lists.
TEST_F(Roster, TheDrawnCustomerIsPreparedBeforeAnyOtherCreationStep) {
  for (uint64_t seed : {3u, 4u, 5u}) {
    CharacterSelection::ResetStaticState();
    CamController::ResetStaticState();
    LoadSalon(seed);
    std::vector<int> prepared;
    size_t setsAtPrepare = 99;
    bool modelActiveAtPrepare = true;
    s.selection->prepareCustomer = [&](CharacterSelection& r, int c) {
      EXPECT_EQ(&r, s.selection.get());
      prepared.push_back(c);
      setsAtPrepare = s.referenceTransforms->childCount();
      modelActiveAtPrepare = s.models[static_cast<size_t>(c)]->activeSelf();
    };
    Frame();
    ASSERT_EQ(prepared, std::vector<int>{customer()});
    EXPECT_EQ(setsAtPrepare, 0u) << "the rig loaded its set before the customer was prepared";
    EXPECT_FALSE(modelActiveAtPrepare) << "the staging activated the model before it was prepared";
    Frames(2);
    EXPECT_EQ(prepared.size(), 1u);
  }
}

TEST_F(Roster, PropertiesAnswerForTheCurrentCustomerAndSexFollowsSiblingPosition) {
  LoadSalon();
  Frame();
  CharacterSelection& r = *CharacterSelection::instance;
  for (int c = 0; c < kCustomers; ++c) {
    SCOPED_TRACE("customer " + std::to_string(c));
    CharacterSelection::_selectedCharacter = c;
    eng::Node& m = *s.models[static_cast<size_t>(c)];
    EXPECT_EQ(&r.Character(), &m);
    EXPECT_EQ(&r.PinPoint(), m.FindChild("PinPoints"));
    EXPECT_EQ(&r.Dust(), m.FindChild("Dust"));
    EXPECT_EQ(&r.Beard(), m.FindChild("Beard"));
    EXPECT_EQ(&r.Blackhead(), m.FindChild("BlackHeads"));
    EXPECT_EQ(&r.BlackHeads_strip(), m.FindChild("Strips"));
    EXPECT_EQ(&r.EyeBlendShape(), m.FindChild("Eyes")->GetComponent<eng::SkinnedMesh>());
    EXPECT_EQ(r.isMale(), c >= 3);

    // The animation event of the shared stand-up clip picks the branch.
    Call([&] { m.GetComponent<AnimationEvents>()->Stand(); });
    EXPECT_EQ(m.GetComponent<eng::Animator>()->lastTrigger(), c >= 3 ? "Male" : "Female");
  }
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Roster, EyeMovementKeepsItsOwnMesh) {
  LoadSalon();
  Frames(2);  // the model is activated in the first frame, its eyes start in the next
  eng::Node& eyes = *s.eyes[static_cast<size_t>(customer())];
  EXPECT_EQ(eyes.GetComponent<EyeMovement>()->renderer.get(), eyes.GetComponent<eng::SkinnedMesh>());
}

// A hole in one of the roster's lists: the first reader logs the list and the index,
// with the reader's node, and the frame goes on.
struct Hole {
  const char* name;
  std::function<void(CharacterSelection&)> damage;
  const char* expected;  // in the error line
};

class RosterHoles : public Roster, public ::testing::WithParamInterface<Hole> {};

TEST_P(RosterHoles, AreLoggedWithTheListAndTheNode) {
  const Hole& h = GetParam();
  options.afterBuild = [&](eng::World&) { h.damage(*s.selection); };
  LoadSalon(7);
  Frames(3);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, h.expected)) << "no error containing \"" << h.expected << "\"";
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "PlayerController on /Staging"));
  Frames(3);  // the game goes on
  EXPECT_GE(world.frameCount(), 6u);
}

INSTANTIATE_TEST_SUITE_P(Lists, RosterHoles,
                         ::testing::Values(Hole{"Short", [](CharacterSelection& r) { r.character.resize(0); },
                                                "character index"},
                                           Hole{"Unset",
                                                [](CharacterSelection& r) {
                                                  for (auto& e : r.character) e.reset();
                                                },
                                                "character["}),
                         [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace salontest
