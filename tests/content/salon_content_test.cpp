// The salon scene as built: every customer, reference set, tool and widget the
// behaviours need is there, and the geometry lets a player reach every target.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <optional>
#include <string>

#include "app/headless_game.h"
#include "content/content.h"
#include "content/customers.h"
#include "content/salon_layout.h"
#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/lock_icon.h"
#include "game/salon/manager.h"
#include "game/salon/player_controller.h"
#include "game/salon/stroke_meter.h"
#include "game/salon/visit_events.h"
#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/shell/shell_events.h"
#include "game/shell/ui_events.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "game/tools/grooming.h"
#include "game/tools/jewellery.h"
#include "game/tools/needle.h"
#include "game/tools/tools_controller.h"
#include "platform/animation/animator.h"
#include "platform/log/log.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"
#include "platform/render/model_template.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/services/services.h"
#include "platform/storage/preferences.h"
#include "platform/ui/ui.h"
#include "tests/content/salon_engine_test.h"

namespace {

constexpr float kDt = 1.0f / 60;

bool InClampBox(eng::Vec3 p) {
  return p.x >= MovementClamper::kMinX && p.x <= MovementClamper::kMaxX && p.y >= MovementClamper::kMinY &&
         p.y <= MovementClamper::kMaxY;
}

class SalonContent : public content_test::SalonEngineTest {
 protected:
  void LoadSalon() {
    engine->world().LoadScene("Piercing");
    engine->world().ApplyPendingLoad();
  }
  // Loads the salon (and runs its creation steps) until its draw shows the customer:
  // two loads in a row never show the same one, so a few loads reach each.
  void LoadSalonShowing(int customer) { LoadSalonDrawing(customer); }
  // The customers' models the library has read.
  std::vector<std::string> CustomerModelsRead() const {
    std::vector<std::string> out;
    for (const std::string& path : models->Loaded())
      if (path.starts_with("customers/")) out.push_back(path);
    return out;
  }
  Manager& director() { return *eng::Camera::Main(*engine)->node().GetComponent<Manager>(); }
  // Until the customer sits and the start button shows.
  void RunUntilSeated() {
    auto* staging = world().FindObjectOfType<PlayerController>();
    ASSERT_NE(staging, nullptr);
    ASSERT_TRUE(engine->RunUntil([&] { return staging->startButton->activeInHierarchy(); }, 60 * 20, kDt));
    engine->RunFrames(1, kDt);  // the director's creation step, before a finger can press
  }
};

TEST_F(SalonContent, TheSceneLoadsAndTheCustomerSitsWithoutASetupError) {
  LoadSalon();
  RunUntilSeated();
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u) << log.lines().front().text;
  CharacterSelection& roster = *CharacterSelection::instance;
  eng::Node& model = roster.Character();
  EXPECT_TRUE(model.activeInHierarchy());
  EXPECT_TRUE(eng::ApproxEqual(model.position(), PlayerController::kSeatPosition));
  EXPECT_TRUE(director().enabled());
  // The seated head lies inside the tools' clamp box.
  EXPECT_TRUE(InClampBox(model.FindChild("Head")->position()));
}

// The scene is built before the draw, so it reads no customer's model; the draw has the
// one it shows read and built, and each later visit reads the next one it shows.
TEST_F(SalonContent, ASalonReadsOnlyTheModelOfTheCustomerItShows) {
  std::vector<std::string> shown;
  for (int visit = 0; visit < 4; ++visit) {
    SCOPED_TRACE("visit " + std::to_string(visit));
    LoadSalon();
    EXPECT_EQ(CustomerModelsRead(), shown) << "the scene's build read a customer";
    world().RunCreationSteps();
    const std::string path = content::CustomerModelPath(CharacterSelection::_selectedCharacter);
    if (std::find(shown.begin(), shown.end(), path) == shown.end()) shown.push_back(path);
    std::sort(shown.begin(), shown.end());
    EXPECT_EQ(CustomerModelsRead(), shown);
  }
}

