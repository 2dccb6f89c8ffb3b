// The salon as a finger meets it: under each camera a tool is dragged in, a drag of N
// pointer pixels moves the tool N pixels on screen; each tool's drawn working end lies
// on the screen point its rule measures; each hint marker on its point; and a dragged
// tool or piece stays in view.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "content/content.h"
#include "content/customers.h"
#include "content/salon_layout.h"
#include "game/salon/cam_controller.h"
#include "game/salon/character_selection.h"
#include "game/salon/hint_pop.h"
#include "game/salon/manager.h"
#include "game/salon/play_feedback.h"
#include "game/salon/player_controller.h"
#include "game/salon/work_framing.h"
#include "game/statics.h"
#include "game/tools/grooming.h"
#include "game/tools/jewellery.h"
#include "game/tools/keep_on_screen.h"
#include "game/tools/needle.h"
#include "game/tools/tools_controller.h"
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

using eng::Vec2;
using eng::Vec3;

constexpr float kDt = 1.0f / 60;
constexpr float kPixelsPerUnit = 3000;  // the rule's drag scale
// Reference pixels between a drawn end and its rule point. A tool rides in front of the
// nearest of its targets, so a deeper one far from the view's centre is seen a little
// apart (the lip, the chin's dust, the outer eye points under the loop).
constexpr float kDrawnTolerance = 20;

enum Cam { kFace = 1, kRightEyeCam = 2, kLeftEyeCam = 3, kRemoverCam = 5 };
enum Place {
  kRest = 0,
  kLeftEyePlace = 1,
  kRightEyePlace = 2,
  kLoopPlace = 3,
  kNeedlePlace = 4,
  kBottlePlace = 5,
  kStripPlace = 6,
  kRemoverPlace = 7,
  kClipperPlace = 8
};

Vec2 XY(Vec3 v) { return {v.x, v.y}; }

class ToolsUnderFinger : public content_test::SalonEngineTest {
 protected:
  void LoadSalonShowing(int customer) {
    if (!LoadSalonDrawing(customer)) return;
    world().RunCreationSteps();  // the reference set's own behaviours
    tools = world().FindObjectOfType<ToolsController>();
  }
  // The seated customer, turned as the director turns it for `group`.
  void Pose(int group) {
    eng::Node& model = CharacterSelection::instance->Character();
    model.SetPosition(PlayerController::kSeatPosition);
    model.SetEulerAngles({0, group == 0 ? 90.0f : group == 1 ? 270.0f : 180.0f, 0});
  }
  // Cuts the main camera to virtual camera `cam`, the face view leaning towards `point`.
  eng::Camera& View(int cam, eng::Node* point = nullptr) {
    Manager& director = *eng::Camera::Main(*engine)->node().GetComponent<Manager>();
    director.selectedPointTransform = point;
    CamController& rig = *CamController::instance;
    rig.AssignCameraPriority(cam);
    rig.virtualCamera[kFace]->node().GetComponent<WorkFraming>()->Settle();
    eng::Camera& main = *eng::Camera::Main(*engine);
    main.node().GetComponent<eng::CameraBrain>()->Cut();
    return main;
  }
  Vec3 PlaceOf(int entry) const { return tools->ToolsPositions[static_cast<size_t>(entry)]->position(); }
  eng::Node& Points(int group) const { return CharacterSelection::instance->PinPoint().child(group); }
  // Moves `tool` so that `ruleNode` (the tool or one of its children) has the xy of
  // `target`, the tool's depth unchanged.
  static void BringOver(eng::Node& tool, const eng::Node& ruleNode, Vec3 target) {
    const Vec2 d = XY(target) - XY(ruleNode.position());
    tool.SetPosition(tool.position() + Vec3(d, 0));
  }

  Manager& Director() const { return *eng::Camera::Main(*engine)->node().GetComponent<Manager>(); }
  // Frames the face view on a grooming task's spot, as the running task has it.
  template <class Task>
  eng::Camera& ViewTask(Task& task, eng::Node& spot) {
    task.selectedPoint = &spot;
    task.SetEnabled(true);
    eng::Camera& cam = View(kFace);
    task.SetEnabled(false);
    return cam;
  }

