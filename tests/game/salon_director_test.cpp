// The visit director: the task draw (draw order, odds, alternation across visits), the
// four grooming selections, the piercing-point draw, the turn towards the point, the
// highlighter's mark, the needle's end and the rack.
#include <map>
#include <set>

#include "tests/game/salon_scene_test.h"

namespace salontest {
namespace {

using Tools = ToolsController::Tools;
using Pos = PlayerController::PlayerPosition;

// The tests follow a visit from StartGame to the rack: a job is drawn, a piercing job draws groups
// and points, the customer turns, the highlighter marks the point and the needle or loop takes
// over. Manager's static members, such as isEvenTurn and isPointPlaced, outlive a scene, so tests
// set them directly or start a new process to get a known state. Highlight skips the random draw
// and goes straight to a chosen group and point. The helpers group and point look under the
// current customer's root, so they need a loaded salon.
class Director : public SalonTest {
 protected:
  // Records each visit's job.
  void WatchVisits() {
    // The job arrives as a view, so it is copied into a string that can be kept after the call.
    VisitEvents::onVisit = [this](int c, std::string_view job) { visits.emplace_back(c, std::string(job)); };
  }
  // Shows group g with point p as the drawn point (entry 1 of the draw; entry 0 is a
  // dummy so that no new draw is made).
  void Highlight(int g, int p) {
    // The dummy in entry 0 is a different group, which keeps the groups distinct as in a real
    // draw: group 0 gives {1, 0} and group 3 gives {0, 3}. Both lists must be filled before
    // pointHighlight reads entry 1.
    s.manager->mainPoints = {g == 0 ? 1 : 0, g};
    s.manager->pinPoint = {0, p};
    Call([&] { s.manager->pointHighlight(1); }, "pointHighlight");
  }
  [[nodiscard]] eng::Node& group(int g) const { return s.pointRoots[static_cast<size_t>(customer())]->child(g); }
  [[nodiscard]] eng::Node& point(int g, int p) const { return group(g).child(p); }

