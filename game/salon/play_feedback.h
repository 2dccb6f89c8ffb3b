// What the player sees and hears answer each step of a visit: while the highlighter
// rests on the right point its hint ring turns green and grows; while the needle or the
// loop comes close to its point, or a held piece is near enough that a release would
// place it, a green ring shows round the point; a wrong release gets a
// small refusal (a shaking word, a low sound); a marked point, a finished stroke, a
// placed piece and a finished task get a sparkle burst, a pop and a word.
// A grooming task's spot (the strip's anchor, the drawn blackhead, the drawn dust patch)
// gets a ring of its own until its tool locks there or the patch is washed off, and the
// green ring shows once the strip or the remover comes close.
// The tools and the director raise the cues (Raise); every live PlayFeedback of the
// engine hears them. Its sounds are muted with the switchboard's.
// Does NOT: change any rule, state or timing of the game; it only reads and shows.
#pragma once

#include <string>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"

class Manager;
class MouseListener;

namespace eng {
class AudioSource;
class Context;
class ParticleSystem;
class Text;
}  // namespace eng

// The moments that get an answer.
enum class Cue {
  PointMarked,   // the highlighter released on the right point
  WrongPoint,    // released on another point
  StrokeDone,    // the needle's or loop's swipe has pierced
  PiecePlaced,   // a piece of jewellery snapped onto the piercing
  PieceRefused,  // a piece released away from it, going back
  StepDone,      // a part of a task: a tuft shaved, a strip laid, the remover on its spot
  TaskDone,      // a grooming task finished
};

class PlayFeedback : public eng::Behaviour {
  ENG_BEHAVIOUR(PlayFeedback)
 public:
  // Set in the scene; any may be empty (that part of the answer is left out).
  eng::Ref<eng::Node> badge;              // shown over the place, on the canvas, with the word
  eng::Ref<eng::Text> word;               // in the badge
  eng::Ref<eng::ParticleSystem> sparkle;  // a burst at the place
  eng::Ref<eng::AudioSource> pop, refusal;
  eng::Ref<eng::Node> hintPoints;  // the pointing hints, whose ring shows "near"
  eng::Ref<eng::Node> nearRing;    // on the canvas: the ring round the point a tool or piece nears
  eng::Ref<eng::Node> taskMarker;  // on the canvas: the ring round the spot a grooming task's tool goes to

  static constexpr float kWordSeconds = 0.9f;
  static constexpr float kSparkleSeconds = 0.35f;
  static constexpr float kNearGrowth = 1.3f;
  // The needle or loop shows near from this xy-distance to its point (world units: 120
  // pointer pixels), four times the distance it locks at; a held piece from the
  // distance a release places it at.
  static constexpr float kToolNearDistance = 0.04f;
  // The strip and the remover show near from these xy-distances of their spot: twice the
  // strip's lock distance (it locks from 150 pointer pixels already), four times the
  // remover's, as the needle.
  static constexpr float kStripNearDistance = 0.1f;
  static constexpr float kRemoverNearDistance = 0.048f;

  // Tells every live PlayFeedback of the engine; `where` is the world place it happened.
  static void Raise(eng::Context& engine, Cue cue, eng::Vec3 where);

  void Update() override;
  void LateUpdate() override;

  // For tests and the trace: what was answered, in order.
  [[nodiscard]] const std::vector<Cue>& heard() const { return heard_; }
  // Whether the highlighter now rests on the point the director asks for.
  [[nodiscard]] bool near() const { return near_; }
  // Whether the needle, the loop or a held piece is now near the point, or the strip or
  // the remover near its spot (the ring shows).
  [[nodiscard]] bool nearSign() const { return nearSign_; }

 protected:
  void OnAttached() override;

 private:
  void Answer(Cue cue, eng::Vec3 where);
  void ShowWord(const std::string& text, eng::Vec3 where, bool shake);
  void Play(eng::AudioSource* source) const;
  [[nodiscard]] eng::Node* ShownMarker() const;
  void ShowNear(bool near);
  // The world place of the point the selected needle or loop, or a held piece, is near;
  // null when none is.
  [[nodiscard]] const eng::Node* NearedPoint(const Manager& director);
  void ShowNearSign(const eng::Node* point);
  // The spot the selected grooming tool is to be brought to, the node its rule measures
  // from and the distance it shows near from; no spot once it is locked or done.
  struct TaskSpot {
    const eng::Node* spot = nullptr;
    const eng::Node* ruleNode = nullptr;
    float nearDistance = 0;  // 0: no near sign (the bottle sprays as soon as it is near)
  };
  [[nodiscard]] static TaskSpot CurrentTaskSpot(const Manager& director);
  void ShowTaskMarker(const eng::Node* spot);

  std::vector<Cue> heard_;
  bool near_ = false;
  bool nearSign_ = false;
  std::vector<eng::Ref<MouseListener>> pieces_;  // the rack's, kept once seen: a held one leaves it
  eng::Ref<eng::Node> nearMarker_;
  float wordLeft_ = 0, sparkleLeft_ = 0;
  bool shake_ = false;
  eng::Vec3 wordAt_{0};
};