  // A rectangle of the screen a point must keep out of (pixels, origin bottom left).
  struct Keepout {
    std::string what;
    Vec2 min, max;
  };
  // Makes the screen `height` tall (1080 wide) and lays the UI out for it; what covers the
  // screen during a step: the top banner, the hint panel at its pop's largest, the stroke
  // meter under it.
  std::vector<Keepout> UseScreen(int height) {
    engine->screen() = eng::Screen{1080, height};
    eng::Node& hint = *Director().textHint->node().parent();
    eng::Node& play = *hint.parent();
    play.SetActive(false);  // shown again below: its panels are laid out for the new screen
    play.SetActive(true);
    hint.SetActive(true);
    eng::Node& meter = *play.FindChild("StrokeMeter")->FindChild("Bar");
    meter.parent()->SetActive(true);
    meter.SetActive(true);
    const auto& hr = hint.RequireComponent<eng::RectTransform>();
    const Vec2 grow = (hr.max() - hr.min()) * (HintPop::kLargest - 1) / 2.0f;
    const eng::AdRect banner = eng::AdNetwork::BannerRect(engine->screen(), eng::AdSize::Banner, eng::AdPosition::Top);
    const auto& mr = meter.RequireComponent<eng::RectTransform>();
    return {{"the banner", {banner.x, banner.y}, {banner.x + banner.width, banner.y + banner.height}},
            {"the hint panel", hr.min() - grow, hr.max() + grow},
            {"the stroke meter", mr.min(), mr.max()}};
  }
  // Where a finger can work: inside the screen by kEdge at the sides and the top, above the
  // phone's home bar at the bottom, and kEdge clear of everything that covers the screen.
  static constexpr float kEdge = 30, kBottomBand = 100;
  static void ExpectInWorkArea(const std::string& what, Vec2 min, Vec2 max, const std::vector<Keepout>& keepouts,
                               float height, float bottom = kBottomBand) {
    std::ostringstream box;
    box << what << " (" << min.x << ", " << min.y << ")-(" << max.x << ", " << max.y << ")";
    EXPECT_GT(min.x, kEdge) << box.str() << " off the left edge";
    EXPECT_LT(max.x, 1080 - kEdge) << box.str() << " off the right edge";
    EXPECT_GT(min.y, bottom) << box.str() << " in the bottom band";
    EXPECT_LT(max.y, height - kEdge) << box.str() << " off the top";
    for (const Keepout& k : keepouts) {
      const bool apart =
          max.x < k.min.x - kEdge || min.x > k.max.x + kEdge || max.y < k.min.y - kEdge || min.y > k.max.y + kEdge;
      EXPECT_TRUE(apart) << box.str() << " under " << k.what;
    }
  }
  // The screen box of what a node shows (its renderers that would be drawn with it).
  static std::pair<Vec2, Vec2> ScreenBounds(const eng::Camera& cam, const eng::Node& root) {
    std::vector<eng::MeshRenderer*> renderers;
    root.GetComponentsInChildren<eng::MeshRenderer>(renderers, true);
    Vec2 lo(1e9f), hi(-1e9f);
    for (const eng::MeshRenderer* r : renderers) {
      bool shown = r->enabled() && r->mesh;
      for (const eng::Node* n = &r->node(); shown && n && n != &root; n = n->parent()) shown = n->activeSelf();
      if (!shown) continue;
      const Vec3 a = r->mesh->boundsMin(), b = r->mesh->boundsMax();
      for (int corner = 0; corner < 8; ++corner) {
        const Vec3 local(corner & 1 ? b.x : a.x, corner & 2 ? b.y : a.y, corner & 4 ? b.z : a.z);
        const Vec3 s = cam.WorldToScreenPoint(r->node().TransformPoint(local));
        lo = glm::min(lo, XY(s));
        hi = glm::max(hi, XY(s));
      }
    }
    return {lo, hi};
  }

  // What a player aims a piercer with, as drawn under the face view: the loop's ring, seen
  // open, centred on the point (a ring seen edge-on is a short bar, aimed with its end);
  // the needle's tip, the lower end of its drawn shaft.
  void ExpectAimedWhereItActs(const eng::Node& piercer, bool loop, const eng::Node& point, int customer) {
    // Reference pixels; the outer eye points lie deeper than the ring and are seen a little apart.
    constexpr float kAim = 10, kOpen = 60;
    const eng::Camera& cam = *eng::Camera::Main(*engine);
    const Vec2 at = XY(cam.WorldToScreenPoint(point.position()));
    std::ostringstream where;
    where << (loop ? "loop" : "needle") << " at " << point.path() << ", customer " << customer << ", acts at (" << at.x
          << ", " << at.y << ")";
    if (loop) {
      const auto [lo, hi] = ScreenBounds(cam, piercer.child(0));
      const Vec2 centre = (lo + hi) / 2.0f;
      EXPECT_GT(std::min(hi.x - lo.x, hi.y - lo.y), kOpen) << where.str() << ": the ring is not seen open";
      EXPECT_LT(glm::length(centre - at), kAim)
          << where.str() << ": the ring's middle at (" << centre.x << ", " << centre.y << ")";
    } else {
      // The shaft (0.235 long up the model) rises from the tip on screen, so the tip is its
      // lowest drawn end.
      const eng::Node& model = piercer.child(static_cast<long long>(piercer.childCount() - 1));
      const Vec2 tip = XY(cam.WorldToScreenPoint(model.TransformPoint({0, 0, 0}))),
                 grip = XY(cam.WorldToScreenPoint(model.TransformPoint({0, 0.235f, 0})));
      EXPECT_LT(glm::length(tip - at), kAim) << where.str() << ": the tip at (" << tip.x << ", " << tip.y << ")";
      EXPECT_GT(grip.y - tip.y, kOpen) << where.str() << ": the shaft does not rise from its tip";
    }
  }

  ToolsController* tools = nullptr;
};

constexpr int kScreenHeights[] = {1920, 2340, 2520};  // 9:16, 9:19.5, 9:21

