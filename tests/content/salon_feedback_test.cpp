// The answers a player gets in the salon as built: the ring that shows the right point,
// the refusal of a wrong release, the reward of each step done, and nothing else; the
// shaved tufts that go, and the rack put away once its piece is placed.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "content/content.h"
#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/play_feedback.h"
#include "game/salon/player_controller.h"
#include "game/salon/stroke_meter.h"
#include "game/shell/audio_manager.h"
#include "game/statics.h"
#include "game/tools/cut_tuft.h"
#include "game/tools/grooming.h"
#include "game/tools/jewellery.h"
#include "game/tools/tools_controller.h"
#include "platform/audio/audio.h"
#include "platform/input/input.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/model_template.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/ui/ui.h"
#include "tests/content/salon_engine_test.h"

namespace {

constexpr float kDt = 1.0f / 60;
using Tools = ToolsController::Tools;

class SalonFeedback : public content_test::SalonEngineTest {
 protected:
  Manager& director() { return *eng::Camera::Main(*engine)->node().GetComponent<Manager>(); }
  PlayFeedback& feedback() { return *world().FindObjectOfType<PlayFeedback>(); }
  ToolsController& tools() { return *director().tools; }

  void LoadSalonShowing(int customer) { LoadSalonDrawing(customer); }
  // The first visit of a process is a piercing: seated, started, the highlighter out
  // and the pointing hint up.
  void StartPiercing() {
    world().LoadScene("Piercing");
    world().ApplyPendingLoad();
    auto* staging = world().FindObjectOfType<PlayerController>();
    ASSERT_TRUE(engine->RunUntil([&] { return staging->startButton->activeInHierarchy(); }, 60 * 20, kDt));
    engine->RunFrames(1, kDt);
    director().StartGame();
    eng::Node& container = *director().hintPoints->parent();
    ASSERT_TRUE(engine->RunUntil([&] { return container.activeInHierarchy(); }, 60 * 10, kDt));
    ASSERT_EQ(tools().selectedTool, Tools::Highlighter);
  }
  // Seated, and the director hands the visit to a grooming task as its draw would.
  void StartTask(int customer, void (Manager::*select)()) {
    ASSERT_TRUE(LoadSalonDrawing(customer));
    auto* staging = world().FindObjectOfType<PlayerController>();
    ASSERT_TRUE(engine->RunUntil([&] { return staging->startButton->activeInHierarchy(); }, 60 * 20, kDt));
    (director().*select)();
    engine->RunFrames(1, kDt);
  }
  std::string Hint() { return director().textHint->text; }
  eng::Node& RightPoint() { return *director().selectedPointTransform->parent(); }
  eng::Node* WrongPoint() {
    eng::Node& group = *RightPoint().parent();
    for (size_t p = 0; p < group.childCount(); ++p)
      if (&group.child(static_cast<long long>(p)) != &RightPoint()) return &group.child(static_cast<long long>(p));
    return nullptr;
  }
  eng::Node& Marker() {
    return director().hintPoints->child(director().mainPoints[0]).child(Manager::selectedPoint).child(0);
  }
  const eng::Node& Badge() { return *feedback().badge; }
  std::string Word() { return feedback().word->text; }
  int Pops() { return feedback().pop->playCount(); }
  int Refusals() { return feedback().refusal->playCount(); }
};

// While the highlighter's ray rests on the point to mark, its ring turns green and grows;
// on another point, or on none, it is the plain ring.
TEST_F(SalonFeedback, TheRingShowsTheRightPointOnlyWhileTheHighlighterIsOnIt) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  eng::Node& marker = Marker();
  auto dotColor = [&] { return marker.GetComponentInChildren<eng::UiImage>(true)->color; };
  const eng::Color plain = dotColor();
  struct Case {
    const char* what;
    eng::Node* detected;
    bool near;
  };
  const Case cases[] = {{"on the right point", &RightPoint(), true},
                        {"on a wrong point", WrongPoint(), false},
                        {"on nothing", nullptr, false},
                        {"back on the right point", &RightPoint(), true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tools().lastDetectedPoint = c.detected;
    feedback().LateUpdate();
    EXPECT_EQ(feedback().near(), c.near);
    EXPECT_FLOAT_EQ(marker.localScale().x, c.near ? PlayFeedback::kNearGrowth : 1.0f);
    const eng::Color now = dotColor();
    EXPECT_EQ(now.g > now.r, c.near) << "green while near";
    if (!c.near) {
      EXPECT_EQ(now.r, plain.r);
    }
  }
  // Once the point is marked the lock is on: no ring to show.
  Manager::isPointPlaced = true;
  feedback().LateUpdate();
  EXPECT_FALSE(feedback().near());
}

// A release on a wrong point is refused (a shaking word and the low sound, no reward);
// one on the right point is rewarded (sparkle, pop, "Perfect!"); a release with another
// tool than the highlighter gets nothing.
TEST_F(SalonFeedback, AReleaseOnAWrongPointIsRefusedAndOnTheRightOneRewarded) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  eng::Node* wrong = WrongPoint();
  ASSERT_NE(wrong, nullptr);
  director().ClickOnPoint(*wrong);
  EXPECT_EQ(feedback().heard(), std::vector<Cue>{Cue::WrongPoint});
  EXPECT_TRUE(Badge().activeSelf());
  EXPECT_EQ(Word(), "Not that one");
  const eng::Color refusal = Badge().GetComponent<eng::UiImage>()->color;
  EXPECT_EQ(Refusals(), 1);
  EXPECT_EQ(Pops(), 0);
  EXPECT_FALSE(feedback().sparkle->isPlaying());
  // It shakes side to side, then goes.
  const float x0 = Badge().position().x;
  float widest = 0;
  for (int f = 0; f < 20; ++f) {
    engine->RunFrames(1, kDt);
    widest = std::max(widest, std::abs(Badge().position().x - x0));
  }
  EXPECT_GT(widest, 5);
  engine->RunFrames(60, kDt);
  EXPECT_FALSE(Badge().activeSelf());

