// A small salon scene built in code for the salon behaviours' tests: six customers with
// point trees, reference sets "ReferenceTransforms/0".."5", the tools, the UI the
// director switches, the photo camera and a music node, driven through eng::Engine with
// a fixed dt and a seeded random.
#pragma once

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/player_controller.h"
#include "game/salon/visit_events.h"
#include "game/shell/ads_network_script.h"
#include "game/shell/ads_script.h"
#include "game/shell/audio_manager.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "game/tools/grooming.h"
#include "game/tools/needle.h"
#include "game/tools/tools_controller.h"
#include "platform/animation/animator.h"
#include "platform/core/world.h"
#include "platform/log/log.h"
#include "platform/render/renderer.h"
#include "platform/runtime/engine.h"
#include "platform/services/ads.h"
#include "platform/storage/preferences.h"
#include "platform/ui/ui.h"
#include "tests/game/audio_fixture.h"

namespace salontest {

// Default step for every frame helper below, and the one-frame tolerance that tests allow on a
// delay.
inline constexpr float kDt = 1.0f / 60;
// Sizes the per-customer arrays in Salon, the number of models built and the number of reference
// set templates registered.
inline constexpr int kCustomers = 6;

// What the scene builder varies.
struct SceneOptions {
  // Points of each group of every customer's point root; group g's fixed meaning:
  // 0 left turn, 1 right turn, 3 left eye, 4 right eye, the others front.
  std::vector<int> pointsPerGroup{2, 3, 2, 2, 2, 3};
  // Every customer's start pose (world units, degrees).
  eng::Vec3 startPosition{-3.0f, 0.545f, -2.0f};
  // Turns the whole model about y, so the point groups, eyes and other children below it turn with
  // it.
  float startYaw = 90;
  // Children of each reference set's camera group and tool-position group.
  int cameras = 6;
  // Places lie 0.05 apart along x from -2.3, so nine of them end at -1.9.
  int toolPlaces = 9;
  // Runs after the scene is built, before its first frame (to damage it).
  std::function<void(eng::World&)> afterBuild;
};

// Handles into the current salon scene; refilled by every build.
struct Salon {
  eng::Ref<eng::Node> mainCamera, roster, customers, referenceTransforms, staging, tools, canvas, startPanel,
      startButton, gamePanel, hintPanel, hintContainer, hintPoints, winnerPanel, photoCamera, rack, rackPosition;
  // Indexed by customer number, in the same order as the lists of CharacterSelection.
  std::array<eng::Ref<eng::Node>, kCustomers> models, pointRoots, eyes;
  std::vector<eng::Ref<eng::Node>> objectsToOff;
  eng::Ref<Manager> manager;
  eng::Ref<CharacterSelection> selection;
  eng::Ref<PlayerController> player;
  eng::Ref<CamController> rig;
  eng::Ref<ToolsController> toolbox;
  eng::Ref<BlackHeads> remover;
  eng::Ref<BlackHeadsStrip> strip;
  eng::Ref<Bottle> bottle;
  eng::Ref<Clippers> clippers;
  std::shared_ptr<eng::Sprite> womanPicture, manPicture;
};

// The gap between two angles in degrees, the short way round.
inline float AngleGap(float a, float b) {
  // With the difference wrapped into 0 to 360, anything above 180 is the long way round and is
  // folded back. For example, 350 against 10 gives 340 and so 20, while 10 against 350 wraps to 20
  // at once.
  float d = eng::WrapDegrees(a - b);
  return d > 180 ? 360 - d : d;
}

// One name for each customer index, with the three women first, in step with isMale turning true
// from index 3.
inline const std::vector<std::string> kNames{"Ayesha", "Sara", "Hina", "Ali", "Bilal", "Omar"};
inline const std::vector<std::string> kCaptions{"New piercing!", "Feeling fresh", "Salon day"};

// Builds a single triangle whose one blend shape, at index 0, lowers the third vertex by 0.1. A
// shape carries one delta per position. Each call returns a new mesh, which lets BuildSalon add a
// shape to a strip's mesh without changing any customer's eyes.
inline eng::MeshPtr EyeMesh() {
  auto mesh = std::make_shared<eng::Mesh>();
  mesh->name = "eyes";
  mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
  mesh->indices = {0, 1, 2};
  mesh->blendShapes.push_back({"close", {{0, 0, 0}, {0, 0, 0}, {0, -0.1f, 0}}});
  return mesh;
}

// The reference set of customer c: child 0 the cameras, child 1 the tool places.
inline eng::Node& BuildReferenceSet(eng::World& w, eng::Node* parent, int c, const SceneOptions& o) {
  // The two groups are found by child index, so Cameras has to be created before ToolsPositions.
  eng::Node& set = w.CreateNode("Set " + std::to_string(c), parent);
  eng::Node& cams = w.CreateNode("Cameras", &set);
  for (int i = 0; i < o.cameras; ++i) {
    eng::Node& cam = w.CreateNode("Cam " + std::to_string(i), &cams);
    // Each camera stands 0.1 further along z, so a test can tell from the pose which one is meant.
    // Six cameras run from -3.5 to -3.0.
    cam.SetPosition({-2.05f, 3.0f, -3.5f + 0.1f * static_cast<float>(i)});
    // A new set has no camera at 9, the value livePriorityIndex looks for.
    cam.AddComponent<eng::VirtualCamera>().priority = 10;
  }
  eng::Node& places = w.CreateNode("ToolsPositions", &set);
  for (int i = 0; i < o.toolPlaces; ++i) {
    eng::Node& place = w.CreateNode("Place " + std::to_string(i), &places);
    place.SetPosition({-2.3f + 0.05f * static_cast<float>(i), 2.7f, -2.2f});
  }
  return set;
}

// Fixture that owns the engine and a scene called "Piercing". The constructor only registers the
// builder and the reference sets; LoadSalon runs the builder, which refills s, and the frames that
// follow draw a customer and walk them in. Seat runs frames until the director has started, and
// from then on tests use Call to invoke the director as the game would. Options must be set before
// LoadSalon, because the builder reads them at load time.
class SalonTest : public ::testing::Test {
 public:  // table cases reach into the fixture
  SalonTest() {
    // Game statics outlive a test in the same process, so they are cleared before anything is
    // built. The music node comes last in this constructor because a reset also clears the
    // AudioManager instance, as NewProcess shows.
    ResetGameStatics();
    world.RegisterScene("Piercing", [this](eng::World& w) { BuildSalon(w); });
    for (int c = 0; c < kCustomers; ++c) {
      world.RegisterTemplate("ReferenceTransforms/" + std::to_string(c),
                             eng::Template("ReferenceTransforms/" + std::to_string(c),
                                           [this, c](eng::World& w, eng::Node* parent) -> eng::Node& {
                                             // Reads options when the set is instantiated, not
                                             // when it is registered, so a test can still change
                                             // the camera or place counts after construction.
                                             return BuildReferenceSet(w, parent, c, options);
                                           }));
    }
    BuildMusic();
  }
  // The destructor body runs before the members are destroyed, so the statics are cleared while
  // the world still exists.
  ~SalonTest() override { ResetGameStatics(); }