// A drag of N pointer pixels adds N / 3000 to world x and y; projected under the camera
// the tool is dragged in, it moves N pixels, on both axes, for every tool, the pieces
// and every customer.
TEST_F(ToolsUnderFinger, ADragMovesEachToolAsFarOnScreenAsTheFinger) {
  struct Case {
    const char* what;
    int camera;
    int place;  // -1: the rack's place
  };
  const Case cases[] = {
      {"highlighter", kFace, kRest},
      {"highlighter, left eye", kLeftEyeCam, kLeftEyePlace},
      {"highlighter, right eye", kRightEyeCam, kRightEyePlace},
      {"loop", kFace, kLoopPlace},
      {"needle", kFace, kNeedlePlace},
      {"spray bottle", kFace, kBottlePlace},
      {"strip", kFace, kStripPlace},
      {"remover", kRemoverCam, kRemoverPlace},
      {"clipper", kFace, kClipperPlace},
      {"jewellery", kFace, -1},
  };
  constexpr float kDrag = 200;  // pointer pixels
  for (int customer = 0; customer < content::layout::kCustomers; ++customer) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    Pose(2);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.what) + ", customer " + std::to_string(customer));
      eng::Camera& cam = View(c.camera);
      const Vec3 start = c.place >= 0
                             ? PlaceOf(c.place)
                             : eng::Camera::Main(*engine)->node().GetComponent<Manager>()->rackPosition->position();
      const Vec3 s0 = cam.WorldToScreenPoint(start);
      ASSERT_GT(s0.z, 0);
      for (Vec2 drag : {Vec2(kDrag, 0), Vec2(0, kDrag), Vec2(-kDrag, kDrag)}) {
        const Vec3 s1 = cam.WorldToScreenPoint(start + Vec3(drag / kPixelsPerUnit, 0));
        EXPECT_NEAR(s1.x - s0.x, drag.x, 0.04f * kDrag) << "x, drag " << drag.x << "," << drag.y;
        EXPECT_NEAR(s1.y - s0.y, drag.y, 0.04f * kDrag) << "y, drag " << drag.x << "," << drag.y;
      }
      // Where the tool waits is on screen, clear of the edges.
      EXPECT_GT(s0.x, 40);
      EXPECT_LT(s0.x, 1040);
      EXPECT_GT(s0.y, 40);
      EXPECT_LT(s0.y, 1880);
    }
  }
}

// With a tool's rule node on a target in x and y (where its rule acts), the tool's drawn
// working end and the target are on the same screen point.
TEST_F(ToolsUnderFinger, EachToolIsDrawnWhereItsRuleActs) {
  // A tool's model and its working end in that model's own frame (as the art makes it).
  struct End {
    const char* tool;
    Vec3 inModel;
  };
  const End nib{"highlighter", {0, -0.095f, 0}}, needleTip{"needle", {0, 0, 0}}, ring{"loop", {0, 0.024f, -0.024f}},
      nozzle{"bottle", {0.015f, 0, 0.006f}}, removerLoop{"remover", {0, 0, 0}}, blade{"clipper", {0, -0.002f, 0}};
  for (int customer = 0; customer < content::layout::kCustomers; ++customer) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    const eng::ModelPtr file = content::CustomerModel(*models, *engine, customer);
    // The model node under a tool: its last child.
    auto drawnEnd = [](const eng::Node& tool, const End& end) {
      const eng::Node& model = tool.child(static_cast<long long>(tool.childCount() - 1));
      return model.TransformPoint(end.inModel);
    };
    // `drawn`: the node whose origin is the drawn working end, for a tool without a model.
    auto check = [&](eng::Node& tool, const eng::Node& ruleNode, const End& end, const eng::Node& target, int camera,
                     int place, eng::Node* framed, float reach = 0, const eng::Node* drawn = nullptr) {
      tool.SetPosition(PlaceOf(place));
      eng::Camera& cam = View(camera, framed);
      BringOver(tool, ruleNode, target.position());
      const Vec3 a = cam.WorldToScreenPoint(drawn ? drawn->position() : drawnEnd(tool, end)),
                 b = cam.WorldToScreenPoint(target.position());
      EXPECT_LT(glm::length(XY(a) - XY(b)), kDrawnTolerance)
          << end.tool << " at " << target.path() << ", customer " << customer << ": drawn (" << a.x << ", " << a.y
          << "), acts at (" << b.x << ", " << b.y << ")";
      // On screen, or (a beard patch beside the cheek) within `reach` of a tool held in view.
      const float reachPixels = reach * kPixelsPerUnit, edge = 20;
      EXPECT_GT(b.x, edge - reachPixels) << target.path() << " out of reach";
      EXPECT_LT(b.x, 1080 - edge + reachPixels) << target.path() << " out of reach";
      EXPECT_GT(b.y, edge - reachPixels) << target.path() << " out of reach";
      EXPECT_LT(b.y, 1920 - edge + reachPixels) << target.path() << " out of reach";
    };
    // Piercing: each group from the pose and camera it is worked in.
    struct Work {
      int group, highlighterCam, highlighterPlace;
      bool loop;  // front groups are pierced with the loop, the sideways ones with the needle
    };
    const Work works[] = {{0, kFace, kRest, false},
                          {1, kFace, kRest, false},
                          {2, kFace, kRest, true},
                          {3, kLeftEyeCam, kLeftEyePlace, true},
                          {4, kRightEyeCam, kRightEyePlace, true},
                          {5, kFace, kRest, true}};
    for (const Work& work : works) {
      Pose(work.group);
      eng::Node& group = Points(work.group);
      group.SetActive(true);  // as the director shows it
      for (size_t p = 0; p < group.childCount(); ++p) {
        eng::Node& point = group.child(static_cast<long long>(p));
        eng::Node& hl = *tools->highlighter;
        check(hl, hl.child(0), nib, point, work.highlighterCam, work.highlighterPlace, &point.child(0));
        // Its ray finds the point from there, the point hovered (grown) or not.
        for (float scale : {0.5f, 0.7f}) {
          point.SetLocalScale(Vec3(scale));
          eng::RaycastHit hit;
          EXPECT_TRUE(engine->physics().Raycast(hl.child(0).position(), hl.child(0).forward(), hit) &&
                      hit.node.get() == &point)
              << point.path() << " at scale " << scale << ", customer " << customer;
        }
        point.SetLocalScale(Vec3(0.5f));
        eng::Node& piercer = work.loop ? *tools->loop : *tools->niddle;
        // Turned as the director turns it for the group.
        piercer.SetEulerAngles(group.RequireComponent<ToolRotaionValue>().rotationValue);
        check(piercer, piercer, work.loop ? ring : needleTip, point, kFace, work.loop ? kLoopPlace : kNeedlePlace,
              &point.child(0));
        ExpectAimedWhereItActs(piercer, work.loop, point, customer);
      }
    }
    Pose(2);
    // Washing: the bottle's behaviour node on each patch the draw can take.
    eng::Node& bottle = *tools->bottle;
    eng::Node& dust = *CharacterSelection::instance->dust[static_cast<size_t>(customer)];
    for (long long k = 0; k < 4; ++k)
      check(bottle, *bottle.FindChild("Nozzle"), nozzle, dust.child(k), kFace, kBottlePlace, nullptr,
            0.015f);  // washes within 0.02
    // The strip: its sheet (the drawn strip) is centred on the drawn place's piece, the
    // node the rule measures; with the piece over the place's anchor, the sheet is seen
    // on the anchor, and once laid (the tool on the anchor, as the lock puts it) exactly
    // there. Held, it rides at its rest depth, in front of the skin: the forehead's and
    // the chin's anchors lie 0.1 deeper and are seen up to kStripParallax apart, well
    // inside the 150 pixels it locks from.
    constexpr float kStripParallax = 40;
    eng::Node& strip = *tools->BlackHeadsRemoverStrip;
    eng::Node& places = *CharacterSelection::instance->blackHeads_strip[static_cast<size_t>(customer)];
    ASSERT_EQ(places.childCount(), strip.childCount());
    for (size_t k = 0; k < places.childCount(); ++k) {
      SCOPED_TRACE("strip place " + std::to_string(k) + ", customer " + std::to_string(customer));
      eng::Node& piece = strip.child(static_cast<long long>(k));
      eng::Node& anchor = places.child(static_cast<long long>(k)).child(0);
      const eng::Node& sheet = piece.child(0);
      strip.SetPosition(PlaceOf(kStripPlace));
      eng::Camera& cam = View(kFace);
      BringOver(strip, piece, anchor.position());
      EXPECT_LT(glm::length(XY(sheet.position()) - XY(piece.position())), 1e-5f) << "the sheet is off its piece";
      const Vec2 held = XY(cam.WorldToScreenPoint(sheet.position())),
                 at = XY(cam.WorldToScreenPoint(anchor.position()));
      EXPECT_LT(glm::length(held - at), kStripParallax)
          << "held (" << held.x << ", " << held.y << "), acts at (" << at.x << ", " << at.y << ")";
      strip.SetPosition(anchor.position());
      const Vec2 laid = XY(cam.WorldToScreenPoint(sheet.position()));
      EXPECT_LT(glm::length(laid - at), 1.0f) << "laid (" << laid.x << ", " << laid.y << ")";
    }
    eng::Node& remover = *tools->blackHeadRemover;
    eng::Node& heads = *CharacterSelection::instance->blackHead[static_cast<size_t>(customer)];
    for (size_t k = 0; k < heads.childCount(); ++k)
      check(remover, remover, removerLoop, heads.child(static_cast<long long>(k)), kRemoverCam, kRemoverPlace, nullptr);
    if (customer == content::layout::kBeardedCustomer) {
      eng::Node& clipper = *tools->clippers;
      eng::Node& patches = CharacterSelection::instance->beard[static_cast<size_t>(customer)]->child(1);
      for (size_t k = 0; k < patches.childCount(); ++k) {
        eng::Node& patch = patches.child(static_cast<long long>(k));
        // The trigger cuts a patch whose box it touches.
        const float reach = (clipper.FindChild("ClipperHead")->RequireComponent<eng::BoxCollider>().size.value().x +
                             patch.RequireComponent<eng::BoxCollider>().size.value().x) /
                                2 -
                            0.005f;
        check(clipper, *clipper.FindChild("ClipperHead"), blade, patch, kFace, kClipperPlace, nullptr, reach);
      }
    }
    EXPECT_EQ(log.Count(eng::log::Level::Error), 0u);
  }
}