  director().ClickOnPoint(RightPoint());
  EXPECT_EQ(feedback().heard(), (std::vector<Cue>{Cue::WrongPoint, Cue::PointMarked}));
  EXPECT_EQ(Word(), "Perfect!");
  EXPECT_EQ(Pops(), 1);
  EXPECT_EQ(Refusals(), 1);
  // The word reads on its badge: white on a coloured panel, the reward's unlike the refusal's.
  const eng::Color reward = Badge().GetComponent<eng::UiImage>()->color;
  const eng::Color ink = feedback().word->color;
  EXPECT_GT(std::abs(ink.r - reward.r) + std::abs(ink.g - reward.g) + std::abs(ink.b - reward.b), 0.6f);
  EXPECT_GT(std::abs(ink.r - refusal.r) + std::abs(ink.g - refusal.g) + std::abs(ink.b - refusal.b), 0.6f);
  EXPECT_NE(reward.r, refusal.r);
  EXPECT_TRUE(feedback().sparkle->isPlaying());
  const eng::Vec3 where = director().selectedPointTransform->position();
  EXPECT_TRUE(eng::ApproxEqual(feedback().sparkle->node().position(), where));
  engine->RunFrames(30, kDt);
  EXPECT_FALSE(feedback().sparkle->isPlaying()) << "a burst, not a stream";

  // The needle or loop is out now: a release over the point is no highlighter's.
  ASSERT_NE(tools().selectedTool, Tools::Highlighter);
  director().ClickOnPoint(RightPoint());
  EXPECT_EQ(feedback().heard().size(), 2u);
}