TEST_F(SalonContent, EveryCustomerHasTheRosterPartsTheVisitsUse) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("customer " + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(i));
    CharacterSelection& roster = *world().FindObjectOfType<CharacterSelection>();
    for (auto* list : {&roster.character, &roster.pinPoint, &roster.dust, &roster.beard, &roster.blackHead,
                       &roster.blackHeads_strip})
      ASSERT_EQ(list->size(), 6u);
    ASSERT_EQ(roster.blendShape.size(), 6u);
    for (int other = 0; other < 6; ++other) {
      eng::Node& model = *roster.character[other];
      EXPECT_EQ(model.siblingIndex(), other);
      if (other == i) continue;
      EXPECT_FALSE(model.activeSelf()) << "models wait inactive until the staging picks one";
      EXPECT_EQ(model.childCount(), 0u) << "customer " << other << " is built though not shown";
      EXPECT_FALSE(roster.pinPoint[other]) << "customer " << other << " has points though not shown";
    }
    eng::Node& model = *roster.character[i];
    auto* animator = model.GetComponent<eng::Animator>();
    ASSERT_NE(animator, nullptr);
    for (const char* trigger : {"sit", "stand", "Male", "Female"})
      EXPECT_NE(std::find(animator->parameters.begin(), animator->parameters.end(), trigger),
                animator->parameters.end());
    // The start pose: left of the chair, in front of it, turned less than 180.
    EXPECT_LE(model.position().x, -2.05f);
    EXPECT_LE(model.position().z, -1.487f);
    EXPECT_LT(model.eulerAngles().y, 180.0f);
    EXPECT_GE(roster.blendShape[i]->blendShapeCount(), 1);

    eng::Node& points = *roster.pinPoint[i];
    ASSERT_GE(points.childCount(), 6u);
    for (size_t g = 0; g < points.childCount(); ++g) {
      eng::Node& group = points.child(static_cast<long long>(g));
      EXPECT_NE(group.GetComponent<ToolRotaionValue>(), nullptr) << group.path();
      ASSERT_GE(group.childCount(), 1u);
      ASSERT_LE(group.childCount(), 3u);
      for (size_t p = 0; p < group.childCount(); ++p) {
        eng::Node& point = group.child(static_cast<long long>(p));
        EXPECT_EQ(point.tag(), "PinPoint");
        EXPECT_TRUE(eng::ApproxEqual(point.localScale(), eng::Vec3(0.5f)));
        EXPECT_NE(point.GetComponent<eng::Collider>(), nullptr);
        EXPECT_NE(point.GetComponent<eng::MeshRenderer>(), nullptr);
        ASSERT_GE(point.childCount(), 1u);
        EXPECT_NE(point.child(0).GetComponent<eng::MeshRenderer>(), nullptr);
      }
    }
    EXPECT_GE(roster.dust[i]->childCount(), 4u);
    eng::Node& beard = *roster.beard[i];
    ASSERT_GE(beard.childCount(), 2u);
    ASSERT_GE(beard.child(1).childCount(), 1u);
    for (size_t p = 0; p < beard.child(1).childCount(); ++p)
      EXPECT_NE(beard.child(1).child(static_cast<long long>(p)).GetComponent<eng::BoxCollider>(), nullptr);
    EXPECT_GE(roster.blackHead[i]->childCount(), 1u);
    eng::Node& strips = *roster.blackHeads_strip[i];
    ASSERT_GE(strips.childCount(), 2u);
    EXPECT_NE(strips.child(1).GetComponent<Scaler>(), nullptr);
    for (size_t p = 0; p < strips.childCount(); ++p)
      EXPECT_GE(strips.child(static_cast<long long>(p)).childCount(), 1u);
  }
}

TEST_F(SalonContent, EachReferenceSetHasSixCamerasAndNineToolPlacesInsideTheClampBox) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("customer " + std::to_string(i));
    eng::Template t = world().LoadTemplate("ReferenceTransforms/" + std::to_string(i));
    ASSERT_TRUE(t);
    eng::Node& set = t.Instantiate(world());
    ASSERT_GE(set.childCount(), 2u);
    ASSERT_GE(set.child(0).childCount(), 6u);
    for (size_t c = 0; c < set.child(0).childCount(); ++c)
      EXPECT_NE(set.child(0).child(static_cast<long long>(c)).GetComponent<eng::VirtualCamera>(), nullptr);
    ASSERT_GE(set.child(1).childCount(), 9u);
    for (size_t p = 0; p < 9; ++p)
      EXPECT_TRUE(InClampBox(set.child(1).child(static_cast<long long>(p)).position())) << p;
    world().DestroyImmediate(set);
  }
}

// Every point lies inside the clamp box once seated, and each group faces the camera
// after the turn that shows it: nearer the camera than the head's centre.
TEST_F(SalonContent, EveryPointIsReachableAndFacesTheCameraAfterItsTurn) {
  struct Turn {
    int group;
    float yaw;
  };
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("customer " + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(i));
    CharacterSelection& roster = *CharacterSelection::instance;
    eng::Node& model = *roster.character[i];
    eng::Node& head = *model.FindChild("Head");
    eng::Node& points = *roster.pinPoint[i];
    for (size_t g = 0; g < points.childCount(); ++g) {
      const float yaw = g == 0 ? 90.0f : g == 1 ? 270.0f : 180.0f;
      model.SetPosition(PlayerController::kSeatPosition);
      model.SetEulerAngles({0, yaw, 0});
      eng::Node& group = points.child(static_cast<long long>(g));
      for (size_t p = 0; p < group.childCount(); ++p) {
        eng::Vec3 at = group.child(static_cast<long long>(p)).position();
        EXPECT_TRUE(InClampBox(at)) << group.path() << " point " << p;
        EXPECT_LT(at.z, head.position().z - 0.1f) << group.path() << " point " << p << " faces away";
      }
    }
  }
}