// The marker the director shows for a point sits on that point: the container at the
// group's screen point (raised 100 pixels for a sideways group), the marker under it.
TEST_F(ToolsUnderFinger, EachHintMarkerSitsOnItsPoint) {
  for (int customer = 0; customer < content::layout::kCustomers; ++customer) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    Manager& director = *eng::Camera::Main(*engine)->node().GetComponent<Manager>();
    eng::Node& container = *director.hintPoints->parent();
    const int cams[] = {kFace, kFace, kFace, kLeftEyeCam, kRightEyeCam, kFace};
    for (int g = 0; g < content::kGroups; ++g) {
      Pose(g);
      eng::Camera& cam = View(cams[g]);
      Vec3 s = cam.WorldToScreenPoint(Points(g).position());
      if (g <= 1) s.y += 100;
      container.SetPosition(s);
      eng::Node& hints = director.hintPoints->child(g);
      ASSERT_EQ(hints.childCount(), Points(g).childCount());
      for (size_t p = 0; p < hints.childCount(); ++p) {
        const Vec3 marker = hints.child(static_cast<long long>(p)).child(0).position();
        const Vec3 point = cam.WorldToScreenPoint(Points(g).child(static_cast<long long>(p)).position());
        EXPECT_LT(glm::length(XY(marker) - XY(point)), kDrawnTolerance)
            << "customer " << customer << " group " << g << " point " << p << ": marker (" << marker.x << ", "
            << marker.y << "), point (" << point.x << ", " << point.y << ")";
      }
    }
  }
}