// The finished stroke, a piece placed and a piece sent back each get their answer.
TEST_F(SalonFeedback, TheStrokeAndThePieceAreAnswered) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  director().ClickOnPoint(RightPoint());
  engine->RunFrames(90, kDt);
  director().NiddleFunction();
  EXPECT_EQ(feedback().heard().back(), Cue::StrokeDone);
  engine->RunFrames(150, kDt);  // the rack slides in
  std::vector<MouseListener*> pieces;
  director().Rack->GetComponentsInChildren<MouseListener>(pieces, false);
  ASSERT_GE(pieces.size(), 2u);
  MouseListener& piece = *pieces[1];
  piece.OnPointerDown();
  piece.OnPointerUp();  // where it was: far from the piercing
  EXPECT_EQ(feedback().heard().back(), Cue::PieceRefused);
  EXPECT_EQ(Word(), "Not there");
  const int pops = Pops();
  MouseListener& other = *pieces[2];
  other.OnPointerDown();
  other.node().SetPosition(director().selectedPointTransform->position() + eng::Vec3(0.02f, 0, 0.1f));
  other.OnPointerUp();
  EXPECT_EQ(feedback().heard().back(), Cue::PiecePlaced);
  EXPECT_EQ(Pops(), pops + 1);
  EXPECT_EQ(Word(), "Perfect!");
  const std::vector<Cue> expected{Cue::PointMarked, Cue::StrokeDone, Cue::PieceRefused, Cue::PiecePlaced};
  EXPECT_EQ(feedback().heard(), expected);
}

// Each shaved tuft is a step, the last one the finished task; a tuft shrinks out of
// sight once cut, the uncut ones stay.
TEST_F(SalonFeedback, EachShavedTuftIsAStepTheLastTheTaskAndCutTuftsGo) {
  ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(3));
  Clippers& clippers =
      *world().FindObjectOfType<ToolsController>()->clippers->FindChild("ClipperHead")->GetComponent<Clippers>();
  clippers.Beard->child(1).SetActive(true);
  clippers.SetEnabled(true);
  engine->RunFrames(1, kDt);
  eng::Node& patches = clippers.Beard->child(1);
  const size_t n = patches.childCount();
  ASSERT_GE(n, 2u);
  clippers.OnTriggerEnter(patches.child(0));
  EXPECT_EQ(feedback().heard(), std::vector<Cue>{Cue::StepDone});
  EXPECT_EQ(Pops(), 1);
  engine->RunFrames(60, kDt);
  EXPECT_FALSE(patches.child(0).FindChild("Hair")->activeSelf()) << "the cut tuft is gone";
  EXPECT_TRUE(patches.child(1).FindChild("Hair")->activeSelf()) << "an uncut one stays";
  for (size_t k = 1; k < n; ++k) clippers.OnTriggerEnter(patches.child(static_cast<long long>(k)));
  std::vector<Cue> expected(n - 1, Cue::StepDone);
  expected.push_back(Cue::TaskDone);
  EXPECT_EQ(feedback().heard(), expected);
}

// The bottle's wash is answered once, when the patch is gone, not in each washing frame.
TEST_F(SalonFeedback, AWashedPatchIsOneFinishedTask) {
  ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(1));
  Bottle& bottle = *world().FindObjectOfType<ToolsController>()->bottle->FindChild("Nozzle")->GetComponent<Bottle>();
  bottle.RandomSelection();
  eng::Node& patch = *bottle.selectedPoint;
  patch.SetLocalScale(eng::Vec3(0.01f));
  for (int f = 0; f < 4; ++f) bottle.ScaleDown(patch);
  EXPECT_TRUE(feedback().heard().empty()) << "still washing";
  patch.SetLocalScale(eng::Vec3(0));
  bottle.ScaleDown(patch);
  EXPECT_EQ(feedback().heard(), std::vector<Cue>{Cue::TaskDone});
}