TEST_F(SalonContent, ThePointingHintLandsOnTheGroupOnScreen) {
  LoadSalon();
  RunUntilSeated();
  Manager& m = director();
  m.StartGame();  // the first visit of a process is a piercing
  ASSERT_FALSE(m.mainPoints.empty());
  eng::Node& container = *m.hintPoints->parent();
  ASSERT_TRUE(engine->RunUntil([&] { return container.activeInHierarchy(); }, 60 * 10, kDt));
  const int g = m.mainPoints[0];
  eng::Vec3 screen = eng::Camera::Main(*engine)->WorldToScreenPoint(m.pinPoints->child(g).position());
  const bool sideways = m.playerController->playerPosition != PlayerController::PlayerPosition::Front;
  EXPECT_NEAR(container.position().x, screen.x, 1.0f);
  EXPECT_NEAR(container.position().y, screen.y + (sideways ? 100.0f : 0.0f), 1.0f);
  EXPECT_GE(screen.x, 0);
  EXPECT_LE(screen.x, engine->screen().width);
  EXPECT_GE(screen.y, 0);
  EXPECT_LE(screen.y, engine->screen().height);
  EXPECT_TRUE(m.hintPoints->child(g).activeInHierarchy());
}

TEST_F(SalonContent, TheRackComesIntoTheFaceViewWithEveryPieceUnderTheFinger) {
  LoadSalon();
  RunUntilSeated();
  Manager& m = director();
  CamController::instance->AssignCameraPriority(1);
  m.Rack->SetActive(true);
  m.Rack->SetPosition(m.rackPosition->position());
  engine->RunFrames(120, kDt);  // the camera blend and the pieces' creation
  std::vector<MouseListener*> pieces;
  m.Rack->GetComponentsInChildren<MouseListener>(pieces, false);
  ASSERT_GE(pieces.size(), 4u);
  eng::Camera& cam = *eng::Camera::Main(*engine);
  for (MouseListener* piece : pieces) {
    eng::Vec3 s = cam.WorldToScreenPoint(piece->node().position());
    ASSERT_GT(s.x, 0);
    ASSERT_LT(s.x, engine->screen().width);
    ASSERT_GT(s.y, 0);
    ASSERT_LT(s.y, engine->screen().height);
    eng::Ray ray = cam.ScreenPointToRay({s.x, s.y});
    eng::RaycastHit hit;
    ASSERT_TRUE(engine->physics().Raycast(ray.origin, ray.direction, hit));
    // A locked piece is covered by its lock: the finger finds the lock's button.
    LockIcon* lock = piece->node().GetComponentInChildren<LockIcon>(false);
    EXPECT_EQ(hit.node.get(), lock ? &lock->node() : &piece->node());
  }
  // The outer two pieces are locked; once a lock is gone its piece is under the finger.
  std::vector<LockIcon*> locks;
  m.Rack->GetComponentsInChildren<LockIcon>(locks, false);
  ASSERT_EQ(locks.size(), 2u);
  for (LockIcon* lock : locks) {
    eng::Node& piece = *lock->node().parent();
    world().DestroyImmediate(lock->node());
    engine->RunFrames(1, kDt);
    const eng::Vec3 s = cam.WorldToScreenPoint(piece.position());
    eng::Ray ray = cam.ScreenPointToRay({s.x, s.y});
    eng::RaycastHit hit;
    ASSERT_TRUE(engine->physics().Raycast(ray.origin, ray.direction, hit));
    EXPECT_EQ(hit.node.get(), &piece);
  }
}