// A grooming task's ring sits on the point its rule measures the tool against: the
// drawn strip place's anchor, the drawn blackhead, the drawn dust patch, for every place
// each customer has, under the camera the task is worked in.
TEST_F(ToolsUnderFinger, EachTaskMarkerSitsOnItsRulePoint) {
  constexpr float kMarkerTolerance = 2;  // reference pixels
  for (int customer = 0; customer < content::layout::kCustomers; ++customer) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    Pose(2);
    Manager& director = *eng::Camera::Main(*engine)->node().GetComponent<Manager>();
    PlayFeedback& feedback = *world().FindObjectOfType<PlayFeedback>();
    eng::Node& marker = *feedback.taskMarker;
    struct Task {
      const char* what;
      ToolsController::Tools tool;
      int camera;
      eng::Behaviour* behaviour;
      eng::Ref<eng::Node>* drawn;  // the behaviour's selectedPoint
      eng::Node* group;
      long long places;
      bool anchored;  // the rule point is the place's child 0
    };
    CharacterSelection& roster = *CharacterSelection::instance;
    const auto c = static_cast<size_t>(customer);
    BlackHeadsStrip& strip = *director.BlackHeadsStrip;
    BlackHeads& remover = *director.blackHeads;
    Bottle& bottle = *director.bottleScript;
    const Task tasks[] = {
        {"strip", ToolsController::Tools::BlackHeadsStrip, kFace, &strip, &strip.selectedPoint,
         roster.blackHeads_strip[c].get(), static_cast<long long>(roster.blackHeads_strip[c]->childCount()), true},
        {"remover", ToolsController::Tools::BlackHeadRemover, kRemoverCam, &remover, &remover.selectedPoint,
         roster.blackHead[c].get(), static_cast<long long>(roster.blackHead[c]->childCount()), false},
        {"bottle", ToolsController::Tools::Bottle, kFace, &bottle, &bottle.selectedPoint, roster.dust[c].get(), 4,
         false},
    };
    for (const Task& t : tasks) {
      tools->selectedTool = t.tool;
      t.behaviour->SetEnabled(true);
      eng::Camera& cam = View(t.camera);
      ASSERT_GT(t.places, 0) << t.what;
      for (long long k = 0; k < t.places; ++k) {
        eng::Node& place = t.group->child(k);
        *t.drawn = &place;
        const eng::Node& rulePoint = t.anchored ? place.child(0) : place;
        feedback.LateUpdate();
        ASSERT_TRUE(marker.activeSelf()) << t.what << " " << place.path();
        const Vec3 s = cam.WorldToScreenPoint(rulePoint.position());
        EXPECT_LT(glm::length(XY(marker.position()) - XY(s)), kMarkerTolerance)
            << t.what << " at " << rulePoint.path() << ", customer " << customer << ": marker (" << marker.position().x
            << ", " << marker.position().y << "), rule point (" << s.x << ", " << s.y << ")";
      }
      t.behaviour->SetEnabled(false);
      feedback.LateUpdate();
      EXPECT_FALSE(marker.activeSelf()) << t.what << ": no task, no ring";
    }
  }
}

// Seen in the face view the laid strip is whole; lifted (as it is held and comes before
// it settles) and peeled it is clearly shorter, so both the laying and the peel show;
// lifted, it is still centred on its piece, where its rule acts.
TEST_F(ToolsUnderFinger, TheStripIsSeenToSettleAndToPeel) {
  ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(0));
  Pose(2);
  eng::Node& strip = *tools->BlackHeadsRemoverStrip;
  eng::Node& anchor = CharacterSelection::instance->blackHeads_strip[0]->child(0).child(0);
  strip.SetPosition(anchor.position());
  eng::Camera& cam = View(kFace);
  const eng::Node& sheet = strip.child(0).child(0);
  const eng::Mesh& mesh = *sheet.RequireComponent<eng::SkinnedMesh>().mesh;
  ASSERT_EQ(mesh.blendShapes.size(), 2u);
  // The on-screen length of the sheet at full weight of `shape` (-1: laid).
  // The on-screen span in x of the sheet at full weight of `shape` (-1: laid).
  auto seen = [&](int shape) {
    float lo = 1e9f, hi = -1e9f;
    for (size_t v = 0; v < mesh.positions.size(); ++v) {
      Vec3 p = mesh.positions[v];
      if (shape >= 0) p += mesh.blendShapes[static_cast<size_t>(shape)].deltas[v];
      const float x = cam.WorldToScreenPoint(sheet.TransformPoint(p)).x;
      lo = std::min(lo, x);
      hi = std::max(hi, x);
    }
    return Vec2(lo, hi);
  };
  auto length = [](Vec2 span) { return span.y - span.x; };
  const float laid = length(seen(-1));
  EXPECT_GT(laid, 150) << "the nose strip is a clear sheet";
  EXPECT_LT(length(seen(0)), 0.8f * laid) << "lifted";
  EXPECT_LT(length(seen(1)), 0.6f * laid) << "peeled";
  const float pieceX = cam.WorldToScreenPoint(strip.child(0).position()).x;
  EXPECT_NEAR((seen(0).x + seen(0).y) / 2, pieceX, 4) << "the lifted strip is off its piece";
}

// The bottle's water leaves its nozzle towards the camera, so the mist is seen round the
// nozzle; sprayed into the face it would stay hidden behind the bottle.
TEST_F(ToolsUnderFinger, TheSprayComesOffTheFaceTowardsTheCamera) {
  ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(0));
  Pose(2);
  eng::Camera& cam = View(kFace);
  eng::Node& nozzle = *tools->bottle->FindChild("Nozzle");
  ASSERT_NE(nozzle.GetComponent<eng::ParticleSystem>(), nullptr);
  const Vec3 toCamera = glm::normalize(cam.node().position() - nozzle.position());
  EXPECT_GT(glm::dot(nozzle.forward(), toCamera), 0.9f);
}