  // A fresh process's statics; the music node lives on (it is made once per run).
  void NewProcess() {
    ResetGameStatics();
    // The music node is not built a second time, so the instance has to be pointed back at it by
    // hand.
    AudioManager::instance = music_->GetComponent<AudioManager>();
  }

  // Loads "Piercing" now (the runner's first scene) and seeds the random.
  void LoadSalon(uint64_t seed = 1) {
    // Seeding comes first so that every later draw repeats for the same seed. On return the scene
    // is built and s is filled, but no frame has run, so the customer is not drawn until the next
    // Frame. Tests use that gap to install hooks.
    world.random().Seed(seed);
    world.LoadScene("Piercing");
    world.ApplyPendingLoad();
  }
  void Frame(float dt = kDt) { engine.Frame(dt); }
  void Frames(int n, float dt = kDt) { engine.RunFrames(n, dt); }
  // Runs frames until pred holds; false after maxFrames.
  bool RunUntil(const std::function<bool()>& pred, int maxFrames = 2000, float dt = kDt) {
    return engine.RunUntil(pred, maxFrames, dt);
  }
  // Runs frames for at least this many seconds of engine time.
  void RunSeconds(double seconds, float dt = kDt) {
    // The small slack absorbs rounding in the summed frame times. Two seconds at kDt take 120
    // frames; without the slack, a sum landing just short of the goal would cost one more.
    const double end = world.time() + seconds - 1e-6;
    while (world.time() < end) Frame(dt);
  }
  // Walks the customer in until the director has run its creation step.
  void Seat(float dt = kDt) {
    // The handle is tested before it is used, and s is read afresh on each frame. A failed ASSERT
    // returns from Seat only, so the calling test carries on unless it checks for a fatal failure
    // itself.
    ASSERT_TRUE(RunUntil([&] { return s.manager && s.manager->started(); }, 5000, dt)) << "the director never started";
  }
  // A game call the way a button or delayed call makes it: guarded, errors logged.
  void Call(const std::function<void()>& f, const char* phase = "test") { world.Guard(s.manager.get(), phase, f); }
  void StartGame() {
    // Calls the method directly, while the scene's start button goes through CallMethod by name,
    // so a test need not wait for the button to show.
    Call([&] { s.manager->StartGame(); }, "StartGame");
  }