// A finger on a locked piece presses its lock, not the piece: the piece stays on its
// hook through a whole drag. The lock asks for the rewarded ad; once the ad is watched
// to its close the lock is gone and the same drag takes the piece.
TEST_F(SalonContent, ALockedPieceCannotBeTakenUntilItsLockIsGone) {
  eng::ScriptedInput finger;
  engine->input().SetSource(&finger);
  auto http = std::make_unique<eng::RecordingHttpClient>();
  http->Script(GlobalValues::probeUrl, {200, ""});
  engine->services().http = std::move(http);
  LoadSalon();
  RunUntilSeated();
  world().FindObjectOfType<UI_Events>()->UI_Button(0);  // the menu's Play: its panel goes
  Manager& m = director();
  CamController::instance->AssignCameraPriority(1);
  m.Rack->SetActive(true);
  m.Rack->SetPosition(m.rackPosition->position());
  engine->RunFrames(120, kDt);
  ASSERT_TRUE(Ads_Script::current->IsInterReady());
  eng::Camera& cam = *eng::Camera::Main(*engine);
  eng::Ref<eng::Node> lock = world().Find("Lock0");
  ASSERT_TRUE(lock.alive());
  eng::Ref<eng::Node> piece = lock->parent();
  eng::Ref<eng::Node> hook = piece->parent();
  const eng::Vec3 s = cam.WorldToScreenPoint(piece->position());
  const eng::Vec2 at{s.x, s.y};
  auto drag = [&] {
    finger.Press(at);
    for (int i = 1; i <= 10; ++i) finger.Hold(at + eng::Vec2(0, 12.0f * static_cast<float>(i)));
    finger.Release(at + eng::Vec2(0, 120));
    engine->RunFrames(14, kDt);
  };
  const eng::Vec3 home = piece->position();
  drag();
  EXPECT_EQ(piece->parent(), hook.get()) << "a locked piece was taken";
  EXPECT_TRUE(eng::ApproxEqual(piece->position(), home));
  EXPECT_FALSE(m.adIcon) << "a finger that slid off the lock asks for nothing";
  EXPECT_FALSE(ads.IsInterstitialShowing());
  finger.Press(at);
  finger.Release(at);
  engine->RunFrames(4, kDt);
  EXPECT_EQ(m.adIcon.get(), lock.get()) << "a tap on the lock asks for the ad with the lock";
  ASSERT_TRUE(ads.IsInterstitialShowing());
  EXPECT_TRUE(lock.alive()) << "the reward waits for the ad's close";

  const eng::Vec2 close = ads.CloseButtonRect(engine->screen()).center();
  finger.Press(close);
  finger.Release(close);
  engine->RunFrames(3, kDt);
  EXPECT_FALSE(lock.alive());
  drag();
  EXPECT_NE(piece->parent(), hook.get()) << "the unlocked piece stays on its hook";
}

TEST_F(SalonContent, TheMusicAndAdsNodesAreMadeOnceAndOutliveTheScene) {
  LoadSalon();
  engine->RunFrames(3, kDt);
  ASSERT_NE(world().Find("Music"), nullptr);
  ASSERT_NE(world().Find("Ads"), nullptr);
  world().LoadScene("Piercing");
  engine->RunFrames(3, kDt);
  int music = 0, adsNodes = 0;
  for (auto& root : world().roots()) {
    music += root->name() == "Music";
    adsNodes += root->name() == "Ads";
  }
  EXPECT_EQ(music, 1);
  EXPECT_EQ(adsNodes, 1);
  EXPECT_TRUE(AudioManager::instance);
  EXPECT_TRUE(Ads_Script::current);
}

TEST_F(SalonContent, TheMusicStartsWithTheMusicNodeUnderTheStoredSoundSetting) {
  for (int soundOn : {1, 0}) {
    SCOPED_TRACE("IsMusicOn " + std::to_string(soundOn));
    GlobalValues::ResetStaticState();
    GlobalValues::IsMusicOn(*engine, soundOn);
    if (eng::Node* old = world().Find("Music")) world().DestroyImmediate(*old);
    LoadSalon();
    engine->RunFrames(12, kDt);  // past the menu's "MusicInitialization" (0.1 s)
    AudioManager& audio = *world().Find("Music")->GetComponent<AudioManager>();
    EXPECT_TRUE(audio.bg->isPlaying());
    EXPECT_TRUE(audio.bg->loop);
    EXPECT_EQ(audio.bg->mute, soundOn == 0);
    EXPECT_EQ(audio.click->mute, soundOn == 0);
  }
}

// Each strip, as the strip task lays it on its place (the forehead place's Scaler on
// its piece), covers about that place's outline and no more.
TEST_F(SalonContent, EachLaidStripIsTheSizeOfItsPlacesOutline) {
  for (int i = 0; i < 6; ++i) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(i));
    CharacterSelection& roster = *world().FindObjectOfType<CharacterSelection>();
    auto* strip = world().FindObjectOfType<ToolsController>()->BlackHeadsRemoverStrip.get();
    ASSERT_NE(strip, nullptr);
    eng::Node& places = *roster.blackHeads_strip[i];
    for (size_t k = 0; k < places.childCount(); ++k) {
      SCOPED_TRACE("customer " + std::to_string(i) + " place " + std::to_string(k));
      eng::Node& place = places.child(static_cast<long long>(k));
      eng::Node& piece = strip->child(static_cast<long long>(k));
      const eng::Vec3 built = piece.localScale();
      if (auto* scaler = place.GetComponent<Scaler>()) piece.SetLocalScale(scaler->Scale);
      eng::MeshRenderer* sheet = nullptr;
      for (size_t c = 0; c < piece.childCount() && !sheet; ++c)
        sheet = piece.child(static_cast<long long>(c)).GetComponent<eng::SkinnedMesh>();
      ASSERT_NE(sheet, nullptr);
      const eng::Vec3 laid = glm::abs(sheet->node().lossyScale());
      const eng::Vec3 outline = glm::abs(place.FindChild("Outline")->lossyScale());
      EXPECT_GT(laid.x, outline.x * 0.8f);
      EXPECT_LT(laid.x, outline.x * 1.25f);
      EXPECT_GT(laid.y, outline.y * 0.8f);
      EXPECT_LT(laid.y, outline.y * 1.25f);
      piece.SetLocalScale(built);
    }
  }
}