// With the sound off on the switchboard, the answers are silent too.
TEST_F(SalonFeedback, TheAnswersFollowTheSoundSetting) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  ASSERT_TRUE(AudioManager::instance);
  for (bool off : {true, false}) {
    AudioManager::instance->MuteManagement(off);
    PlayFeedback::Raise(*engine, Cue::StepDone, eng::Vec3(0));
    PlayFeedback::Raise(*engine, Cue::WrongPoint, eng::Vec3(0));
    EXPECT_EQ(feedback().pop->mute, off);
    EXPECT_EQ(feedback().refusal->mute, off);
  }
}

// Once a piece is on the piercing the rack, lowered, is put away; lowered with no piece
// placed (a piece in the finger) it stays.
TEST_F(SalonFeedback, TheRackIsPutAwayOnlyOnceItsPieceIsPlaced) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  eng::Node& rack = *director().Rack;
  rack.SetActive(true);
  rack.SetPosition({rack.position().x, 1, rack.position().z});
  engine->RunFrames(2, kDt);
  EXPECT_TRUE(rack.activeSelf()) << "lowered while a piece is held";
  std::vector<MouseListener*> pieces;
  rack.GetComponentsInChildren<MouseListener>(pieces, false);
  ASSERT_FALSE(pieces.empty());
  pieces[1]->node().SetParent(director().selectedPointTransform.get(), true);
  engine->RunFrames(1, kDt);
  EXPECT_FALSE(rack.activeSelf());
}

// The first step says what to do with the ring: its text shows with the pointing hint.
TEST_F(SalonFeedback, TheFirstStepShowsItsTextWithTheRing) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  EXPECT_TRUE(director().textHint->node().parent()->activeInHierarchy());
  EXPECT_EQ(director().textHint->text, Manager::kMarkPointHint);
}

// The needle or loop shows the near ring round its point from four times its lock
// distance in (xy: depth does not count), and a held piece from where a release would
// place it; one farther off, or a piece not held, shows none. The ring sits on the
// point's screen place.
TEST_F(SalonFeedback, TheNearRingShowsAToolOrAHeldPieceCloseToThePoint) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  tools().selectedToolTransform->SetPosition(RightPoint().position());
  feedback().LateUpdate();
  EXPECT_FALSE(feedback().nearSign()) << "the highlighter has the hint's own ring";
  director().ClickOnPoint(RightPoint());
  eng::Node& tool = *tools().selectedToolTransform;
  ASSERT_TRUE(tools().selectedTool == Tools::Niddle || tools().selectedTool == Tools::Loop);
  eng::Node& ring = *feedback().nearRing;
  const eng::Vec3 point = RightPoint().position();
  struct Case {
    const char* what;
    eng::Vec3 offset;
    bool near;
  };
  const float d = PlayFeedback::kToolNearDistance;
  const Case toolCases[] = {{"on the point", {0, 0, 0}, true},
                            {"just inside", {0, 0.99f * d, 0}, true},
                            {"just outside", {1.01f * d, 0, 0}, false},
                            {"inside, far in depth", {0.6f * d, -0.6f * d, 0.5f}, true},
                            {"across the face", {0.2f, 0, 0}, false}};
  for (const Case& c : toolCases) {
    SCOPED_TRACE(c.what);
    tool.SetPosition(point + c.offset);
    feedback().LateUpdate();
    EXPECT_EQ(feedback().nearSign(), c.near);
    EXPECT_EQ(ring.activeSelf(), c.near);
    if (c.near) {
      const eng::Vec3 s = eng::Camera::Main(*engine)->WorldToScreenPoint(point);
      EXPECT_NEAR(ring.position().x, s.x, 0.5f);
      EXPECT_NEAR(ring.position().y, s.y, 0.5f);
    }
  }

  tool.SetPosition(point);
  director().NiddleFunction();  // the tool goes; the rack comes
  feedback().LateUpdate();
  EXPECT_FALSE(feedback().nearSign()) << "a hidden tool is near nothing";
  engine->RunFrames(150, kDt);
  std::vector<MouseListener*> pieces;
  director().Rack->GetComponentsInChildren<MouseListener>(pieces, false);
  ASSERT_GE(pieces.size(), 2u);
  MouseListener& piece = *pieces[1];
  const eng::Vec3 attachment = director().selectedPointTransform->position();
  const float p = MouseListener::kPlaceDistance;
  piece.node().SetParent(nullptr, true);
  piece.node().SetPosition(attachment + eng::Vec3(0.5f * p, 0, 0));
  feedback().LateUpdate();
  EXPECT_FALSE(feedback().nearSign()) << "a piece not held";
  piece.OnPointerDown();
  const Case pieceCases[] = {{"held just inside", {0, -0.99f * p, 0.05f}, true},
                             {"held just outside", {1.01f * p, 0, 0}, false},
                             {"held on the point", {0, 0, 0.1f}, true}};
  for (const Case& c : pieceCases) {
    SCOPED_TRACE(c.what);
    piece.node().SetPosition(attachment + c.offset);
    feedback().LateUpdate();
    EXPECT_EQ(feedback().nearSign(), c.near);
    EXPECT_EQ(ring.activeSelf(), c.near);
  }
  piece.OnPointerUp();  // placed
  feedback().LateUpdate();
  EXPECT_FALSE(feedback().nearSign()) << "let go";
}