// Wherever the rack stops (its place, customer 5's 0.04 higher, or y = 2.675 after a piece
// went back), its bar stays under the lips, in the face view with every piece on screen.
TEST_F(ToolsUnderFinger, TheRacksBarStaysUnderTheLipsWithItsPiecesOnScreen) {
  constexpr float kBarHalfHeight = 0.015f;
  for (int customer = 0; customer < content::layout::kCustomers; ++customer) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    Pose(5);
    Manager& director = *eng::Camera::Main(*engine)->node().GetComponent<Manager>();
    eng::Node& lip = Points(5);
    float lowestLip = 1e9f;
    for (size_t p = 0; p < lip.childCount(); ++p)
      lowestLip = std::min(lowestLip, lip.child(static_cast<long long>(p)).position().y);
    eng::Camera& cam = View(kFace, &lip.child(0).child(0));
    eng::Node& rack = *director.Rack;
    const float placeY = director.rackPosition->position().y;
    for (float y : {placeY, placeY + 0.04f, 2.675f}) {
      SCOPED_TRACE("customer " + std::to_string(customer) + ", rack at y " + std::to_string(y));
      rack.SetPosition({director.rackPosition->position().x, y, director.rackPosition->position().z});
      const eng::Node& bar = rack.child(0);
      EXPECT_LT(bar.position().y + kBarHalfHeight, lowestLip - 0.01f);
      std::vector<MouseListener*> pieces;
      rack.GetComponentsInChildren<MouseListener>(pieces, true);
      for (MouseListener* piece : pieces) {
        const Vec3 s = cam.WorldToScreenPoint(piece->node().position());
        EXPECT_GT(s.y, 60) << piece->node().path();
        EXPECT_GT(s.x, 0) << piece->node().path();
        EXPECT_LT(s.x, 1080) << piece->node().path();
      }
    }
  }
}

// A finger that drags a tool far past the screen's edge leaves it at the edge, in view,
// and the tool still follows the finger back; a tool the finger does not drag is left
// where its tween takes it.
TEST_F(ToolsUnderFinger, ADraggedToolStaysInViewAndComesBackWithTheFinger) {
  eng::ScriptedInput finger;
  engine->input().SetSource(&finger);
  ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(0));
  Pose(2);
  engine->RunFrames(1, kDt);
  eng::Camera& cam = View(kFace);
  tools->toolsSelection(ToolsController::Tools::Bottle, true);
  engine->RunFrames(90, kDt);  // the tween to its place
  eng::Node& bottle = *tools->bottle;
  const Vec3 rest = bottle.position();
  const Vec3 restOnScreen = cam.WorldToScreenPoint(rest);
  finger.Press(XY(restOnScreen));
  engine->RunFrames(1, kDt);
  for (int k = 0; k < 30; ++k) {  // 3000 pixels right and up, far past the corner
    finger.Hold(XY(restOnScreen) + Vec2(100.0f * static_cast<float>(k + 1)));
    engine->RunFrames(1, kDt);
    const Vec3 s = cam.WorldToScreenPoint(bottle.position());
    ASSERT_LE(s.x, 1080 - 19) << "frame " << k;
    ASSERT_LE(s.y, 1920 - 19) << "frame " << k;
    ASSERT_FLOAT_EQ(bottle.position().z, rest.z);
  }
  const Vec3 atEdge = cam.WorldToScreenPoint(bottle.position());
  EXPECT_NEAR(atEdge.x, 1060, 2);
  // Back by 300 pixels: it moves 300 pixels from the edge, under the finger again.
  const Vec2 last = XY(restOnScreen) + Vec2(3000);
  finger.Hold(last - Vec2(300, 0));
  engine->RunFrames(1, kDt);
  EXPECT_NEAR(cam.WorldToScreenPoint(bottle.position()).x, atEdge.x - 300, 12);
  finger.Release(last);
  engine->RunFrames(1, kDt);
  // Not dragged: a tool sent far away by code is not held in view.
  const Vec3 away = rest + Vec3(0.3f, 0, 0);
  bottle.SetPosition(away);
  engine->RunFrames(1, kDt);
  EXPECT_GT(cam.WorldToScreenPoint(bottle.position()).x, 1080);
}

// A piece of jewellery held by the finger is kept in view; one on its hook is not touched.
TEST_F(ToolsUnderFinger, AHeldPieceStaysInView) {
  ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(1));
  Pose(2);
  eng::Camera& cam = View(kFace);
  std::vector<MouseListener*> pieces;
  eng::Camera::Main(*engine)->node().GetComponent<Manager>()->Rack->GetComponentsInChildren<MouseListener>(pieces,
                                                                                                           true);
  ASSERT_FALSE(pieces.empty());
  eng::Node& piece = pieces.front()->node();
  auto* keep = piece.GetComponent<KeepOnScreen>();
  ASSERT_NE(keep, nullptr);
  EXPECT_FALSE(keep->Dragged()) << "on its hook";
  piece.SetParent(nullptr, true);
  EXPECT_TRUE(keep->Dragged()) << "held: hangs from nothing";
  piece.SetPosition(piece.position() + Vec3(-1.0f, 1.0f, 0));  // 3000 pixels left and up
  keep->LateUpdate();
  const Vec3 s = cam.WorldToScreenPoint(piece.position());
  const float m = keep->margin;
  EXPECT_LT(std::min(std::abs(s.x - m), std::abs(s.x - (1080 - m))), 1) << s.x;
  EXPECT_LT(std::min(std::abs(s.y - m), std::abs(s.y - (1920 - m))), 1) << s.y;
}

