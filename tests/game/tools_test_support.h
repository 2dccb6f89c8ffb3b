// A small salon built in code for the tool tests: the director (disabled, so it never
// runs its own visit) on the main camera, the roster, camera rig and staging it talks
// to, the sound switchboard, and the tool controller with its ten tool nodes. Tests add
// the customer parts they need (points, blackheads, dust, beard) and drive frames of
// fixed dt with scripted input.
#pragma once

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/manager.h"
#include "game/salon/player_controller.h"
#include "game/salon/visit_events.h"
#include "game/shell/audio_manager.h"
#include "game/state/global_values.h"
#include "game/statics.h"
#include "game/tools/grooming.h"
#include "game/tools/jewellery.h"
#include "game/tools/needle.h"
#include "game/tools/tools_controller.h"
#include "platform/animation/animator.h"
#include "platform/log/log.h"
#include "platform/runtime/engine.h"
#include "platform/storage/preferences.h"
#include "tests/game/audio_fixture.h"

namespace toolstest {

using Tools = ToolsController::Tools;
using eng::Vec3;

// One fixed step per frame.
inline constexpr float kDt = 0.02f;

// The seed whose first draw of Range(0, n) is `want`.
inline uint64_t SeedDrawing(int n, int want) {
  for (uint64_t s = 1; s < 10000; ++s) {
    eng::Random r(s);
    if (r.Range(0, n) == want) return s;
  }
  ADD_FAILURE() << "no seed draws " << want << " of " << n;
  return 1;
}

inline bool Near(Vec3 a, Vec3 b, float eps = 1e-5f) { return glm::length(a - b) < eps; }

// A strict "below" distance, tested where a `<` turned `<=` would show: at the threshold
// itself (no effect) and at the float just below it (effect). Offsets go purely along x
// from a place at x = 0, so the engine's subtraction gives the offset back exactly and the
// xy-distance it computes is the threshold itself (the tests assert that too). That is
// outside the tools' clamp box, so those tests turn the clamp off.
struct EdgeCase {
  const char* label;
  float offset;
  bool inside;
};
inline std::vector<EdgeCase> EdgeOf(float threshold) {
  return {{"at the threshold", threshold, false}, {"just below it", std::nextafter(threshold, 0.0f), true}};
}

inline std::string Str(Vec3 v) {
  return "(" + std::to_string(v.x) + ", " + std::to_string(v.y) + ", " + std::to_string(v.z) + ")";
}

class Salon : public ::testing::Test {
 protected:
  // The face sits inside the tools' clamp box (x -2.5..-1.5, y 2.5..3.5) at z = 0.
  static constexpr Vec3 kFace{-2, 3, 0};
  static constexpr Vec3 kCameraPosition{-2, 3, -3};

