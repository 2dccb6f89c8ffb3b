#include "content/tools.h"

#include <string>
#include <string_view>
#include <vector>

#include "content/build.h"
#include "content/meshes.h"
#include "content/models.h"
#include "content/salon_layout.h"
#include "game/salon/lock_icon.h"
#include "game/tools/cut_tuft.h"
#include "game/tools/grooming.h"
#include "game/tools/jewellery.h"
#include "game/tools/keep_on_screen.h"
#include "game/tools/needle.h"
#include "game/tools/tools_controller.h"
#include "platform/physics/physics.h"
#include "platform/render/drawables.h"

namespace content {
namespace {

using eng::Vec3;

// Hand tools and the rack work just in front of the face: their shadows would fall across
// it, so they cast none.
void CastNoShadows(eng::Node& root) {
  std::vector<eng::MeshRenderer*> renderers;
  root.GetComponentsInChildren<eng::MeshRenderer>(renderers, true);
  for (eng::MeshRenderer* r : renderers) r->castShadows = false;
}

// Tools wait on the tray in a row, out of every close-up.
Pose OnTray(int slot) { return {layout::kTray + Vec3(0.0f, 0.09f * static_cast<float>(slot), 0)}; }

eng::Node& Tool(eng::World& w, eng::Node& tray, const char* name, int slot, bool clamped) {
  eng::Node& tool = MakeNode(w, name, &tray, OnTray(slot));
  if (clamped) tool.AddComponent<MovementClamper>().SetEnabled(false);
  return tool;
}

// Every tool the finger drags stays in view while it does.
void KeepToolsOnScreen(ToolsController& controller) {
  for (const eng::Ref<eng::Node>& tool :
       {controller.highlighter, controller.niddle, controller.loop, controller.pinchMachine, controller.tweezer,
        controller.noseHairTrimmer, controller.clippers, controller.bottle, controller.blackHeadRemover,
        controller.BlackHeadsRemoverStrip})
    tool->AddComponent<KeepOnScreen>().controller = &controller;
}

// A pen along +z whose tip (child 0, the node's origin) casts the detection ray.
eng::Node& BuildHighlighter(eng::World& w, eng::Node& tray) {
  eng::Node& tool = Tool(w, tray, "Highlighter", 0, true);
  MakeNode(w, "Tip", &tool);
  // Held like a pen: the body leans back to the lower right, towards the player, the
  // point of its nib (0.095 down the model's axis) on the tip.
  PlaceModel(w, "tools/highlighter", &tool, {{0.04793f, -0.04763f, -0.06677f}, {-125.5f, 0, -30.3f}});
  return tool;
}

// The needle's origin is its tip; the shaft rises along its local +y.
eng::Node& BuildNeedle(eng::World& w, eng::Node& tray, ToolsController& controller) {
  eng::Node& tool = Tool(w, tray, "Needle", 1, true);
  PlaceModel(w, "tools/needle", &tool);
  auto& controls = tool.AddComponent<NiddleControls>();
  controls.toolsController = &controller;
  controls.SetEnabled(false);
  return tool;
}

// The loop's child 0 is the ring that turns as the player swipes. The tool is turned with
// its down axis into the head, so the ring lies across that axis, round the origin where
// the lock acts: the player sees it open and puts the point in its middle (edge-on, it read
// as a bar aimed with its lower end, 0.024 below). The handle leaves from the ring's upper
// rim (+z, up on screen) towards the player.
eng::Node& BuildLoop(eng::World& w, eng::Node& tray, ToolsController& controller) {
  eng::Node& tool = Tool(w, tray, "Loop", 2, true);
  eng::Node& ring = MakeNode(w, "Ring", &tool);
  PlaceModel(w, "tools/loop_ring", &ring, {{0, 0, 0}, {0, 0, 90}});
  PlaceModel(w, "tools/loop_handle", &tool, {{0, -0.024f, 0.024f}});
  auto& controls = tool.AddComponent<NiddleControls>();
  controls.toolsController = &controller;
  controls.SetEnabled(false);
  return tool;
}

eng::Node& BuildSimpleTool(eng::World& w, eng::Node& tray, const char* name, int slot, std::string_view model) {
  eng::Node& tool = Tool(w, tray, name, slot, false);
  PlaceModel(w, model, &tool);
  return tool;
}

eng::Node& BuildClipper(eng::World& w, eng::Node& tray, Clippers*& script) {
  eng::Node& tool = Tool(w, tray, "Clipper", 6, true);
  // The cutting head carries the trigger that meets the beard patches.
  eng::Node& head = MakeNode(w, "ClipperHead", &tool);
  auto& trigger = head.AddComponent<eng::BoxCollider>();
  trigger.isTrigger = true;
  trigger.size = {0.05f, 0.03f, 0.3f};
  auto& body = head.AddComponent<eng::RigidBody>();
  body.isKinematic = true;
  body.useGravity = false;
  script = &head.AddComponent<Clippers>();
  script->SetEnabled(false);
  // Its blade on the head, the body below. The tool works in front of the beard; the
  // trigger reaches back through the tufts.
  PlaceModel(w, "tools/clipper", &tool);
  return tool;
}

eng::Node& BuildBottle(eng::World& w, eng::Node& tray, Bottle*& script) {
  eng::Node& tool = Tool(w, tray, "Bottle", 7, true);
  // The nozzle sprays; the task hides the whole bottle (the nozzle's parent) when done.
  // Its spray leaves along its +z: turned to the camera, the mist is seen bursting off
  // the face round the nozzle, where a spray into the face would stay behind the bottle.
  eng::Node& nozzle = MakeNode(w, "Nozzle", &tool, {{0, 0, 0}, {0, 180, 0}});
  auto& water = nozzle.AddComponent<eng::ParticleSystem>();
  script = &nozzle.AddComponent<Bottle>();
  script->water = &water;
  script->SetEnabled(false);
  // The model's nozzle tip (0.015 to the side, 0.006 out) on the node, where it washes.
  PlaceModel(w, "tools/bottle", &tool, {{-0.015f, 0, -0.006f}});
  return tool;
}

eng::Node& BuildRemover(eng::World& w, eng::Node& tray, BlackHeads*& script) {
  eng::Node& tool = Tool(w, tray, "BlackHeadRemover", 8, true);
  // Child 0, which the lock hides: a dot in the loop's middle, where the remover acts,
  // to aim with; at the lock the loop sits round the blackhead and the dot goes. The
  // model must stay whole, the player keeps holding it.
  MakeShape(w, "AimDot", &tool, meshes::Ball(0.004f), {0.96f, 0.42f, 0.58f, 1}, {{0, 0, -0.004f}});
  PlaceModel(w, "tools/blackhead_remover", &tool);
  script = &tool.AddComponent<BlackHeads>();
  script->SetEnabled(false);
  return tool;
}

// One strip piece per strip place, in place order, each at the tool's origin. A piece
// stays at unit scale and its sheet (child 0) carries the size, so the forehead place's
// Scaler widens the piece instead of replacing its size by a whole unit.
eng::Node& BuildStripTool(eng::World& w, eng::Node& tray, BlackHeadsStrip*& script) {
  eng::Node& tool = Tool(w, tray, "BlackHeadsStripTool", 9, true);
  script = &tool.AddComponent<BlackHeadsStrip>();
  // Drawn to the face's size; z: the lift and peel depth.
  const float f = layout::kFaceSize;
  const Vec3 sizes[] = {{0.09f * f, 0.035f * f, 0.3f}, {0.1f * f, 0.04f * f, 0.3f}, {0.1f * f, 0.04f * f, 0.3f}};
  int n = 0;
  for (Vec3 s : sizes) {
    eng::Node& piece = MakeNode(w, "StripPiece" + std::to_string(n++), &tool);
    eng::Node& sheet = MakeNode(w, "Sheet", &piece, {{0, 0, 0}, {0, 0, 0}, s});
    auto& mesh = sheet.AddComponent<eng::SkinnedMesh>();
    mesh.mesh = meshes::Strip();
    mesh.color = {0.98f, 0.95f, 0.90f, 1};
    script->Strip.emplace_back(&mesh);
    piece.SetActive(false);
  }
  script->SetEnabled(false);
  return tool;
}

// The three kinds of piece, each in its own metal and stone.
constexpr std::string_view kPieceModels[] = {"jewellery/stud", "jewellery/hoop", "jewellery/dangle"};

// A stud, hoop or dangle: a box collider the finger presses and a MouseListener. The
// box is a finger's width at the rack's close-up, and clear of the next hook's.
void BuildPiece(eng::World& w, eng::Node& parent, const std::string& name, Vec3 at, int kind) {
  eng::Node& piece = MakeNode(w, name, &parent, {at});
  piece.AddComponent<eng::BoxCollider>().size = {0.042f, 0.06f, 0.045f};
  piece.AddComponent<MouseListener>();
  piece.AddComponent<KeepOnScreen>();
  PlaceModel(w, kPieceModels[kind], &piece);
}

// A padlock in front of a piece: its collider covers the piece from the camera's side,
// so the piece is out of reach until the rewarded ad removes the lock.
void AddLock(eng::World& w, eng::Node& piece, const std::string& name) {
  eng::Node& lock = MakeNode(w, name, &piece, {{0, 0, -0.03f}});
  lock.AddComponent<eng::BoxCollider>().size = {0.042f, 0.07f, 0.01f};
  lock.AddComponent<LockIcon>();
  PlaceModel(w, "jewellery/lock", &lock);
}

}  // namespace

ToolParts BuildTools(eng::World& w) {
  ToolParts parts;
  eng::Node& root = MakeNode(w, "ToolsController", nullptr);
  auto& controller = root.AddComponent<ToolsController>();
  controller.ScaleChange = Vec3(0.1f);
  eng::Node& tray = MakeNode(w, "ToolTray", &root);
  PlaceModel(w, "tools/tray", &tray, {layout::kTray + Vec3(0.08f, -0.08f, 0.05f)});
  parts.tray = &tray;
  parts.controller = &controller;

  controller.highlighter = &BuildHighlighter(w, tray);
  controller.niddle = &BuildNeedle(w, tray, controller);
  controller.loop = &BuildLoop(w, tray, controller);
  controller.pinchMachine = &BuildSimpleTool(w, tray, "PinchMachine", 3, "tools/pinch_machine");
  controller.tweezer = &BuildSimpleTool(w, tray, "Tweezer", 4, "tools/tweezer");
  controller.noseHairTrimmer = &BuildSimpleTool(w, tray, "NoseHairTrimmer", 5, "tools/nose_hair_trimmer");
  controller.clippers = &BuildClipper(w, tray, parts.clippers);
  controller.bottle = &BuildBottle(w, tray, parts.bottle);
  controller.blackHeadRemover = &BuildRemover(w, tray, parts.blackHeads);
  controller.BlackHeadsRemoverStrip = &BuildStripTool(w, tray, parts.strip);
  for (eng::Node* tool :
       {controller.highlighter.get(), controller.niddle.get(), controller.loop.get(), controller.pinchMachine.get(),
        controller.tweezer.get(), controller.noseHairTrimmer.get(), controller.clippers.get(), controller.bottle.get(),
        controller.blackHeadRemover.get(), controller.BlackHeadsRemoverStrip.get()})
    CastNoShadows(*tool);
  KeepToolsOnScreen(controller);
  return parts;
}

RackParts BuildRack(eng::World& w) {
  RackParts parts;
  eng::Node& rack = MakeNode(w, "JewelleryRack", nullptr, {layout::kRackHidden});
  // The bar's model spaces its hooks 0.1 apart: narrowed to the hooks' spacing here.
  constexpr float kModelHookSpacing = 0.1f;
  const float narrow = layout::kRackHookSpacing / kModelHookSpacing;
  PlaceModel(w, "jewellery/rack", &rack, {{0, -layout::kRackHooksBelow, 0}, {0, 0, 0}, {narrow, 1, 1}});
  // Six hooks along the bar; the middle two hold a random one of three pieces.
  for (int h = 0; h < 6; ++h) {
    const Vec3 at(layout::kRackHookSpacing * (static_cast<float>(h) - 2.5f), -layout::kRackHooksBelow - 0.035f, 0);
    const std::string name = "Hook" + std::to_string(h);
    if (h == 2 || h == 3) {
      eng::Node& choice = MakeNode(w, name, &rack, {at});
      choice.AddComponent<RandomEaringSelection>();
      for (int k = 0; k < 3; ++k) {
        BuildPiece(w, choice, "Piece" + std::to_string(k), Vec3(0), k);
        choice.child(k).SetActive(false);
      }
    } else {
      eng::Node& hook = MakeNode(w, name, &rack, {at});
      BuildPiece(w, hook, "Piece", Vec3(0), h % 3);
      // The outer two pieces come with a lock.
      if (h == 0 || h == 5) AddLock(w, hook.child(0), "Lock" + std::to_string(h));
    }
  }
  CastNoShadows(rack);
  rack.AddComponent<RackStow>();
  rack.SetActive(false);
  parts.rack = &rack;
  parts.rackPosition = &MakeNode(w, "RackPosition", nullptr, {layout::kRackPosition});
  return parts;
}

}  // namespace content