// Every point a step asks the finger to reach, for every customer, in the pose and the
// camera of that step, on phones of each shape: inside the screen with a margin and
// clear of the banner, the hint and the stroke meter.
TEST_F(ToolsUnderFinger, EveryPointAStepAsksForIsInTheWorkArea) {
  struct Step {
    std::string what;
    std::function<eng::Camera&()> view;  // poses the customer and frames the step's camera
    eng::Node* target;
  };
  for (int customer = 0; customer < content::layout::kCustomers; ++customer) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    Manager& director = Director();
    std::vector<Step> steps;
    const int markCams[] = {kFace, kFace, kFace, kLeftEyeCam, kRightEyeCam, kFace};
    for (int g = 0; g < content::kGroups; ++g) {
      eng::Node& group = Points(g);
      for (size_t p = 0; p < group.childCount(); ++p) {
        eng::Node& point = group.child(static_cast<long long>(p));
        const std::string name = "group " + std::to_string(g) + " point " + std::to_string(p);
        steps.push_back({"mark " + name,
                         [this, g, &point, cam = markCams[g]]() -> eng::Camera& {
                           Pose(g);
                           return View(cam, &point.child(0));
                         },
                         &point});
        steps.push_back({"pierce " + name,
                         [this, g, &point]() -> eng::Camera& {
                           Pose(g);
                           return View(kFace, &point.child(0));
                         },
                         &point});
      }
    }
    eng::Node& dust = *CharacterSelection::instance->dust[static_cast<size_t>(customer)];
    for (long long k = 0; k < 4; ++k)  // the draw takes one of the first four
      steps.push_back({"wash dust " + std::to_string(k),
                       [this, &director, &dust, k]() -> eng::Camera& {
                         Pose(2);
                         return ViewTask(*director.bottleScript, dust.child(k));
                       },
                       &dust.child(k)});
    eng::Node& strips = CharacterSelection::instance->BlackHeads_strip();
    for (size_t k = 0; k < strips.childCount(); ++k) {
      eng::Node& place = strips.child(static_cast<long long>(k));
      steps.push_back({"lay strip " + std::to_string(k),
                       [this, &director, &place]() -> eng::Camera& {
                         Pose(2);
                         return ViewTask(*director.BlackHeadsStrip, place);
                       },
                       &place.child(0)});
    }
    eng::Node& heads = *CharacterSelection::instance->blackHead[static_cast<size_t>(customer)];
    for (size_t k = 0; k < heads.childCount(); ++k)
      steps.push_back({"remove blackhead " + std::to_string(k),
                       [this]() -> eng::Camera& {
                         Pose(2);
                         return View(kRemoverCam);
                       },
                       &heads.child(static_cast<long long>(k))});
    eng::Node& patches = CharacterSelection::instance->beard[static_cast<size_t>(customer)]->child(1);
    if (customer == content::layout::kBeardedCustomer)
      for (size_t k = 0; k < patches.childCount(); ++k)
        steps.push_back({"shave tuft " + std::to_string(k),
                         [this]() -> eng::Camera& {
                           Pose(2);
                           return View(kFace);
                         },
                         &patches.child(static_cast<long long>(k))});
    for (int height : kScreenHeights) {
      const std::vector<Keepout> keepouts = UseScreen(height);
      for (const Step& step : steps) {
        const Vec3 s = step.view().WorldToScreenPoint(step.target->position());
        ExpectInWorkArea(step.what + ", customer " + std::to_string(customer) + ", 1080 x " + std::to_string(height),
                         XY(s), XY(s), keepouts, static_cast<float>(height));
      }
    }
  }
}