  Salon() {
    ResetGameStatics();
    engine.input().SetSource(&input);
    VisitEvents::onComplete = [this] { ++completions; };

    // Main camera with the director, disabled: the tests play its part.
    cameraNode = &world.CreateNode("Main Camera");
    cameraNode->SetTag("MainCamera");
    cameraNode->SetPosition(kCameraPosition);
    cameraNode->AddComponent<eng::Camera>();
    manager = &cameraNode->AddComponent<Manager>();
    manager->SetEnabled(false);

    eng::Node& hintPanel = world.CreateNode("HintPanel");
    eng::Node& hintText = world.CreateNode("HintText", &hintPanel);
    manager->textHint = &hintText.AddComponent<eng::Text>();
    eng::Node& canvasNode = world.CreateNode("Canvas");
    canvasNode.AddComponent<eng::Canvas>().renderMode = eng::Canvas::RenderMode::ScreenSpaceCamera;
    manager->canvas = &canvasNode;
    rackPosition = &world.CreateNode("RackPosition");
    rackPosition->SetPosition({-1.8f, 2.675f, 0});
    manager->rackPosition = rackPosition;
    eng::Node& hintContainer = world.CreateNode("HintContainer");
    manager->hintPoints = &world.CreateNode("HintPoints", &hintContainer);
    rack = &world.CreateNode("Rack");
    rack->SetPosition({-1.8f, 5, 0});
    rack->SetActive(false);
    manager->Rack = rack;
    eyes = &world.CreateNode("Eyes").AddComponent<eng::SkinnedMesh>();
    eyes->mesh = MeshWithShapes(1);
    manager->eyeBlendshape = eyes;

    // Roster: customer 0, a woman, with an animator for the walk-out.
    eng::Node& rosterNode = world.CreateNode("Roster");
    roster = &rosterNode.AddComponent<CharacterSelection>();
    roster->SetEnabled(false);
    CharacterSelection::instance = roster;
    eng::Node& customers = world.CreateNode("Customers");
    customer = &world.CreateNode("Woman0", &customers);
    customer->SetPosition(PlayerController::kSeatPosition);
    auto& animator = customer->AddComponent<eng::Animator>();
    animator.parameters = {"sit", "stand", "Male", "Female"};
    roster->character = {customer};
    roster->blendShape = {eyes};

    // Camera rig with the customer's reference set: six cameras and nine tool places.
    eng::Node& rigNode = world.CreateNode("Rig");
    rig = &rigNode.AddComponent<CamController>();
    rig->SetEnabled(false);
    CamController::instance = rig;
    referenceTransforms = &world.CreateNode("ReferenceTransforms");
    rig->ReferenceTransforms = referenceTransforms;
    eng::Node& set = world.CreateNode("Set0", referenceTransforms);
    eng::Node& cameras = world.CreateNode("Cameras", &set);
    for (int i = 0; i < 6; ++i) {
      auto& vc = world.CreateNode("Cam" + std::to_string(i), &cameras).AddComponent<eng::VirtualCamera>();
      rig->virtualCamera.emplace_back(&vc);
    }
    rig->AssignCameraPriority(0);
    toolPlaces = &world.CreateNode("ToolPlaces", &set);
    for (int i = 0; i < 9; ++i) {
      eng::Node& place = world.CreateNode("Place" + std::to_string(i), toolPlaces);
      place.SetPosition(RestPlace(i));
      places.push_back(&place);
    }

    // Staging, disabled: the director only asks it to turn and walk out.
    staging = &world.CreateNode("Staging").AddComponent<PlayerController>();
    staging->SetEnabled(false);
    manager->playerController = staging;

    // Sound switchboard with its eight sources.
    audio = &audiotest::BuildMusicNode(world);
    musicNode = &audio->node();

    // The tool controller and its ten tools.
    toolsNode = &world.CreateNode("Tools");
    tools = &toolsNode->AddComponent<ToolsController>();
    manager->tools = tools;
    for (int t = 0; t <= 9; ++t) {
      const Tools tool = static_cast<Tools>(t);
      eng::Node& n = world.CreateNode(ToolsController::FieldOf(tool), toolsNode);
      n.SetPosition({-1.6f, 2.55f, -0.5f});
      if (Clamped(tool)) n.AddComponent<MovementClamper>().SetEnabled(false);
      ToolSlot(tool) = &n;
    }
    for (eng::Node* pointer : {&Tool(Tools::Niddle), &Tool(Tools::Loop)}) {
      auto& controls = pointer->AddComponent<NiddleControls>();
      controls.toolsController = tools;
      controls.SetEnabled(false);
    }
    loopRing = &world.CreateNode("Ring", &Tool(Tools::Loop));
    highlighterTip = &world.CreateNode("Tip", &Tool(Tools::Highlighter));
    highlighterTip->SetLocalPosition({0, 0, 0.05f});
  }

  ~Salon() override { ResetGameStatics(); }

  // Rest place i: spread inside the clamp box, a little in front of the face.
  static Vec3 RestPlace(int i) {
    return {-2.4f + 0.1f * static_cast<float>(i), 2.6f + 0.05f * static_cast<float>(i), -0.5f};
  }
  static bool Clamped(Tools t) {
    return t != Tools::PinchMachine && t != Tools::Tweezer && t != Tools::NoseHairTrimmer;
  }
  static int RestEntry(Tools t) {
    switch (t) {
      case Tools::Niddle: return 4;
      case Tools::Loop: return 3;
      case Tools::Clipper: return 8;
      case Tools::Bottle: return 5;
      case Tools::BlackHeadRemover: return 7;
      case Tools::BlackHeadsStrip: return 6;
      default: return 0;
    }
  }
  using SourceField = audiotest::SourceField;
  eng::AudioSource& Source(SourceField f) { return *(audio->*f); }

