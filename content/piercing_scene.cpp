#include "content/piercing_scene.h"

#include <cmath>
#include <memory>

#include "content/build.h"
#include "content/customers.h"
#include "content/meshes.h"
#include "content/models.h"
#include "content/salon_layout.h"
#include "content/shell.h"
#include "content/shell_ui.h"
#include "content/sounds.h"
#include "content/tools.h"
#include "content/ui.h"
#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/play_feedback.h"
#include "game/salon/player_controller.h"
#include "game/salon/stroke_meter.h"
#include "game/shell/menu_cover.h"
#include "game/shell/share_updated.h"
#include "game/shell/ui_events.h"
#include "game/tools/cut_tuft.h"
#include "game/tools/grooming.h"
#include "game/tools/needle.h"
#include "game/tools/tools_controller.h"
#include "platform/audio/audio.h"
#include "platform/render/camera.h"
#include "platform/render/drawables.h"
#include "platform/render/model_template.h"
#include "platform/ui/ui.h"

namespace content {
namespace {

using eng::Vec3;

// The room (floor, back wall, mirror behind the seated head, shelf, plant, lights) is
// modelled in world coordinates; the chair stands under the seat.
void BuildSalonRoom(eng::World& w) {
  eng::Node& room = PlaceModel(w, "salon/room", nullptr);
  PlaceModel(w, "salon/chair", &room, {{layout::kSeat.x, 0, layout::kSeat.z + 0.1f}});
}

eng::Node& BuildMainCamera(eng::World& w) {
  eng::Node& cam = MakeNode(w, "Main Camera", nullptr, {{-1.3f, 2.9f, -6.8f}});
  cam.SetTag("MainCamera");
  cam.AddComponent<eng::Camera>();
  cam.AddComponent<eng::CameraBrain>();
  return cam;
}

eng::Camera& BuildPhotoCamera(eng::World& w) {
  // Taken once the customer has stood up and stepped forward: the face on and close, so the
  // new piercing or the finished grooming is plain to see, with room beside the ears for
  // a piece placed on either (nearer, the ears' points were at the picture's edges).
  eng::Node& node = MakeNode(w, "PhotoCamera", nullptr, {PhotoHead() + Vec3(0, -0.02f, -1.8f)});
  LookAt(node, PhotoHead() + Vec3(0, -0.04f, 0));
  auto& cam = node.AddComponent<eng::Camera>();
  cam.fieldOfView = 30;
  cam.targetTexture = std::make_shared<eng::RenderTexture>(768, 768);
  node.SetActive(false);
  return cam;
}

// A shaved tuft shrinks away as it falls instead of landing on the shirt.
void ShrinkCutTufts(eng::Node& patches) {
  for (size_t k = 0; k < patches.childCount(); ++k) {
    eng::Node& patch = patches.child(static_cast<long long>(k));
    patch.AddComponent<CutTuft>().tuft = patch.FindChild("Hair");
  }
}

// What the customer the draw picks needs beside its own parts.
struct CustomerNeeds {
  std::shared_ptr<eng::ModelLibrary> models;
  eng::Ref<Clippers> clippers;  // shaves the bearded customer's beard
  eng::Ref<eng::Node> hintPoints;
};

// Builds the drawn customer into its model node and its entries of the roster.
void PrepareCustomer(const CustomerNeeds& needs, CharacterSelection& roster, int i) {
  eng::World& w = roster.node().world();
  const eng::ModelPtr file = CustomerModel(*needs.models, w.context(), i);
  eng::Node& model = eng::Need(eng::At(roster.character, i, "character"), "character[" + std::to_string(i) + "]");
  const CustomerParts c = BuildCustomer(w, model, i, file);
  const auto at = static_cast<size_t>(i);
  roster.pinPoint[at] = c.pinPoints;
  roster.dust[at] = c.dust;
  roster.beard[at] = c.beard;
  roster.blackHead[at] = c.blackHeads;
  roster.blackHeads_strip[at] = c.strips;
  roster.blendShape[at] = c.eyes;
  if (i == layout::kBeardedCustomer) eng::Need(needs.clippers, "clippers").Beard = c.beard;
  if (c.beard && c.beard->childCount() > 1) ShrinkCutTufts(c.beard->child(1));
  BuildHintPoints(w, eng::Need(needs.hintPoints, "hintPoints"), *file);
}

// The six model nodes wait empty; the draw has the one it picks built (BuildDrawnCustomer).
CharacterSelection& BuildRoster(eng::World& w, const std::vector<eng::Node*>& customers) {
  eng::Node& n = MakeNode(w, "CharacterSelection", nullptr);
  auto& roster = n.AddComponent<CharacterSelection>();
  for (eng::Node* model : customers) roster.character.emplace_back(model);
  const size_t count = customers.size();
  roster.pinPoint.resize(count);
  roster.dust.resize(count);
  roster.beard.resize(count);
  roster.blackHead.resize(count);
  roster.blackHeads_strip.resize(count);
  roster.blendShape.resize(count);
  return roster;
}

void BuildDrawnCustomer(CharacterSelection& roster, CustomerNeeds needs) {
  roster.prepareCustomer = [needs = std::move(needs)](CharacterSelection& r, int i) { PrepareCustomer(needs, r, i); };
}

// Every task whose stroke counts toward a goal fills the meter.
void FollowStrokes(StrokeMeter& meter, const ToolParts& tools) {
  ToolsController& controller = *tools.controller;
  for (const eng::Ref<eng::Node>& swiped : {controller.niddle, controller.loop})
    meter.Follow(eng::Ref<NiddleControls>(swiped->GetComponent<NiddleControls>()));
  meter.Follow(eng::Ref<BlackHeads>(tools.blackHeads));
  meter.Follow(eng::Ref<BlackHeadsStrip>(tools.strip));
  meter.Follow(eng::Ref<Bottle>(tools.bottle));
  meter.Follow(eng::Ref<Clippers>(tools.clippers));
}

// The main menu, over everything; the post's share button is the menu's share too.
void BuildMenu(eng::World& w, const UiParts& ui) {
  const MenuParts menu = BuildMainMenu(w);
  auto& events = menu.root->AddComponent<UI_Events>();
  events.musicTemplate = w.LoadTemplate("Music");
  events.musicOnOff = menu.musicOnOff;
  events.adsOnOff = menu.adsOnOff;
  menu.musicOnOff->SetActive(UI_Events::SoundOffShown(w.context()));
  menu.adsOnOff->SetActive(UI_Events::AdsShown(w.context()));
  events.winnerPanel = ui.winnerPanel;
  for (size_t id = 0; id < menu.buttons.size(); ++id) {
    BindClick(*menu.buttons[id], events, "UI_Button", static_cast<int>(id));
  }
  BindClick(*ui.share, events, "UI_Button", int{UI_Events::kShareUs});
  auto& cover = menu.root->AddComponent<MenuCover>();
  cover.panel = menu.panel;
  cover.covered = &ui.canvas->RequireComponent<eng::Canvas>();
  MakeNode(w, "Share", nullptr).AddComponent<ShareUpdated>();
}

// A ring of green dots round a point, on the canvas, hidden: a little wider than the
// hint's ring, so it reads round a tool's tip too.
eng::Node& BuildNearRing(eng::World& w, eng::Node& canvas) {
  constexpr int kDots = 10;
  constexpr float kRadius = 78, kDot = 22;
  eng::Node& ring = MakeNode(w, "NearRing", &canvas);
  ring.AddComponent<eng::RectTransform>().size = {2 * kRadius, 2 * kRadius};
  for (int k = 0; k < kDots; ++k) {
    const float a = glm::two_pi<float>() * static_cast<float>(k) / kDots;
    eng::Node& dot = MakeNode(w, "Dot", &ring, {eng::Vec3(std::cos(a), std::sin(a), 0) * kRadius});
    dot.AddComponent<eng::RectTransform>().size = {kDot, kDot};
    auto& img = dot.AddComponent<eng::UiImage>();
    img.color = {0.3f, 0.85f, 0.35f, 1};
    img.cornerRadius = kDot * 0.5f;
    img.shadow = 4;
  }
  ring.SetActive(false);
  return ring;
}

// The answers to the player's steps: a word badge over the place, a sparkle burst, a
// pop and a refusal, the hint ring that shows the right point and the ring that shows a
// tool or a piece near it.
void BuildFeedback(eng::World& w, const UiParts& ui) {
  eng::Node& nearRing = BuildNearRing(w, *ui.canvas);
  eng::Node& taskMarker = BuildTaskMarker(w, *ui.canvas);
  PlayFeedback& feedback = BuildFeedbackBadgeAndSounds(w, *ui.canvas, "PlayFeedback");
  eng::Node& root = feedback.node();
  feedback.nearRing = &nearRing;
  feedback.taskMarker = &taskMarker;
  eng::Node& sparkle = MakeNode(w, "Sparkle", &root);
  auto& burst = sparkle.AddComponent<eng::ParticleSystem>();
  burst.color = {1.0f, 0.88f, 0.45f, 0.95f};
  burst.rate = 160;
  feedback.sparkle = &burst;
  feedback.hintPoints = ui.hintPoints;
}

}  // namespace

void BuildPiercingScene(eng::World& w, const std::shared_ptr<eng::ModelLibrary>& models) {
  BuildAdsBootstrap(w);
  BuildSalonRoom(w);
  eng::Node& mainCamera = BuildMainCamera(w);

  eng::Node& customersRoot = MakeNode(w, "Customers", nullptr);
  const std::vector<eng::Node*> customers = BuildCustomerNodes(w, customersRoot);
  CharacterSelection& roster = BuildRoster(w, customers);

  eng::Node& rigNode = MakeNode(w, "CameraRig", nullptr);
  rigNode.AddComponent<CamController>().ReferenceTransforms = &MakeNode(w, "ReferenceTransforms", &rigNode);

  const ToolParts tools = BuildTools(w);
  const RackParts rack = BuildRack(w);
  eng::Camera& photoCamera = BuildPhotoCamera(w);
  const UiParts ui = BuildUi(w);
  // The clipper is offered to the bearded customer only, so it shaves that one's beard.
  BuildDrawnCustomer(roster, {models, tools.clippers, ui.hintPoints});

  eng::Node& staging = MakeNode(w, "Staging", nullptr);
  auto& player = staging.AddComponent<PlayerController>();
  player.startButton = ui.startButton;

  auto& manager = mainCamera.AddComponent<Manager>();
  manager.SetEnabled(false);  // the staging enables it once the customer is seated
  manager.playerController = &player;
  manager.textHint = ui.textHint;
  manager.hintPoints = ui.hintPoints;
  for (const auto& look : layout::kCustomerLooks) manager.CharacterNames.emplace_back(look.name);
  manager.dpSprites = ProfileSprites(w.context());
  manager.objectsToOff = {tools.tray, rack.rack};
  manager.tools = tools.controller;
  manager.Rack = rack.rack;
  manager.rackPosition = rack.rackPosition;
  manager.canvas = ui.canvas;
  manager.winnerPanel = ui.winnerPanel;
  manager.profilePic = ui.profilePic;
  manager.characterName = ui.characterName;
  manager.PostCaption = ui.postCaption;
  manager.Captions = {"Fresh look, who dis?", "New piercing, new me!", "Salon day done right.",
                      "Feeling brave today.", "Glow up complete.",     "Shiny and happy!"};
  manager.numberOfLikes = ui.numberOfLikes;
  manager.blackHeads = tools.blackHeads;
  manager.BlackHeadsStrip = tools.strip;
  manager.ClippersScript = tools.clippers;
  manager.bottleScript = tools.bottle;
  manager.camera = &photoCamera;
  manager.rawImage = ui.rawImage;
  manager.alertText = &BuildAlertToast(w, *ui.canvas);
  BuildReactionBar(w, *ui.winnerPanel);
  FollowStrokes(*ui.strokeMeter, tools);

  BindClick(*ui.start, manager, "StartGame");
  BindClick(*ui.restart, manager, "RestartGame");
  BuildMenu(w, ui);
  BuildFeedback(w, ui);
}

}  // namespace content