  std::vector<std::pair<int, std::string>> visits;
};

// The job a task-draw visit gets from the next two draws of the generator.
std::string ExpectedTask(eng::Random replica, int customer) {
  // The generator is passed by value, so predicting a job does not advance the one the game will
  // use. The upper bound is exclusive, so r is 0, 1 or 2. It is drawn for every customer, since
  // the second draw has to be the generator's next value even where r is of no use.
  const int r = replica.Range(0, 3);
  // Customer 3 gets the clipper in one of three cases, and the other two thirds are split four
  // ways, which gives 1/6 for each remaining job. Any other customer gets each of the four jobs
  // with 1/4.
  if (r == 0 && customer == 3) return "clipper";
  static const char* kJobs[] = {"piercing", "remover", "bottle", "strip"};
  return kJobs[replica.Range(0, 4)];
}

TEST_F(Director, TheFirstVisitOfAProcessIsAPiercingJobForEveryCustomer) {
  WatchVisits();
  std::set<int> customers;
  for (uint64_t seed = 1; seed <= 24; ++seed) {
    NewProcess();
    WatchVisits();
    visits.clear();
    LoadSalon(seed);
    Seat();
    // A new process starts with the flag false after seating, and that is what makes StartGame
    // give a piercing job without a task draw.
    EXPECT_FALSE(Manager::isEvenTurn);
    StartGame();
    ASSERT_EQ(visits.size(), 1u);
    EXPECT_EQ(visits[0].second, "piercing") << "seed " << seed;
    EXPECT_EQ(visits[0].first, customer());
    customers.insert(customer());
  }
  EXPECT_EQ(customers.size(), 5u) << "customers 1 to 5 all came first";
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Director, ATaskDrawDrawsTwiceForEveryCustomerBeforeLookingAtTheCustomer) {
  LoadSalon(5);
  Seat();
  WatchVisits();
  std::map<int, std::map<std::string, int>> counts;
  constexpr int kDraws = 1200;
  for (int c = 0; c < kCustomers; ++c) {
    for (int i = 0; i < kDraws; ++i) {
      // The flag is set again for each draw because a piercing result clears it, and the next
      // StartGame would then skip the task draw.
      Manager::isEvenTurn = true;
      CharacterSelection::_selectedCharacter = c;
      // The prediction has to be made before StartGame, which takes its numbers from the same
      // generator.
      const std::string expected = ExpectedTask(world.random(), c);
      visits.clear();
      StartGame();
      ASSERT_EQ(visits.size(), 1u);
      ASSERT_EQ(visits[0].second, expected) << "customer " << c << " draw " << i;
      // A draw of 0 turns into a piercing job and leaves the flag false.
      EXPECT_EQ(Manager::isEvenTurn, expected != "piercing");
      ++counts[c][expected];
    }
  }
  auto share = [&](int c, const char* job) { return counts[c][job] / double(kDraws); };
  // The margins are a little over three standard deviations for 1200 draws. For a share of 1/3 the
  // deviation is about 0.0136, so 0.045 leaves room for chance but not for different odds.
  EXPECT_NEAR(share(3, "clipper"), 1.0 / 3, 0.045);
  for (const char* job : {"piercing", "remover", "bottle", "strip"}) {
    EXPECT_NEAR(share(3, job), 1.0 / 6, 0.035) << job;
    for (int c : {0, 1, 2, 4, 5}) EXPECT_NEAR(share(c, job), 0.25, 0.04) << job << " customer " << c;
  }
  for (int c : {0, 1, 2, 4, 5}) EXPECT_EQ(counts[c]["clipper"], 0);
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Director, VisitsAlternateBetweenPiercingAndTaskDrawAcrossSalonScenes) {
  WatchVisits();
  std::set<std::string> jobs;
  for (int visit = 0; visit < 16; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    // Only the first visit uses LoadSalon. The later ones load the scene in the same process, so
    // that the static flag carries over from visit to visit.
    if (visit == 0) {
      LoadSalon(21);
    } else {
      world.LoadScene("Piercing");
      Frame();
    }
    Seat();
    // Read before StartGame, which may clear the flag.
    const bool taskDraw = Manager::isEvenTurn;
    visits.clear();
    StartGame();
    ASSERT_EQ(visits.size(), 1u);
    const std::string& job = visits[0].second;
    jobs.insert(job);
    if (!taskDraw) {
      EXPECT_EQ(job, "piercing");
    }
    // After this visit the flag holds what the next scene will invert.
    EXPECT_EQ(Manager::isEvenTurn, taskDraw && job != "piercing");
    if (visit == 0) {
      EXPECT_FALSE(taskDraw);
    }
  }
  EXPECT_GE(jobs.size(), 3u);
  EXPECT_EQ(errors(), 0u);
}

// Each grooming selection: tool, camera, hint, the behaviour enabled, the customer's
// spot shown.
struct Grooming {
  const char* name;
  void (Manager::*select)();
  Tools tool;
  int camera;
  const char* hint;
  // A function rather than a reference, because the table is built before a salon exists; it picks
  // the component out of the salon loaded for the test.
  std::function<eng::Behaviour&(Salon&)> behaviour;
};

class GroomingSelections : public Director, public ::testing::WithParamInterface<Grooming> {};

TEST_P(GroomingSelections, SelectTheToolCameraHintAndTask) {
  const Grooming& g = GetParam();
  LoadSalon(8);
  Seat();
  // Customer 3 is the one who can draw the clipper, so one customer serves all four rows. The
  // index is overwritten after seating, and the selections then show the spots of models[3].
  CharacterSelection::_selectedCharacter = 3;
  Call([&] { (s.manager.get()->*g.select)(); });
  EXPECT_EQ(s.toolbox->selectedTool, g.tool);
  EXPECT_EQ(livePriorityIndex(), g.camera);
  EXPECT_EQ(s.manager->textHint->text, g.hint);
  EXPECT_TRUE(s.hintPanel->activeSelf());
  EXPECT_TRUE(g.behaviour(s).enabled());
  if (g.tool == Tools::Clipper) {
    EXPECT_TRUE(s.clippers->Beard->child(1).activeSelf());
  }
  if (g.tool == Tools::Bottle) {
    ASSERT_TRUE(s.bottle->selectedPoint);
    EXPECT_TRUE(s.bottle->selectedPoint->activeSelf());
    EXPECT_EQ(s.bottle->dust.get(), s.models[3]->FindChild("Dust"));
  }
  // One frame lets the newly enabled behaviour run, so that an error in its first step would be
  // counted too.
  Frame();
  EXPECT_EQ(errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(
    Tasks, GroomingSelections,
    ::testing::Values(Grooming{"Clipper", &Manager::ClipperSelection, Tools::Clipper, 1, "Swipe to shave the beard",
                               [](Salon& s) -> eng::Behaviour& { return *s.clippers; }},
                      Grooming{"Remover", &Manager::BlackHeadRemoverSelection, Tools::BlackHeadRemover, 5,
                               Manager::kPlaceRemoverHint, [](Salon& s) -> eng::Behaviour& { return *s.remover; }},
                      Grooming{"Bottle", &Manager::BottleSelection, Tools::Bottle, 1,
                               "Drag the tool on dust to wash face",
                               [](Salon& s) -> eng::Behaviour& { return *s.bottle; }},
                      Grooming{"Strip", &Manager::BlackHeadsStripSelection, Tools::BlackHeadsStrip, 1,
                               Manager::kPlaceStripHint, [](Salon& s) -> eng::Behaviour& { return *s.strip; }}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(Director, StartGameSwitchesTheStartPanelAndFreesTheTools) {
  LoadSalon(3);
  Seat();
  // Set to true first, so that the false afterwards proves the reset. The click goes through the
  // button itself, which tests its connection to StartGame as well.
  Manager::isPointPlaced = true;
  s.startButton->GetComponent<eng::Button>()->Click();
  EXPECT_FALSE(Manager::isPointPlaced);
  EXPECT_FALSE(s.startButton->activeSelf());
  EXPECT_TRUE(s.gamePanel->activeSelf());
  EXPECT_EQ(sound("click").playCount(), 1);
  EXPECT_EQ(errors(), 0u);
}

// The point draw, for point roots of several sizes.
struct PointTree {
  const char* name;
  // One entry per group, holding the number of points in that group.
  std::vector<int> points;
};

class PointDraw : public Director, public ::testing::WithParamInterface<PointTree> {};

TEST_P(PointDraw, DrawsDistinctGroupsAndOnePointInEach) {
  options.pointsPerGroup = GetParam().points;
  const int c = static_cast<int>(options.pointsPerGroup.size());
  LoadSalon(13);
  Seat();
  Manager& m = *s.manager;
  std::set<size_t> sizes;
  bool repeatedPoint = false;
  for (int i = 0; i < 300; ++i) {
    Call([&] { m.PointCreation(); });
    ASSERT_EQ(m.mainPoints.size(), m.pinPoint.size());
    const size_t n = m.mainPoints.size();
    sizes.insert(n);
    EXPECT_GE(n, 1u);
    // A draw takes at most one group fewer than there are, but at least one: six groups give up to
    // 5, two groups give 1, and a single group still gives 1.
    EXPECT_LE(n, static_cast<size_t>(std::max(1, c - 1)));
    std::set<int> distinct(m.mainPoints.begin(), m.mainPoints.end());
    EXPECT_EQ(distinct.size(), n) << "groups repeat";
    for (size_t k = 0; k < n; ++k) {
      ASSERT_GE(m.mainPoints[k], 0);
      ASSERT_LT(m.mainPoints[k], c);
      EXPECT_GE(m.pinPoint[k], 0);
      // The limit is the size of the group drawn in the same entry. With {2, 3, 2, 2, 2, 3}, index
      // 2 is allowed in groups 1 and 5 only, so the two lists have to stay in step.
      EXPECT_LT(m.pinPoint[k], options.pointsPerGroup[static_cast<size_t>(m.mainPoints[k])]);
      if (k > 0 && m.pinPoint[k] == m.pinPoint[0]) repeatedPoint = true;
    }
  }
  // Over 300 draws both the largest and the smallest count must turn up, which shows that the
  // number of groups varies over its full range.
  EXPECT_EQ(*sizes.rbegin(), static_cast<size_t>(std::max(1, c - 1)));
  EXPECT_EQ(*sizes.begin(), 1u);
  // Smaller trees draw at most two groups, so the check is kept to trees with room for more. With
  // one point in each group, a draw of two groups already repeats index 0.
  if (c >= 4) {
    EXPECT_TRUE(repeatedPoint) << "points of different groups may share an index";
  }
  EXPECT_EQ(errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Roots, PointDraw,
                         ::testing::Values(PointTree{"OneGroup", {3}}, PointTree{"TwoGroups", {2, 2}},
                                           PointTree{"SixGroups", {2, 3, 2, 2, 2, 3}},
                                           PointTree{"OnePointEach", {1, 1, 1, 1, 1}}),
                         [](const auto& test) { return std::string(test.param.name); });

TEST_F(Director, APiercingJobShowsOnlyTheFirstDrawnGroupOnTheFaceCamera) {
  for (uint64_t seed = 1; seed <= 12; ++seed) {
    NewProcess();
    LoadSalon(seed);
    Seat();
    StartGame();
    Manager& m = *s.manager;
    const int g = m.mainPoints.at(0);
    const int p = m.pinPoint.at(0);
    EXPECT_EQ(Manager::selectedPoint, p);
    // The selected transform is the first child of the point, not the point itself, so code that
    // needs the point has to take its parent.
    EXPECT_EQ(m.selectedPointTransform.get(), &point(g, p).child(0));
    for (int k = 0; k < static_cast<int>(options.pointsPerGroup.size()); ++k) EXPECT_EQ(group(k).activeSelf(), k == g);
    EXPECT_EQ(livePriorityIndex(), 1);
    // Groups 3 and 4 are the eyes and set the eye choice; the remaining groups leave it at
    // NotSelected.
    const auto eye = g == 3   ? _selectedPinPoints::LeftEye
                     : g == 4 ? _selectedPinPoints::RightEye
                              : _selectedPinPoints::NotSelected;
    EXPECT_EQ(m.selectedPinPoint, eye);
  }
}

// The turn 2 s after the draw: the pose, the highlighter and where it goes.
struct TurnCase {
  int group;
  Pos pose;
  _selectedPinPoints eye;
  int toolPlace;  // entry of ToolsPositions the highlighter goes to
  int camera;     // live after the turn
};

class PlayerRotation : public Director, public ::testing::WithParamInterface<TurnCase> {};

TEST_P(PlayerRotation, TurnsTwoSecondsAfterTheDrawAndSelectsTheHighlighter) {
  const TurnCase& t = GetParam();
  LoadSalon(17);
  Seat();
  Highlight(t.group, 1);
  // The eye is known as soon as the point is highlighted, while the pose and the tool change only
  // with the turn 2 s later.
  EXPECT_EQ(s.manager->selectedPinPoint, t.eye);
  const double drawn = world.time();
  RunSeconds(2.0 - kDt);
  EXPECT_EQ(s.player->playerPosition, Pos::Front);
  EXPECT_FALSE(s.toolbox->selectedToolTransform) << "nothing selected before the turn";
  Frame();
  EXPECT_NEAR(world.time() - drawn, 2.0, 1e-6);
  EXPECT_EQ(s.player->playerPosition, t.pose);
  EXPECT_EQ(s.toolbox->selectedTool, Tools::Highlighter);
  EXPECT_EQ(livePriorityIndex(), t.camera);
  // The highlighter travels to its place after the turn, and 2 s are enough for it to arrive.
  RunSeconds(2.0);
  EXPECT_NEAR(glm::distance(s.toolbox->highlighter->position(), s.toolbox->ToolsPositions[t.toolPlace]->position()), 0,
              1e-4);
  EXPECT_EQ(errors(), 0u);
}

// Groups 0 and 1 turn the customer sideways and the rest keep the front pose. Only the eye groups
// use a place and a camera of their own: place 1 with camera 3 for the left eye, place 2 with
// camera 2 for the right.
INSTANTIATE_TEST_SUITE_P(Groups, PlayerRotation,
                         ::testing::Values(TurnCase{0, Pos::Left, _selectedPinPoints::NotSelected, 0, 1},
                                           TurnCase{1, Pos::Right, _selectedPinPoints::NotSelected, 0, 1},
                                           TurnCase{2, Pos::Front, _selectedPinPoints::NotSelected, 0, 1},
                                           TurnCase{3, Pos::Front, _selectedPinPoints::LeftEye, 1, 3},
                                           TurnCase{4, Pos::Front, _selectedPinPoints::RightEye, 2, 2},
                                           TurnCase{5, Pos::Front, _selectedPinPoints::NotSelected, 0, 1}),
                         [](const auto& test) { return "Group" + std::to_string(test.param.group); });

// The highlighter released over a point.
struct Mark {
  int group;
  Tools next;  // the needle for a sideways pose, the loop for the front
};

class Highlighting : public Director, public ::testing::WithParamInterface<Mark> {
 protected:
  // Each test starts with the highlighter selected and point 1 of the group waiting. The second
  // wait outlasts the 2.6 s an eye group's hint needs, so the checks on the hint container find it
  // shown.
  void SetUp() override {
    LoadSalon(19);
    Seat();
    Highlight(GetParam().group, 1);
    RunSeconds(2.0);  // turned, highlighter selected
    ASSERT_EQ(s.toolbox->selectedTool, Tools::Highlighter);
    RunSeconds(3.0);  // the hint is up (an eye group's after 2.6 s)
    highlighter = s.toolbox->highlighter;
  }
  // Kept separately because the toolbox's selected tool moves on to the needle or loop at the
  // mark, while the highlighter still has to be followed.
  eng::Ref<eng::Node> highlighter;
};

TEST_P(Highlighting, AWrongPointOrAnotherToolChangesNothing) {
  const int g = GetParam().group;
  Call([&] { s.manager->ClickOnPoint(point(g, 0)); });
  // The first click had the right tool over the wrong point; this one has the right point with the
  // wrong tool. The highlighter is put back before the checks, which expect the state from before
  // both clicks.
  s.toolbox->selectedTool = Tools::Loop;
  Call([&] { s.manager->ClickOnPoint(point(g, 1)); });
  s.toolbox->selectedTool = Tools::Highlighter;
  EXPECT_FALSE(Manager::isPointPlaced);
  EXPECT_TRUE(point(g, 1).GetComponent<eng::MeshRenderer>()->enabled());
  EXPECT_TRUE(point(g, 0).activeSelf());
  EXPECT_TRUE(s.hintContainer->activeSelf());
  EXPECT_EQ(s.toolbox->selectedToolTransform.get(), highlighter.get());
  EXPECT_EQ(sound("pinPoint").playCount(), 0);
}

TEST_P(Highlighting, TheRightPointIsMarkedAndTheNeedleOrLoopTakesOver) {
  const Mark& mk = GetParam();
  const int g = mk.group;
  // Taken before the click, because the needle is expected to keep the camera whatever it was,
  // while the loop switches to camera 1, also from an eye camera.
  const int cameraBefore = livePriorityIndex();
  const eng::Vec3 attach = point(g, 1).child(0).position();
  Call([&] { s.manager->ClickOnPoint(point(g, 1)); });
  EXPECT_TRUE(Manager::isPointPlaced);
  // The marked point only loses its renderer and its node stays active, since its child is where
  // the highlighter goes. The other points of the group are switched off as whole nodes.
  EXPECT_FALSE(point(g, 1).GetComponent<eng::MeshRenderer>()->enabled());
  for (size_t k = 0; k < group(g).childCount(); ++k)
    EXPECT_EQ(group(g).child(static_cast<long long>(k)).activeSelf(), k == 1);
  EXPECT_EQ(sound("pinPoint").playCount(), 1);
  EXPECT_EQ(s.toolbox->selectedTool, mk.next);
  EXPECT_EQ(s.manager->textHint->text, "Place needle tip on highlighted point/swipe to make piercing");
  EXPECT_FALSE(s.hintContainer->activeSelf());
  // The new tool takes its angles from the group, not from the single point. Euler angles may come
  // back in an equal form, such as 350 for -10, so a gap is compared instead of the raw values.
  const eng::Vec3 rot = group(g).GetComponent<ToolRotaionValue>()->rotationValue;
  const eng::Vec3 e = s.toolbox->selectedToolTransform->eulerAngles();
  EXPECT_NEAR(AngleGap(e.x, rot.x), 0, 1e-3);
  EXPECT_NEAR(AngleGap(e.y, rot.y), 0, 1e-3);
  EXPECT_EQ(livePriorityIndex(), mk.next == Tools::Loop ? 1 : cameraBefore);

  // The waits add up from the mark: at 0.25 s the highlighter sits on the point, at 1 s the tool
  // is free again, at 2 s the highlighter still has more than half its scale, and at 2.5 s it has
  // shrunk to nothing.
  RunSeconds(0.25);
  EXPECT_NEAR(glm::distance(highlighter->position(), attach), 0, 1e-5);
  RunSeconds(0.75);
  EXPECT_FALSE(Manager::isPointPlaced) << "PlaceNewPoint frees the tool 1 s after the mark";
  RunSeconds(1.0);
  EXPECT_GT(highlighter->localScale().x, 0.5f) << "the shrink waits 2 s";
  RunSeconds(0.5);
  EXPECT_EQ(highlighter->localScale(), eng::Vec3(0));
  EXPECT_EQ(errors(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Groups, Highlighting,
                         ::testing::Values(Mark{0, Tools::Niddle}, Mark{1, Tools::Niddle}, Mark{2, Tools::Loop},
                                           Mark{3, Tools::Loop}, Mark{4, Tools::Loop}),
                         [](const auto& test) { return "Group" + std::to_string(test.param.group); });

TEST_F(Director, TheNeedlesEndBringsTheRackHigherForCustomerFive) {
  for (int c = 0; c < kCustomers; ++c) {
    SCOPED_TRACE("customer " + std::to_string(c));
    NewProcess();
    LoadSalon(23);
    Seat();
    RunSeconds(3.0);  // the first blink (2 s to 2.6 s) has fetched the eyes and ended
    CharacterSelection::_selectedCharacter = c;
    // NiddleFunction hides whichever tool is selected, so the loop is made the selected one, and
    // isPointPlaced is set so that its clearing can be seen.
    s.toolbox->selectedToolTransform = s.toolbox->loop;
    Manager::isPointPlaced = true;
    Call([&] { s.manager->NiddleFunction(); });
    EXPECT_EQ(s.manager->textHint->text, "Pick jewlery from rack and place on the piercing");
    EXPECT_TRUE(s.rack->activeSelf());
    EXPECT_FALSE(s.toolbox->loop->activeSelf());
    EXPECT_FALSE(Manager::isPointPlaced);
    // The earlier blink ended at 2.6 s and the next is due at 4 s, so at 3 s the single running
    // coroutine was started by this call.
    EXPECT_EQ(s.manager->runningCoroutines(), 1u) << "one blink";
    RunSeconds(2.0);
    eng::Vec3 target = s.rackPosition->position();
    // The rack ends at rackPosition, except for customer 5, for whom it stops 0.04 higher.
    if (c == 5) target.y += 0.04f;
    EXPECT_NEAR(glm::distance(s.rack->position(), target), 0, 1e-5);
  }
  EXPECT_EQ(errors(), 0u);
}

TEST_F(Director, NextPointWithItsCounterAtZeroMakesANewDraw) {
  LoadSalon(29);
  Seat();
  StartGame();
  std::vector<std::pair<std::vector<int>, std::vector<int>>> draws;
  for (int i = 0; i < 20; ++i) {
    // With pointCounter at zero, NextPoint draws groups and points afresh instead of moving on in
    // the list. One draw may equal the one before, so the test asks only for more than one
    // different result in 20.
    Call([&] { s.manager->NextPoint(); });
    draws.emplace_back(s.manager->mainPoints, s.manager->pinPoint);
  }
  EXPECT_EQ(s.manager->pointCounter, 0);
  std::set<std::pair<std::vector<int>, std::vector<int>>> distinct(draws.begin(), draws.end());
  EXPECT_GT(distinct.size(), 1u);
}

// A director set up wrongly: each hole is logged with the director's node and a message
// naming the field or the node whose child is missing; the frames go on.
struct DirectorHole {
  const char* name;
  std::function<void(SalonTest&)> damage;  // before the load (options) or after it
  // True when the damage needs nodes or fields that exist only after the load, false when it
  // changes the options the load reads.
  bool afterSeat;
  const char* expected;
};

class DirectorHoles : public Director, public ::testing::WithParamInterface<DirectorHole> {};

TEST_P(DirectorHoles, AreLoggedWithTheNodeAndTheGameGoesOn) {
  const DirectorHole& h = GetParam();
  if (!h.afterSeat) h.damage(*this);
  LoadSalon(47);
  Seat();
  if (h.afterSeat) h.damage(*this);
  // This is the first visit of the process, so the job is a piercing one and the run goes through
  // the point draw. The 4 s then cover the turn at 2 s and an eye group's hint 2.6 s after it is
  // asked for, or as much of that as the hole allows.
  StartGame();
  RunSeconds(4.0);
  // Mark whatever point is drawn, as the tool controller would.
  if (s.manager->selectedPointTransform) {
    eng::Node* pt = s.manager->selectedPointTransform->parent();
    // The tool is set by hand because a hole may have kept the turn from selecting the
    // highlighter, and ClickOnPoint does nothing with another tool.
    s.toolbox->selectedTool = ToolsController::Tools::Highlighter;
    s.toolbox->selectedToolTransform = s.toolbox->highlighter;
    Call([&] { s.manager->ClickOnPoint(*pt); });
  }
  // One second after the mark PlaceNewPoint runs, so its step meets the hole too.
  RunSeconds(1.0);
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, "Manager on /Main Camera")) << h.name;
  EXPECT_TRUE(cap.Contains(eng::log::Level::Error, h.expected)) << "no error containing \"" << h.expected << "\"";
  // Each logged error has to contain the expected text, so one hole may not set off errors of
  // another kind further on.
  for (auto& l : cap.lines())
    if (l.level == eng::log::Level::Error) {
      EXPECT_THAT(l.text, ::testing::HasSubstr(h.expected)) << "unrelated error";
    }
}

INSTANTIATE_TEST_SUITE_P(
    Setups, DirectorHoles,
    ::testing::Values(DirectorHole{"NoCanvas", [](SalonTest& fixture) { fixture.s.manager->canvas.reset(); }, true,
                                   "canvas is not set"},
                      DirectorHole{"EmptyCanvas",
                                   [](SalonTest& fixture) {
                                     // Child 0 is removed again and again because the rest move
                                     // up. The removal has to be immediate, since childCount must
                                     // fall for the loop to end.
                                     while (fixture.s.canvas->childCount() > 0)
                                       fixture.world.DestroyImmediate(fixture.s.canvas->child(0));
                                   },
                                   true, "child index 0 is past the children of /Canvas"},
                      DirectorHole{"NoPointGroups", [](SalonTest& fixture) { fixture.options.pointsPerGroup = {}; },
                                   false, "child index 0 is past the children of /Customers/Customer"},
                      DirectorHole{"GroupsWithoutPoints",
                                   [](SalonTest& fixture) {
                                     // Three groups exist but hold no points, so the group draw
                                     // succeeds and the error names a group node rather than the
                                     // customer.
                                     fixture.options.pointsPerGroup = {0, 0, 0};
                                   },
                                   false, "/PinPoints/Group"},
                      DirectorHole{"HintTreeTooSmall",
                                   [](SalonTest& fixture) {
                                     while (fixture.s.hintPoints->childCount() > 0)
                                       fixture.world.DestroyImmediate(fixture.s.hintPoints->child(0));
                                   },
                                   true, "past the children of /Canvas/StartPanel/GamePanel/HintContainer/HintPoints"},
                      DirectorHole{"NoTools", [](SalonTest& fixture) { fixture.s.manager->tools.reset(); }, true,
                                   "tools is not set"},
                      DirectorHole{"NoStaging", [](SalonTest& fixture) { fixture.s.manager->playerController.reset(); },
                                   true, "playerController is not set"}),
    [](const auto& test) { return std::string(test.param.name); });

}  // namespace
}  // namespace salontest