  eng::Ref<eng::Node>& ToolSlot(Tools t) {
    switch (t) {
      case Tools::Niddle: return tools->niddle;
      case Tools::Loop: return tools->loop;
      case Tools::PinchMachine: return tools->pinchMachine;
      case Tools::Tweezer: return tools->tweezer;
      case Tools::Clipper: return tools->clippers;
      case Tools::Bottle: return tools->bottle;
      case Tools::BlackHeadRemover: return tools->blackHeadRemover;
      case Tools::BlackHeadsStrip: return tools->BlackHeadsRemoverStrip;
      case Tools::NoseHairTrimmer: return tools->noseHairTrimmer;
      case Tools::Highlighter: return tools->highlighter;
    }
    return tools->niddle;
  }
  eng::Node& Tool(Tools t) { return *ToolSlot(t); }

  static eng::MeshPtr MeshWithShapes(int shapes) {
    auto mesh = std::make_shared<eng::Mesh>();
    mesh->positions = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    mesh->normals = {{0, 0, -1}, {0, 0, -1}, {0, 0, -1}};
    mesh->indices = {0, 1, 2};
    for (int i = 0; i < shapes; ++i)
      mesh->blendShapes.push_back({"shape" + std::to_string(i), {{0, 0, 0}, {0, 0, 0}, {0, 0, 0}}});
    return mesh;
  }

  // The live camera index of the rig (priority 9).
  int LiveCamera() const {
    for (size_t i = 0; i < rig->virtualCamera.size(); ++i)
      if (rig->virtualCamera[i]->priority == 9) return static_cast<int>(i);
    return -1;
  }

  void Frame() { engine.Frame(kDt); }
  void Frames(int n) {
    for (int i = 0; i < n; ++i) engine.Frame(kDt);
  }
  void Seconds(double s) { Frames(static_cast<int>(s / kDt + 0.5)); }
  // Pointer frames: each call queues one frame and runs it.
  void PressAt(eng::Vec2 at) {
    input.Press(at);
    Frame();
  }
  void HoldAt(eng::Vec2 at) {
    input.Hold(at);
    Frame();
  }
  void ReleaseAt(eng::Vec2 at) {
    input.Release(at);
    Frame();
  }
  // The screen point of a world position, as the engine's pointer sees it.
  eng::Vec2 ScreenOf(Vec3 at) const { return eng::Vec2(eng::Camera::Main(engine)->WorldToScreenPoint(at)); }

  // Runs f as the director would, inside a guard; returns the error text, or "".
  std::string ErrorOf(const std::function<void()>& f) {
    try {
      f();
    } catch (const eng::SetupError& e) {
      return e.what();
    }
    return {};
  }
  [[nodiscard]] size_t Errors() const { return cap.Count(eng::log::Level::Error); }
  [[nodiscard]] std::string ErrorLines() const {
    std::string out;
    for (auto& l : cap.lines())
      if (l.level == eng::log::Level::Error) out += l.text + "\n";
    return out;
  }

  eng::log::Capture cap;  // before the engine, so lines logged at shutdown are caught
  eng::Engine engine;
  eng::World& world = engine.world();
  eng::ScriptedInput input;
  int completions = 0;

  eng::Node* cameraNode = nullptr;
  Manager* manager = nullptr;
  eng::Node* rack = nullptr;
  eng::Node* rackPosition = nullptr;
  eng::SkinnedMesh* eyes = nullptr;
  CharacterSelection* roster = nullptr;
  eng::Node* customer = nullptr;
  CamController* rig = nullptr;
  eng::Node* referenceTransforms = nullptr;
  eng::Node* toolPlaces = nullptr;
  std::vector<eng::Node*> places;
  PlayerController* staging = nullptr;
  eng::Node* musicNode = nullptr;
  AudioManager* audio = nullptr;
  eng::Node* toolsNode = nullptr;
  ToolsController* tools = nullptr;
  eng::Node* loopRing = nullptr;
  eng::Node* highlighterTip = nullptr;
};

}  // namespace toolstest