// At its rest place for the bearded customer the clipper's model stands nearer the face
// camera than every beard patch, so the tufts it shaves never hide it; its trigger
// reaches back through all of them.
TEST_F(SalonContent, TheClipperIsDrawnInFrontOfTheBeardItShaves) {
  ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(3));
  const eng::ModelPtr customer = content::CustomerModel(*models, *engine, 3);
  ASSERT_NE(customer, nullptr);
  auto* tools = world().FindObjectOfType<ToolsController>();
  eng::Node& clipper = *tools->clippers;
  eng::Node& set = world().LoadTemplate("ReferenceTransforms/3").Instantiate(world(), nullptr);
  clipper.SetPosition(set.FindChild("ToolPlaces")->child(8).position());
  const eng::Node& head = clipper.child(0);
  const eng::Node& model = clipper.child(1);
  float nearestPatch = 1e9f, farthestPatch = -1e9f;
  for (const eng::Vec3 spot : content::SpotMarkers(*customer, "Beard")) {
    const float z = content::SeatedWorld(spot).z;
    nearestPatch = std::min(nearestPatch, z);
    farthestPatch = std::max(farthestPatch, z);
  }
  ASSERT_LT(nearestPatch, farthestPatch);
  EXPECT_LT(model.position().z, nearestPatch) << "the model in front";
  const auto& trigger = head.RequireComponent<eng::BoxCollider>();
  EXPECT_LT(head.position().z - trigger.size.value().z / 2, nearestPatch) << "the trigger reaches the nearest patch";
  EXPECT_GT(head.position().z + trigger.size.value().z / 2, farthestPatch) << "and the farthest";
}

// The hand tools and the rack, held just in front of a face, ask to cast no shadow; the
// customers and the room keep theirs.
TEST_F(SalonContent, TheHandToolsAndTheRackCastNoShadowAndTheCustomersDo) {
  LoadSalon();
  world().RunCreationSteps();
  auto* tools = world().FindObjectOfType<ToolsController>();
  ASSERT_NE(tools, nullptr);
  auto renderersUnder = [](const eng::Node& root) {
    std::vector<eng::MeshRenderer*> out;
    root.GetComponentsInChildren<eng::MeshRenderer>(out, true);
    return out;
  };
  std::vector<const eng::Node*> quiet = {tools->highlighter.get(),
                                         tools->niddle.get(),
                                         tools->loop.get(),
                                         tools->clippers.get(),
                                         tools->bottle.get(),
                                         tools->blackHeadRemover.get(),
                                         tools->BlackHeadsRemoverStrip.get(),
                                         director().Rack.get()};
  for (const eng::Node* root : quiet) {
    ASSERT_NE(root, nullptr);
    const auto renderers = renderersUnder(*root);
    EXPECT_FALSE(renderers.empty()) << root->path();
    for (const eng::MeshRenderer* r : renderers) EXPECT_FALSE(r->castShadows) << r->node().path();
  }
  // The customer the draw shows (the others are not built).
  CharacterSelection& roster = *world().FindObjectOfType<CharacterSelection>();
  const auto renderers = renderersUnder(*roster.character[CharacterSelection::_selectedCharacter]);
  ASSERT_FALSE(renderers.empty());
  for (const eng::MeshRenderer* r : renderers) EXPECT_TRUE(r->castShadows) << r->node().path();
}

// The menu's badges show the stored settings from the first frame of a load, before the
// menu's own MusicInitialization, so a load never flashes the wrong one.
TEST_F(SalonContent, TheMenusBadgesShowTheStoredSettingsFromTheFirstFrame) {
  struct Case {
    std::optional<int> soundOn, removeAds;
    bool offShown, adsShown;
  };
  const Case cases[] = {
      {std::nullopt, std::nullopt, false, true}, {1, 1, false, false}, {0, 0, true, true}, {7, 1, true, false}};
  for (const Case& c : cases) {
    SCOPED_TRACE("IsMusicOn " + std::to_string(c.soundOn.value_or(-1)) + " removeAds " +
                 std::to_string(c.removeAds.value_or(-1)));
    engine->preferences().DeleteKey("IsMusicOn");
    engine->preferences().DeleteKey("removeAds");
    if (c.soundOn) GlobalValues::IsMusicOn(*engine, *c.soundOn);
    if (c.removeAds) GlobalValues::removeAds(*engine, *c.removeAds);
    LoadSalon();
    auto* menu = world().FindObjectOfType<UI_Events>();
    ASSERT_NE(menu, nullptr);
    EXPECT_EQ(menu->musicOnOff->activeSelf(), c.offShown) << "as built";
    EXPECT_EQ(menu->adsOnOff->activeSelf(), c.adsShown) << "as built";
    engine->RunFrames(1, kDt);
    EXPECT_EQ(menu->musicOnOff->activeSelf(), c.offShown) << "first frame";
    engine->RunFrames(12, kDt);  // past MusicInitialization, which agrees
    EXPECT_EQ(menu->musicOnOff->activeSelf(), c.offShown);
    EXPECT_EQ(menu->adsOnOff->activeSelf(), c.adsShown);
  }
}