// The strip visit, stage by stage: the text says to bring the strip to its spot, which
// has its ring; the green ring shows from twice the lock distance of the piece (xy only);
// at the lock the ring goes and the text says to wait, and once the strip may be peeled,
// to hold; the held finger peels it off.
TEST_F(SalonFeedback, TheStripVisitSaysAndShowsEachStage) {
  ASSERT_NO_FATAL_FAILURE(StartTask(1, &Manager::BlackHeadsStripSelection));
  BlackHeadsStrip& strip = *director().BlackHeadsStrip;
  EXPECT_EQ(Hint(), Manager::kPlaceStripHint);
  eng::Node& anchor = strip.selectedPoint->child(0);
  eng::Node& tool = strip.node();
  eng::Node& piece = tool.child(static_cast<long long>(strip.selectedPoint->siblingIndex()));
  eng::Node& marker = *feedback().taskMarker;
  eng::Node& ring = *feedback().nearRing;
  engine->RunFrames(60, kDt);  // the tool's tween to its place
  ASSERT_FALSE(Manager::isPointPlaced);
  EXPECT_TRUE(marker.activeInHierarchy());
  const eng::Vec3 s = eng::Camera::Main(*engine)->WorldToScreenPoint(anchor.position());
  EXPECT_NEAR(marker.position().x, s.x, 0.5f);
  EXPECT_NEAR(marker.position().y, s.y, 0.5f);
  struct Case {
    const char* what;
    eng::Vec3 offset;  // of the piece from the anchor
    bool near;
  };
  const float d = PlayFeedback::kStripNearDistance;
  const Case cases[] = {{"far off", {0.3f, 0, 0}, false},
                        {"just outside", {0, 1.01f * d, 0}, false},
                        {"just inside", {0.99f * d, 0, 0}, true},
                        {"inside, far in depth", {-0.7f * d, 0.7f * d, 0.4f}, true}};
  ASSERT_GT(d * 0.7f, BlackHeadsStrip::kLockDistance) << "near cases that would lock";
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    tool.SetPosition(tool.position() + anchor.position() + c.offset - piece.position());
    engine->RunFrames(1, kDt);
    ASSERT_FALSE(Manager::isPointPlaced);
    EXPECT_EQ(feedback().nearSign(), c.near);
    EXPECT_EQ(ring.activeSelf(), c.near);
    EXPECT_TRUE(marker.activeSelf()) << "the spot keeps its ring until the lock";
    if (c.near) {
      EXPECT_NEAR(ring.position().x, marker.position().x, 0.5f);
    }
  }
  tool.SetPosition(tool.position() + anchor.position() - piece.position());
  engine->RunFrames(1, kDt);
  ASSERT_TRUE(Manager::isPointPlaced);
  EXPECT_EQ(Hint(), Manager::kStripSettingHint);
  EXPECT_FALSE(marker.activeSelf());
  EXPECT_FALSE(feedback().nearSign());
  ASSERT_TRUE(engine->RunUntil([&] { return strip.isStripping; }, 60 * 10, kDt));
  EXPECT_EQ(Hint(), Manager::kPeelStripHint);
  eng::ScriptedInput finger;
  engine->input().SetSource(&finger);
  finger.Set({{540, 400}, true, 1});
  engine->RunFrames(30, kDt);
  EXPECT_FALSE(strip.isActiveAndEnabled()) << "peeled off";
  engine->input().SetSource(nullptr);
}