  // Reads a static that is set by the draw in the first frame after a load, so it names the
  // current customer only from then on.
  [[nodiscard]] int customer() const { return CharacterSelection::_selectedCharacter; }
  // Needs a drawn customer in the range 0 to 5, since the index is not checked.
  [[nodiscard]] eng::Node& model() const { return *s.models[static_cast<size_t>(customer())]; }
  // Returns the index of the camera at priority 9, or -1 when there is none. If several have it,
  // the last one wins; use priorities to check that exactly one does.
  [[nodiscard]] int livePriorityIndex() const {
    int live = -1;
    for (size_t i = 0; i < s.rig->virtualCamera.size(); ++i)
      if (s.rig->virtualCamera[i]->priority == 9) live = static_cast<int>(i);
    return live;
  }
  [[nodiscard]] std::vector<int> priorities() const {
    std::vector<int> out;
    for (auto& cam : s.rig->virtualCamera) out.push_back(cam->priority);
    return out;
  }
  // Both lookups are dereferenced at once, so the name must be that of a child of the music node
  // that carries an AudioSource.
  [[nodiscard]] eng::AudioSource& sound(const char* name) const {
    return *music_->FindChild(name)->GetComponent<eng::AudioSource>();
  }
  // Counts from the start of the fixture, across all loads, so a test that expects one fault has
  // to compare with an earlier count or start clean.
  [[nodiscard]] size_t errors() const { return cap.Count(eng::log::Level::Error); }

  // The persistent ads node with a test network behind it.
  void AddAds() {
    // Kept in a member so the network outlives this call; network() dereferences it and may be
    // used only after AddAds.
    network_ = std::make_unique<eng::AdNetwork>();
    network_->Install(engine);
    eng::Node& ads = world.CreateNode("Ads");
    auto& net = ads.AddComponent<AdsNetworkScript>();
    // Holds a pointer to the component added just above, so the order of these two matters.
    ads.AddComponent<Ads_Script>().ads = &net;
    world.DontDestroyOnLoad(ads);  // made once per run, like the bootstrap's
  }
  [[nodiscard]] eng::AdNetwork& network() { return *network_; }

  // Declared before the engine, so it is constructed first and destroyed last and is in place for
  // the engine's whole life.
  eng::log::Capture cap{true, true};  // every repeat: tests count faults by their lines
  eng::Engine engine;
  // A reference into engine, which therefore has to be declared first.
  eng::World& world = engine.world();
  SceneOptions options;
  Salon s;

 private:
  // Called from the constructor and not from BuildSalon, because the node survives scene loads and
  // building it on each load would pile up copies.
  void BuildMusic() {
    AudioManager& am = audiotest::BuildMusicNode(world);
    eng::Node& music = am.node();
    world.DontDestroyOnLoad(music);
    music_ = &music;
  }

  void BuildSalon(eng::World& w);