// Each tool waits at its rest place drawn whole on screen, clear of the banner, the hint
// and the stroke meter, in every pose and camera it is used in (its working view leaning
// towards each point it may be sent to), on each phone shape.
TEST_F(ToolsUnderFinger, EachToolWaitsInViewInEveryPoseItIsUsedIn) {
  for (int customer = 0; customer < content::layout::kCustomers; ++customer) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    Manager& director = Director();
    struct Use {
      std::string what;
      eng::Node* tool;
      int place;
      std::function<eng::Camera&()> view;
      const eng::Node* target = nullptr;  // the point it is sent to, if it must not hide it
    };
    std::vector<Use> uses;
    // The highlighter and the piercing tools, for each point of the groups they work on.
    for (int g = 0; g < content::kGroups; ++g) {
      eng::Node& group = Points(g);
      const bool sideways = g <= 1;
      for (size_t p = 0; p < group.childCount(); ++p) {
        eng::Node* attachment = &group.child(static_cast<long long>(p)).child(0);
        const std::string at = " for group " + std::to_string(g) + " point " + std::to_string(p);
        const int hlPlace = g == 3 ? kLeftEyePlace : g == 4 ? kRightEyePlace : kRest;
        const int hlCam = g == 3 ? kLeftEyeCam : g == 4 ? kRightEyeCam : kFace;
        uses.push_back({"highlighter" + at, tools->highlighter.get(), hlPlace,
                        [this, g, hlCam, attachment]() -> eng::Camera& {
                          Pose(g);
                          return View(hlCam, attachment);
                        },
                        attachment});
        eng::Node* piercer = sideways ? tools->niddle.get() : tools->loop.get();
        const Vec3 angles = group.RequireComponent<ToolRotaionValue>().rotationValue;
        uses.push_back({(sideways ? "needle" : "loop") + at, piercer, sideways ? kNeedlePlace : kLoopPlace,
                        [this, g, piercer, angles, attachment]() -> eng::Camera& {
                          Pose(g);
                          piercer->SetEulerAngles(angles);  // as the marking turns it
                          return View(kFace, attachment);
                        }});
      }
    }
    eng::Node& dust = *CharacterSelection::instance->dust[static_cast<size_t>(customer)];
    for (long long k = 0; k < 4; ++k)
      uses.push_back({"bottle for dust " + std::to_string(k), tools->bottle.get(), kBottlePlace,
                      [this, &director, &dust, k]() -> eng::Camera& {
                        Pose(2);
                        return ViewTask(*director.bottleScript, dust.child(k));
                      }});
    eng::Node& strips = CharacterSelection::instance->BlackHeads_strip();
    for (size_t k = 0; k < strips.childCount(); ++k)
      uses.push_back({"strip for place " + std::to_string(k), &director.BlackHeadsStrip->node(), kStripPlace,
                      [this, &director, &strips, k]() -> eng::Camera& {
                        Pose(2);
                        // The piece for that place shown, as the task's start shows it.
                        eng::Node& strip = director.BlackHeadsStrip->node();
                        for (size_t i = 0; i < strip.childCount(); ++i)
                          strip.child(static_cast<long long>(i)).SetActive(i == k);
                        eng::Node& place = strips.child(static_cast<long long>(k));
                        if (auto* scaler = place.GetComponent<Scaler>())
                          strip.child(static_cast<long long>(k)).SetLocalScale(scaler->Scale);
                        return ViewTask(*director.BlackHeadsStrip, place);
                      }});
    uses.push_back({"remover", tools->blackHeadRemover.get(), kRemoverPlace, [this]() -> eng::Camera& {
                      Pose(2);
                      return View(kRemoverCam);
                    }});
    if (customer == content::layout::kBeardedCustomer)
      uses.push_back({"clipper", tools->clippers.get(), kClipperPlace, [this]() -> eng::Camera& {
                        Pose(2);
                        return View(kFace);
                      }});
    for (int height : kScreenHeights) {
      const std::vector<Keepout> keepouts = UseScreen(height);
      for (const Use& use : uses) {
        ASSERT_NE(use.tool, nullptr) << use.what;
        use.tool->SetPosition(PlaceOf(use.place));
        const eng::Camera& cam = use.view();
        const auto [lo, hi] = ScreenBounds(cam, *use.tool);
        ASSERT_LT(lo.x, hi.x) << use.what << " draws nothing";
        ExpectInWorkArea(use.what + ", customer " + std::to_string(customer) + ", 1080 x " + std::to_string(height), lo,
                         hi, keepouts, static_cast<float>(height));
        if (use.target) {  // the point to mark is not under the waiting highlighter
          const Vec2 t = XY(cam.WorldToScreenPoint(use.target->position()));
          EXPECT_FALSE(t.x > lo.x && t.x < hi.x && t.y > lo.y && t.y < hi.y)
              << use.what << ", customer " << customer << ": the point (" << t.x << ", " << t.y << ") is under it";
        }
      }
    }
  }
}

// The rack slides in under the face view as the piercing left it (each pose, leaning
// towards the point): wherever it stops, each piece is drawn whole on screen, above the
// bottom band, on each phone shape.
TEST_F(ToolsUnderFinger, TheRacksPiecesAreWholeOnScreenInEveryPose) {
  for (int customer = 0; customer < content::layout::kCustomers; ++customer) {
    ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(customer));
    Manager& director = Director();
    eng::Node& rack = *director.Rack;
    std::vector<MouseListener*> pieces;
    rack.GetComponentsInChildren<MouseListener>(pieces, true);
    ASSERT_FALSE(pieces.empty());
    const Vec3 place = director.rackPosition->position();
    for (int height : kScreenHeights) {
      const std::vector<Keepout> keepouts = UseScreen(height);
      for (int g = 0; g < content::kGroups; ++g)
        for (size_t p = 0; p < Points(g).childCount(); ++p) {
          Pose(g);
          rack.SetActive(true);  // as the piercing's end shows it
          const eng::Camera& cam = View(kFace, &Points(g).child(static_cast<long long>(p)).child(0));
          for (float y : {place.y, place.y + 0.04f, 2.675f}) {
            rack.SetPosition({place.x, y, place.z});
            for (MouseListener* piece : pieces) {
              const auto [lo, hi] = ScreenBounds(cam, piece->node());
              ExpectInWorkArea(piece->node().path() + ", rack at y " + std::to_string(y) + ", group " +
                                   std::to_string(g) + " point " + std::to_string(p) + ", customer " +
                                   std::to_string(customer) + ", 1080 x " + std::to_string(height),
                               lo, hi, keepouts, static_cast<float>(height), kEdge);
            }
          }
          rack.SetActive(false);
        }
    }
  }
}

// The face view eases to a new step's framing over a few frames, then holds still, so a
// drag during the step stays 1:1.
TEST_F(ToolsUnderFinger, TheFaceViewEasesToAStepsFramingThenHoldsStill) {
  ASSERT_NO_FATAL_FAILURE(LoadSalonShowing(0));
  Pose(2);
  eng::Node& face = CamController::instance->virtualCamera[kFace]->node();
  auto& framing = *face.GetComponent<WorkFraming>();
  engine->RunFrames(2, kDt);
  const Vec3 home = face.position();
  eng::Node& rack = *Director().Rack;
  rack.SetActive(true);  // the jewellery step
  framing.Settle();
  const Vec3 target = face.position();
  ASSERT_LT(target.y, home.y - 0.01f) << "the rack's framing stands lower";
  face.SetPosition(home);
  engine->RunFrames(1, kDt);
  EXPECT_LT(face.position().y, home.y) << "on its way";
  EXPECT_GT(face.position().y, target.y) << "not there at once";
  engine->RunFrames(60, kDt);
  EXPECT_NEAR(face.position().y, target.y, 1e-5f);
  const Vec3 settled = face.position();
  engine->RunFrames(10, kDt);
  EXPECT_EQ(face.position(), settled);
  EXPECT_FLOAT_EQ(face.position().x, home.x) << "never sideways";
}

}  // namespace