// The remover: its text and ring send it to the drawn blackhead, the green ring shows
// from four times its lock distance, and at the lock the text says to hold.
TEST_F(SalonFeedback, TheRemoverVisitSaysAndShowsEachStage) {
  ASSERT_NO_FATAL_FAILURE(StartTask(2, &Manager::BlackHeadRemoverSelection));
  BlackHeads& remover = *director().blackHeads;
  EXPECT_EQ(Hint(), Manager::kPlaceRemoverHint);
  engine->RunFrames(60, kDt);
  eng::Node& spot = *remover.selectedPoint;
  eng::Node& tool = remover.node();
  eng::Node& marker = *feedback().taskMarker;
  EXPECT_TRUE(marker.activeSelf());
  const float d = PlayFeedback::kRemoverNearDistance;
  for (auto [offset, near] :
       {std::pair{eng::Vec3(1.01f * d, 0, 0), false}, std::pair{eng::Vec3(0, 0.99f * d, 0), true}}) {
    tool.SetPosition(spot.position() + offset);
    engine->RunFrames(1, kDt);
    ASSERT_FALSE(Manager::isPointPlaced);
    EXPECT_EQ(feedback().nearSign(), near) << offset.x << ", " << offset.y;
  }
  tool.SetPosition(spot.position() + eng::Vec3(0, 0, 0.05f));
  engine->RunFrames(1, kDt);
  ASSERT_TRUE(Manager::isPointPlaced);
  EXPECT_EQ(Hint(), Manager::kHoldRemoverHint);
  EXPECT_FALSE(tool.child(0).activeSelf()) << "the lock hides child 0, the aim dot";
  EXPECT_TRUE(tool.child(static_cast<long long>(tool.childCount() - 1)).activeInHierarchy())
      << "the remover itself stays in the hand";
  EXPECT_FALSE(marker.activeSelf());
  EXPECT_FALSE(feedback().nearSign());
}

// The bottle's patch has the ring until it is washed off; the bottle has no near sign
// (within its reach it sprays at once).
TEST_F(SalonFeedback, TheDustPatchHasItsRingUntilItIsWashedOff) {
  ASSERT_NO_FATAL_FAILURE(StartTask(4, &Manager::BottleSelection));
  Bottle& bottle = *director().bottleScript;
  eng::Node& patch = *bottle.selectedPoint;
  eng::Node& marker = *feedback().taskMarker;
  EXPECT_TRUE(marker.activeSelf());
  engine->RunFrames(60, kDt);  // the tool's tween to its place
  const eng::Vec3 s = eng::Camera::Main(*engine)->WorldToScreenPoint(patch.position());
  EXPECT_NEAR(marker.position().x, s.x, 0.5f);
  EXPECT_NEAR(marker.position().y, s.y, 0.5f);
  eng::Node& tool = *director().tools->bottle;
  tool.SetPosition(tool.position() + patch.position() - bottle.node().position() + eng::Vec3(0.01f, 0, 0));
  engine->RunFrames(1, kDt);
  EXPECT_FALSE(feedback().nearSign());
  patch.SetLocalScale(eng::Vec3(0));
  engine->RunFrames(2, kDt);
  EXPECT_FALSE(marker.activeSelf()) << "washed off";
}