  std::unique_ptr<eng::AdNetwork> network_;
  eng::Ref<eng::Node> music_;
};

// Runs on every load of "Piercing". Sections depend on earlier ones: the clippers need the
// roster's beards, and the director's fields are joined up at the end, when everything they point
// to exists. Many lookups go by child index, so the order in which siblings are created is part of
// the scene's contract.
inline void SalonTest::BuildSalon(eng::World& w) {
  // Drops the previous scene's handles first; otherwise objectsToOff, which is appended to, would
  // keep entries from the last load.
  s = Salon{};
  const SceneOptions& o = options;

  // The main camera, looking along +z at the chair; the director sits on it, disabled.
  eng::Node& cam = w.CreateNode("Main Camera");
  cam.SetTag("MainCamera");
  cam.SetPosition({-2.05f, 3.0f, -3.5f});
  cam.AddComponent<eng::Camera>();
  Manager& m = cam.AddComponent<Manager>();
  // Nothing in this builder enables the director again. That is left to the game code, and Seat
  // waits for it.
  m.SetEnabled(false);
  s.mainCamera = &cam;
  s.manager = &m;

  // Six customers under one parent, women first, inactive until drawn.
  eng::Node& customers = w.CreateNode("Customers");
  s.customers = &customers;
  eng::Node& roster = w.CreateNode("Roster");
  CharacterSelection& sel = roster.AddComponent<CharacterSelection>();
  s.roster = &roster;
  s.selection = &sel;
  // Each pass adds exactly one entry to every roster list, so index c means the same customer in
  // all of them.
  for (int c = 0; c < kCustomers; ++c) {
    const auto ci = static_cast<size_t>(c);
    eng::Node& model = w.CreateNode("Customer " + std::to_string(c), &customers);
    model.SetPosition(o.startPosition);
    model.SetEulerAngles({0, o.startYaw, 0});
    auto& anim = model.AddComponent<eng::Animator>();
    anim.parameters = {"sit", "stand", "Male", "Female"};
    // The event name matches the Stand method of the AnimationEvents component, which is why that
    // component sits on the same node.
    anim.clips.push_back({"stand", {{0.5f, "Stand"}}});  // the walk-away branches by sex
    model.AddComponent<AnimationEvents>();
    // Switched off before the children are made, so the eyes' components do not start until the
    // model is activated.
    model.SetActive(false);
    s.models[ci] = &model;

    eng::Node& root = w.CreateNode("PinPoints", &model);
    for (size_t g = 0; g < o.pointsPerGroup.size(); ++g) {
      eng::Node& group = w.CreateNode("Group " + std::to_string(g), &root);
      group.SetLocalPosition({-0.1f + 0.04f * static_cast<float>(g), 2.45f, 0.12f});
      // Differs by group so a test can tell whose rotation a tool took: group 3 gives 30, 20, 0.
      group.AddComponent<ToolRotaionValue>().rotationValue = {10.0f * static_cast<float>(g), 20, 0};
      for (int p = 0; p < o.pointsPerGroup[g]; ++p) {
        eng::Node& point = w.CreateNode("Point " + std::to_string(p), &group);
        point.SetLocalPosition({0.01f * static_cast<float>(p), 0, 0});
        point.SetLocalScale(eng::Vec3(0.5f));
        point.AddComponent<eng::MeshRenderer>();
        eng::Node& attach = w.CreateNode("Attach", &point);
        attach.AddComponent<eng::MeshRenderer>();
        // The attachment is child 0 of its point and starts hidden, while the point itself is
        // visible.
        attach.SetActive(false);
      }
    }
    s.pointRoots[ci] = &root;
    eng::Node& eyes = w.CreateNode("Eyes", &model);
    eyes.AddComponent<eng::SkinnedMesh>().mesh = EyeMesh();
    eyes.AddComponent<EyeMovement>();
    s.eyes[ci] = &eyes;
    // Makes a parent that stays active with n hidden children, so the children can be shown one at
    // a time.
    auto group = [&](const char* name, int n) -> eng::Node& {
      eng::Node& g = w.CreateNode(name, &model);
      for (int i = 0; i < n; ++i) w.CreateNode(std::string(name) + " " + std::to_string(i), &g).SetActive(false);
      return g;
    };
    eng::Node& dust = group("Dust", 4);
    eng::Node& beard = w.CreateNode("Beard", &model);
    w.CreateNode("Shaved", &beard);
    eng::Node& patches = w.CreateNode("Patches", &beard);
    // Only the parent is switched off, so activating it reveals all three patches together.
    patches.SetActive(false);
    for (int i = 0; i < 3; ++i) w.CreateNode("Patch " + std::to_string(i), &patches);
    eng::Node& heads = group("BlackHeads", 3);
    eng::Node& strips = group("Strips", 3);
    for (size_t i = 0; i < strips.childCount(); ++i) w.CreateNode("Anchor", &strips.child(static_cast<long long>(i)));
    // Only the middle strip has a Scaler, so the scene covers strips with and without one.
    strips.child(1).AddComponent<Scaler>().Scale = eng::Vec3(0.8f);
    sel.character.emplace_back(&model);
    sel.pinPoint.emplace_back(&root);
    sel.dust.emplace_back(&dust);
    sel.beard.emplace_back(&beard);
    sel.blackHead.emplace_back(&heads);
    sel.blackHeads_strip.emplace_back(&strips);
    sel.blendShape.emplace_back(eyes.GetComponent<eng::SkinnedMesh>());
  }

  // The camera rig.
  eng::Node& refs = w.CreateNode("ReferenceTransforms");
  s.rig = &refs.AddComponent<CamController>();
  // The rig's own node is also the parent for the loaded set. It starts with no children, so its
  // child count shows whether a set has been loaded.
  s.rig->ReferenceTransforms = &refs;
  s.referenceTransforms = &refs;

  // The tools.
  eng::Node& toolsNode = w.CreateNode("Tools");
  ToolsController& tc = toolsNode.AddComponent<ToolsController>();
  s.tools = &toolsNode;
  s.toolbox = &tc;
  auto tool = [&](const char* name) -> eng::Node& {
    eng::Node& t = w.CreateNode(name, &toolsNode);
    t.SetPosition({-2.0f, 2.6f, -2.2f});
    return t;
  };
  tc.niddle = &tool("Niddle");
  tc.loop = &tool("Loop");
  tc.pinchMachine = &tool("PinchMachine");
  tc.tweezer = &tool("Tweezer");
  tc.clippers = &tool("Clipper");
  tc.bottle = &tool("Bottle");
  tc.blackHeadRemover = &tool("BlackHeadRemover");
  tc.BlackHeadsRemoverStrip = &tool("BlackHeadsStrip");
  tc.noseHairTrimmer = &tool("NoseHairTrimmer");
  tc.highlighter = &tool("Highlighter");
  w.CreateNode("Tip", &*tc.highlighter);
  w.CreateNode("Tip", &*tc.blackHeadRemover);
  // Both tools get the same control script, disabled at first like the other tool scripts here.
  for (auto* t : {&tc.niddle, &tc.loop}) {
    auto& nc = (*t)->AddComponent<NiddleControls>();
    nc.toolsController = &tc;
    nc.SetEnabled(false);
  }
  eng::Node& blade = w.CreateNode("Blade", &*tc.clippers);
  Clippers& clippers = blade.AddComponent<Clippers>();
  // Fixed to customer 3 whoever is drawn, so a shaving test has to make that customer the current
  // one.
  clippers.Beard = &*sel.beard[3];  // customer 3 is the bearded one
  clippers.SetEnabled(false);
  s.clippers = &clippers;
  Bottle& bottle = tc.bottle->AddComponent<Bottle>();
  bottle.water = &w.CreateNode("Water", &*tc.bottle).AddComponent<eng::ParticleSystem>();
  bottle.SetEnabled(false);
  s.bottle = &bottle;
  BlackHeads& remover = tc.blackHeadRemover->AddComponent<BlackHeads>();
  remover.SetEnabled(false);
  s.remover = &remover;
  BlackHeadsStrip& strip = tc.BlackHeadsRemoverStrip->AddComponent<BlackHeadsStrip>();
  for (int i = 0; i < 3; ++i) {
    w.CreateNode("Piece " + std::to_string(i), &*tc.BlackHeadsRemoverStrip).SetActive(false);
    eng::Node& mesh = w.CreateNode("StripMesh " + std::to_string(i));
    auto& sm = mesh.AddComponent<eng::SkinnedMesh>();
    sm.mesh = EyeMesh();
    // Lands at index 1, behind "close" at 0. Its deltas are zero, so the weight can be read back
    // while the shape stays still.
    sm.mesh->blendShapes.push_back({"peel", {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    strip.Strip.emplace_back(&sm);
  }
  strip.SetEnabled(false);
  s.strip = &strip;

  // The staging.
  eng::Node& staging = w.CreateNode("Staging");
  s.player = &staging.AddComponent<PlayerController>();
  s.staging = &staging;

  // The UI: the canvas's first child switches from the start button to the visit UI.
  eng::Node& canvas = w.CreateNode("Canvas");
  canvas.AddComponent<eng::Canvas>().renderMode = eng::Canvas::RenderMode::ScreenSpaceCamera;
  s.canvas = &canvas;
  eng::Node& startPanel = w.CreateNode("StartPanel", &canvas);
  eng::Node& startButton = w.CreateNode("StartButton", &startPanel);
  // The click handler keeps a Ref by value and checks it, so a click after the director is gone
  // does nothing.
  eng::Ref<Manager> director = &m;
  startButton.AddComponent<eng::Button>().onClick = [director] {
    if (Manager* d = director.get()) d->CallMethod("StartGame");
  };
  startButton.SetActive(false);
  eng::Node& gamePanel = w.CreateNode("GamePanel", &startPanel);
  gamePanel.SetActive(false);
  eng::Node& hintPanel = w.CreateNode("HintPanel", &gamePanel);
  hintPanel.SetActive(false);
  eng::Node& hintText = w.CreateNode("HintText", &hintPanel);
  m.textHint = &hintText.AddComponent<eng::Text>();
  eng::Node& container = w.CreateNode("HintContainer", &gamePanel);
  container.SetActive(false);
  eng::Node& hints = w.CreateNode("HintPoints", &container);
  // Mirrors the customers' point tree: group g, then point p, with the marker as child 0. Groups
  // and markers start hidden on their own, so showing one hint means activating both levels as
  // well as the container.
  for (size_t g = 0; g < o.pointsPerGroup.size(); ++g) {
    eng::Node& hg = w.CreateNode("Hint " + std::to_string(g), &hints);
    hg.SetActive(false);
    for (int p = 0; p < o.pointsPerGroup[g]; ++p) {
      eng::Node& hp = w.CreateNode("Hint " + std::to_string(g) + "." + std::to_string(p), &hg);
      w.CreateNode("Marker", &hp).SetActive(false);
    }
  }
  s.startPanel = &startPanel;
  s.startButton = &startButton;
  s.gamePanel = &gamePanel;
  s.hintPanel = &hintPanel;
  s.hintContainer = &container;
  s.hintPoints = &hints;
  m.hintPoints = &hints;

  // The photo post.
  eng::Node& post = w.CreateNode("WinnerPanel", &canvas);
  post.SetActive(false);
  m.winnerPanel = &post;
  m.profilePic = &w.CreateNode("ProfilePic", &post).AddComponent<eng::UiImage>();
  m.characterName = &w.CreateNode("Name", &post).AddComponent<eng::Text>();
  m.PostCaption = &w.CreateNode("Caption", &post).AddComponent<eng::Text>();
  m.numberOfLikes = &w.CreateNode("Likes", &post).AddComponent<eng::Text>();
  m.rawImage = &w.CreateNode("Photo", &post).AddComponent<eng::RawImage>();
  s.winnerPanel = &post;
  s.womanPicture = std::make_shared<eng::Sprite>(eng::Sprite{"dp_woman", nullptr});
  s.manPicture = std::make_shared<eng::Sprite>(eng::Sprite{"dp_man", nullptr});
  // The order counts: index 0 is the woman's picture and index 1 the man's.
  m.dpSprites = {s.womanPicture, s.manPicture};
  m.CharacterNames = kNames;
  m.Captions = kCaptions;

  eng::Node& photo = w.CreateNode("PhotoCamera");
  photo.SetPosition({-2.05f, 3.0f, -3.0f});
  auto& photoCam = photo.AddComponent<eng::Camera>();
  photoCam.targetTexture = std::make_shared<eng::RenderTexture>(64, 128);
  photo.SetActive(false);
  // The director sits on the main camera's node, but this field is the photo camera, whose node
  // starts inactive and which renders into its own 64 by 128 texture.
  m.camera = &photoCam;
  s.photoCamera = &photo;

  for (int i = 0; i < 2; ++i) {
    eng::Node& off = w.CreateNode("Off " + std::to_string(i));
    s.objectsToOff.emplace_back(&off);
    // The same nodes go into the handles and the director's list, so a test can see what the
    // director switched.
    m.objectsToOff.emplace_back(&off);
  }

  eng::Node& rack = w.CreateNode("Rack");
  // Shares x and z with RackPosition, so the way between them is straight down, from 5.0 to 2.675,
  // or 2.325 units.
  rack.SetPosition({-2.05f, 5.0f, -1.3f});
  rack.SetActive(false);
  eng::Node& rackPos = w.CreateNode("RackPosition");
  rackPos.SetPosition({-2.05f, 2.675f, -1.3f});
  s.rack = &rack;
  s.rackPosition = &rackPos;

  m.playerController = s.player;
  m.tools = &tc;
  m.Rack = &rack;
  m.rackPosition = &rackPos;
  m.canvas = &canvas;
  m.blackHeads = &remover;
  m.BlackHeadsStrip = &strip;
  m.ClippersScript = &clippers;
  m.bottleScript = &bottle;
  s.player->startButton = &startButton;

  // Comes last so that nothing built above overwrites the damage. The handles in s are already
  // filled, so the hook can reach the scene through them, and it runs again on every load.
  if (o.afterBuild) o.afterBuild(w);
}

}  // namespace salontest