// The stroke meter under the hint follows every task that counts a stroke.
TEST_F(SalonContent, TheStrokeMeterSitsUnderTheHintAndFillsWithTheNeedlesSwipe) {
  LoadSalon();
  RunUntilSeated();
  eng::Node& playPanel = director().canvas->child(0).child(1);
  eng::Node* meterNode = playPanel.FindChild("StrokeMeter");
  ASSERT_NE(meterNode, nullptr);
  auto* meter = meterNode->GetComponent<StrokeMeter>();
  ASSERT_NE(meter, nullptr);
  eng::Node& bar = *meter->bar;
  EXPECT_FALSE(bar.activeSelf());
  const auto& barRect = bar.RequireComponent<eng::RectTransform>();
  const auto& hintRect = director().textHint->node().parent()->RequireComponent<eng::RectTransform>();
  EXPECT_LT(barRect.max().y, hintRect.min().y) << "below the hint panel";
  EXPECT_GT(barRect.min().x, 0);
  EXPECT_LT(barRect.max().x, content::layout::kScreen.x);
  // Lock the needle as the tool controller does and swipe.
  auto* tools = world().FindObjectOfType<ToolsController>();
  ASSERT_NE(tools, nullptr);
  eng::Node& needle = *tools->niddle;
  auto& controls = needle.RequireComponent<NiddleControls>();
  tools->selectedTool = ToolsController::Tools::Niddle;
  controls.SetEnabled(true);
  Manager::isPointPlaced = true;
  playPanel.SetActive(true);  // as the start button shows it
  eng::ScriptedInput input;
  engine->input().SetSource(&input);
  input.Press({540, 300});
  engine->RunFrames(1, kDt);
  ASSERT_TRUE(bar.activeInHierarchy());
  ASSERT_TRUE(meter->shown());
  input.Hold({540, 700});
  engine->RunFrames(1, kDt);
  ASSERT_TRUE(meter->shown());
  EXPECT_GT(*meter->shown(), 0);
  EXPECT_NEAR(*meter->shown(), controls.counter / 0.165f, 1e-5f);
  input.Release({540, 700});
  engine->RunFrames(1, kDt);
  EXPECT_FALSE(meter->shown());
  EXPECT_FALSE(bar.activeSelf());
}