// At the needle's or loop's lock the text says to lift the finger and swipe again, and
// the meter shows, empty, under the finger still down from the drag; the fresh press's
// swipe fills it.
TEST_F(SalonFeedback, TheLockSaysToLiftTheFingerAndShowsTheMeter) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  tools().lastDetectedPoint = &RightPoint();  // as the highlighter's ray found it
  director().ClickOnPoint(RightPoint());
  const std::string placeHint = Hint();
  engine->RunFrames(150, kDt);  // the piercing tool to its place, and ready
  ASSERT_FALSE(Manager::isPointPlaced);
  EXPECT_EQ(Hint(), placeHint) << "nothing new before the lock";
  eng::ScriptedInput finger;
  engine->input().SetSource(&finger);
  StrokeMeter& meter = *world().FindObjectOfType<StrokeMeter>();
  finger.Set({{540, 900}, true, 1});  // down, dragging
  engine->RunFrames(1, kDt);
  tools().selectedToolTransform->SetPosition(RightPoint().position() + eng::Vec3(0.003f, 0, 0));
  engine->RunFrames(2, kDt);
  ASSERT_TRUE(Manager::isPointPlaced);
  EXPECT_EQ(Hint(), Manager::kLiftToPierceHint);
  ASSERT_TRUE(meter.shown());
  EXPECT_EQ(*meter.shown(), 0) << "the held finger's swipe does not count";
  finger.Set({{540, 700}, true, 1});
  engine->RunFrames(2, kDt);
  ASSERT_TRUE(meter.shown());
  EXPECT_EQ(*meter.shown(), 0);
  finger.Set({{540, 700}, false, 0});
  engine->RunFrames(1, kDt);
  EXPECT_FALSE(meter.shown()) << "lifted";
  finger.Set({{540, 700}, true, 1});
  engine->RunFrames(1, kDt);
  finger.Set({{540, 500}, true, 1});
  engine->RunFrames(1, kDt);
  ASSERT_TRUE(meter.shown());
  EXPECT_GT(*meter.shown(), 0) << "a fresh press's swipe counts";
  finger.Set({{540, 500}, false, 0});
  director().NiddleFunction();  // pierced: the tool hides, the rack comes
  const std::string rackHint = Hint();
  engine->RunFrames(3, kDt);
  EXPECT_EQ(Hint(), rackHint) << "the hidden tool's lock says nothing";
  engine->input().SetSource(nullptr);
}

// The word goes over the place it answers, or under it where the hint leaves no room
// above (a brow point near the top): never on top of the place itself.
TEST_F(SalonFeedback, TheWordIsBesideThePlaceNotOnIt) {
  ASSERT_NO_FATAL_FAILURE(StartPiercing());
  const eng::Camera& camera = *eng::Camera::Main(*engine);
  const float h = static_cast<float>(engine->screen().height);
  struct Case {
    const char* what;
    float screenY;
    bool above;
  };
  const Case cases[] = {{"in the middle", 960, true}, {"low", 420, true}, {"under the hint", h - 380, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    const eng::Ray ray = camera.ScreenPointToRay({540, c.screenY});
    const eng::Vec3 where = ray.origin + ray.direction * 3.0f;
    PlayFeedback::Raise(*engine, Cue::PointMarked, where);
    const float s = camera.WorldToScreenPoint(where).y;
    const float dy = Badge().position().y - s;
    EXPECT_GE(std::abs(dy), 0.9f * 170) << "the word is on the place";
    EXPECT_EQ(dy > 0, c.above);
  }
}

}  // namespace