// The menu covers the salon until Play: a press anywhere on it stays on the menu, and
// its six buttons call UI_Button with their identifiers.
TEST_F(SalonContent, TheMenuShowsOverTheSalonAndItsButtonsPassTheirIdentifiers) {
  LoadSalon();
  RunUntilSeated();
  auto* menu = world().FindObjectOfType<UI_Events>();
  ASSERT_NE(menu, nullptr);
  eng::Node& panel = menu->node().child(0);
  EXPECT_TRUE(panel.activeInHierarchy());
  std::vector<eng::Button*> buttons;
  panel.GetComponentsInChildren<eng::Button>(buttons, false);
  ASSERT_EQ(buttons.size(), 7u);  // the shade, then the six
  eng::Node* start = world().FindObjectOfType<PlayerController>()->startButton.get();
  std::vector<std::string> opened;
  engine->services().urls->opened.Add([&](const eng::OpenUrlRequest& r) { opened.push_back(r.url); });
  eng::ScriptedInput input;
  auto tap = [&](eng::Vec2 at) {
    engine->input().SetSource(&input);
    input.Press(at);
    input.Release(at);
    engine->RunFrames(3, kDt);
  };
  // The start button under the shade does not start the visit.
  tap(glm::vec2(start->position()));
  EXPECT_FALSE(GlobalValues::startGame);
  EXPECT_TRUE(start->activeInHierarchy());
  EXPECT_TRUE(opened.empty());
  // Rate (1) opens the store page; Play (0) hides the panel; then the start button works.
  tap(glm::vec2(buttons[2]->node().position()));
  EXPECT_EQ(opened.size(), 1u);
  tap(glm::vec2(buttons[1]->node().position()));
  EXPECT_TRUE(GlobalValues::startGame);
  EXPECT_FALSE(panel.activeInHierarchy());
  tap(glm::vec2(start->position()));
  EXPECT_FALSE(start->activeInHierarchy());
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

// Each of the six menu buttons, pressed through the pointer where it is drawn, runs the
// action of its own identifier (Play last: it hides the menu).
TEST_F(SalonContent, EveryMenuButtonPressedWhereItIsDrawnRunsItsOwnAction) {
  LoadSalon();
  RunUntilSeated();
  std::vector<std::string> actions;
  ShellEvents::onMenu = [&](std::string_view a) { actions.emplace_back(a); };
  eng::ScriptedInput input;
  engine->input().SetSource(&input);
  const std::pair<const char*, const char*> kButtons[] = {
      {"RateButton", "RateUs"},   {"LikeButton", "LikeUs"},         {"SoundButton", "Sound"}, {"SoundButton", "Sound"},
      {"ShareButton", "ShareUs"}, {"RemoveAdsButton", "RemoveAds"}, {"PlayButton", "Play"}};
  std::vector<std::string> expected;
  for (const auto& [name, action] : kButtons) {
    eng::Node* button = world().Find(name);
    ASSERT_NE(button, nullptr) << name;
    const eng::Vec2 at = glm::vec2(button->position());
    input.Press(at);
    input.Release(at);
    engine->RunFrames(4, kDt);
    expected.emplace_back(action);
    EXPECT_EQ(actions, expected) << name;
  }
  EXPECT_TRUE(GlobalValues::startGame);
  EXPECT_FALSE(world().FindObjectOfType<UI_Events>()->node().child(0).activeInHierarchy());
  ShellEvents::onMenu = nullptr;
}

// The point of triangle abc nearest to p (Ericson, Real-Time Collision Detection 5.1.5).
eng::Vec3 ClosestOnTriangle(eng::Vec3 p, eng::Vec3 a, eng::Vec3 b, eng::Vec3 c) {
  const eng::Vec3 ab = b - a, ac = c - a, ap = p - a;
  const float d1 = glm::dot(ab, ap), d2 = glm::dot(ac, ap);
  if (d1 <= 0 && d2 <= 0) return a;
  const eng::Vec3 bp = p - b;
  const float d3 = glm::dot(ab, bp), d4 = glm::dot(ac, bp);
  if (d3 >= 0 && d4 <= d3) return b;
  const float vc = d1 * d4 - d3 * d2;
  if (vc <= 0 && d1 >= 0 && d3 <= 0) return a + ab * (d1 / (d1 - d3));
  const eng::Vec3 cp = p - c;
  const float d5 = glm::dot(ab, cp), d6 = glm::dot(ac, cp);
  if (d6 >= 0 && d5 <= d6) return c;
  const float vb = d5 * d2 - d1 * d6;
  if (vb <= 0 && d2 >= 0 && d6 <= 0) return a + ac * (d2 / (d2 - d6));
  const float va = d3 * d6 - d5 * d4;
  if (va <= 0 && d4 - d3 >= 0 && d5 - d6 >= 0) return b + (c - b) * ((d4 - d3) / ((d4 - d3) + (d5 - d6)));
  const float denom = 1 / (va + vb + vc);
  return a + ab * (vb * denom) + ac * (vc * denom);
}

// The nearest distance from p to the triangles of every mesh under node (world space).
float DistanceToSurface(const eng::Node& node, eng::Vec3 p) {
  float best = 1e9f;
  std::vector<eng::MeshRenderer*> renderers;
  node.GetComponentsInChildren<eng::MeshRenderer>(renderers, true);
  for (const eng::MeshRenderer* r : renderers) {
    const eng::Mesh& m = *r->mesh;
    const eng::Mat4& toWorld = r->node().localToWorld();
    for (size_t i = 0; i + 2 < m.indices.size(); i += 3) {
      const eng::Vec3 a = toWorld * eng::Vec4(m.positions[m.indices[i]], 1);
      const eng::Vec3 b = toWorld * eng::Vec4(m.positions[m.indices[i + 1]], 1);
      const eng::Vec3 c = toWorld * eng::Vec4(m.positions[m.indices[i + 2]], 1);
      best = std::min(best, glm::distance(p, ClosestOnTriangle(p, a, b, c)));
    }
  }
  return best;
}

// Each point, spot and beard patch sits on its own customer's face, off the skin by
// no more than a marker's lift.
TEST_F(SalonContent, EveryPointAndSpotLiesOnTheSkinOfItsCustomersFace) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("customer " + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(i));
    CharacterSelection& roster = *CharacterSelection::instance;
    eng::Node& head = *roster.character[i]->FindChild("Head");
    ASSERT_NE(head.FindChild("HeadSkin"), nullptr);
    ASSERT_NE(head.FindChild("Lips"), nullptr);
    auto onSkin = [&](eng::Vec3 p) {
      return std::min(DistanceToSurface(*head.FindChild("HeadSkin"), p), DistanceToSurface(*head.FindChild("Lips"), p));
    };
    std::vector<eng::Node*> spots;
    for (eng::Node* root : {roster.pinPoint[i].get(), roster.dust[i].get(), roster.blackHead[i].get()})
      for (size_t g = 0; g < root->childCount(); ++g) {
        eng::Node& child = root->child(static_cast<long long>(g));
        if (root == roster.pinPoint[i].get()) {
          for (size_t p = 0; p < child.childCount(); ++p) spots.push_back(&child.child(static_cast<long long>(p)));
        } else {
          spots.push_back(&child);
        }
      }
    for (size_t p = 0; p < roster.beard[i]->child(1).childCount(); ++p)
      spots.push_back(&roster.beard[i]->child(1).child(static_cast<long long>(p)));
    ASSERT_GE(spots.size(), 20u);
    for (eng::Node* spot : spots) EXPECT_LT(onSkin(spot->position()), 0.012f) << spot->path();
  }
}

// Only customer 3 has a beard: six tufts, each carried by its patch, so a patch the
// clipper knocks away takes its hair and the face under it is shaved.
TEST_F(SalonContent, CustomerThreesBeardIsSixTuftsEachCarriedByItsPatch) {
  for (int i = 0; i < 6; ++i) {
    SCOPED_TRACE("customer " + std::to_string(i));
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(i));
    CharacterSelection& roster = *CharacterSelection::instance;
    eng::Node& patches = roster.beard[i]->child(1);
    int tufts = 0;
    for (size_t p = 0; p < patches.childCount(); ++p) {
      eng::Node& patch = patches.child(static_cast<long long>(p));
      std::vector<eng::MeshRenderer*> hair;
      patch.GetComponentsInChildren<eng::MeshRenderer>(hair, true);
      tufts += !hair.empty();
    }
    EXPECT_EQ(tufts, i == 3 ? 6 : 0);
    std::vector<eng::MeshRenderer*> elsewhere;
    roster.character[i]->FindChild("Head")->GetComponentsInChildren<eng::MeshRenderer>(elsewhere, true);
    for (eng::MeshRenderer* r : elsewhere) EXPECT_EQ(r->node().name().rfind("BeardPatch", 0), std::string::npos);
  }
}

// The face rides on the head bone: once the sit is over the head and its points are
// back where the points were laid out, and at the photo the head is where the photo
// camera looks.
TEST_F(SalonContent, TheFaceFollowsTheHeadBoneToTheSeatAndToThePhoto) {
  LoadSalon();
  RunUntilSeated();
  engine->RunFrames(60, kDt);  // the sit clip is over
  CharacterSelection& roster = *CharacterSelection::instance;
  eng::Node& model = roster.Character();
  const eng::Vec3 seated = content::SeatedWorld(eng::Vec3(0));
  EXPECT_LT(glm::distance(model.FindChild("Head")->position(), seated), 1e-3f);
  EXPECT_LT(glm::distance(roster.PinPoint().position(), seated), 1e-3f);
  auto& animator = model.RequireComponent<eng::Animator>();
  EXPECT_EQ(animator.currentMotion(), "Sit");

  world().FindObjectOfType<PlayerController>()->CharacterOutOfScene();
  const bool male = roster.isMale();
  engine->RunFrames(male ? 240 : 300, kDt);  // the photo's delay
  EXPECT_EQ(animator.currentMotion(), male ? "Male" : "Female");
  EXPECT_LT(glm::distance(model.FindChild("Head")->position(), content::PhotoHead()), 0.06f);
  EXPECT_LT(glm::distance(roster.PinPoint().position(), model.FindChild("Head")->position()), 1e-3f);
  EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
}

// A piece placed on either ear is in the photo: at the photo's pose each ear group's
// points are seen well inside the photo camera's picture, clear of its edges.
TEST_F(SalonContent, AnEarsPiecesAreInsideThePhoto) {
  constexpr float kMargin = 0.12f;  // of the picture's size
  for (int customer : {0, 3, 5}) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    RunUntilSeated();
    engine->RunFrames(60, kDt);
    CharacterSelection& roster = *CharacterSelection::instance;
    world().FindObjectOfType<PlayerController>()->CharacterOutOfScene();
    engine->RunFrames(roster.isMale() ? 240 : 300, kDt);  // the photo's delay
    const eng::Camera& photo = eng::Need(eng::Camera::Main(*engine)->node().GetComponent<Manager>()->camera, "camera");
    const float w = static_cast<float>(photo.pixelWidth()), h = static_cast<float>(photo.pixelHeight());
    for (int g : {0, 1}) {
      eng::Node& group = roster.PinPoint().child(g);
      for (size_t p = 0; p < group.childCount(); ++p) {
        const eng::Node& point = group.child(static_cast<long long>(p));
        const eng::Vec3 s = photo.WorldToScreenPoint(point.position());
        SCOPED_TRACE(point.path() + ", customer " + std::to_string(customer) + " at (" + std::to_string(s.x / w) +
                     ", " + std::to_string(s.y / h) + ") of the photo");
        EXPECT_GT(s.x, kMargin * w);
        EXPECT_LT(s.x, (1 - kMargin) * w);
        EXPECT_GT(s.y, kMargin * h);
        EXPECT_LT(s.y, (1 - kMargin) * h);
      }
    }
  }
}

}  // namespace
