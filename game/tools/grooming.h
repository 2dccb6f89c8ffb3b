// The grooming tasks: blackhead remover, blackhead strip, spray bottle, beard clipper.
#pragma once

#include <optional>
#include <vector>

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/render/drawables.h"

class BlackHeads : public eng::Behaviour {
  ENG_BEHAVIOUR(BlackHeads)
 public:
  eng::Ref<eng::Node> blackHeads;
  eng::Ref<eng::Node> winnerPanel;
  eng::Ref<eng::Node> selectedPoint;
  float counter = 0;

  // The xy-distance below which the remover locks on the drawn blackhead.
  static constexpr float kLockDistance = 0.012f;

  void Start() override;
  void Update() override;
  // How far the press has drawn the blackhead out (0 to 1); nothing before the lock.
  [[nodiscard]] std::optional<float> strokeProgress() const;
};

class BlackHeadsStrip : public eng::Behaviour {
  ENG_BEHAVIOUR(BlackHeadsStrip)
 public:
  float _value = 100;
  bool isStripping = false;
  eng::Ref<eng::Node> BlackHeads;
  eng::Ref<eng::Node> selectedPoint;
  std::vector<eng::Ref<eng::SkinnedMesh>> Strip;

  // The xy-distance below which the drawn place's strip piece locks on the place's anchor.
  static constexpr float kLockDistance = 0.05f;

  void Start() override;
  void Update() override;
  // How far the strip is peeled (0 to 1); nothing until it may be peeled.
  [[nodiscard]] std::optional<float> strokeProgress() const;

  static void Bind(eng::ClassBinder<BlackHeadsStrip>& b) {
    b.Method("Delay", &BlackHeadsStrip::Delay);
    b.Sequence("StripPlacingAnimation", &BlackHeadsStrip::StripPlacingAnimation);
  }

 private:
  eng::Sequence StripPlacingAnimation();
  void Delay();
  [[nodiscard]] int PlaceIndex() const;
  [[nodiscard]] eng::SkinnedMesh& StripMesh(int i) const;
};

// On strip place 1: the local scale the strip piece takes there.
class Scaler : public eng::Behaviour {
  ENG_BEHAVIOUR(Scaler)
 public:
  eng::Vec3 Scale{1};
};

class Bottle : public eng::Behaviour {
  ENG_BEHAVIOUR(Bottle)
 public:
  eng::Ref<eng::ParticleSystem> water;
  eng::Ref<eng::Node> dust;
  eng::Ref<eng::Node> selectedPoint;

  // The xy-distance below which the bottle's node washes the drawn patch.
  static constexpr float kWashDistance = 0.02f;

  void Update() override { Functionality(); }
  void RandomSelection();
  void Functionality();
  void ScaleDown(eng::Node& _dust);
  // How much of the drawn dust patch is washed off (0 to 1); nothing before the draw or
  // once it is clean.
  [[nodiscard]] std::optional<float> strokeProgress() const;

 private:
  float dustScaleAtDraw_ = 0;
};

class Clippers : public eng::Behaviour {
  ENG_BEHAVIOUR(Clippers)
 public:
  eng::Ref<eng::Node> Beard;
  eng::Ref<eng::Node> selectedPoint;
  int TotalPatches = 0;

  void Start() override;
  void Update() override { Functionality(); }
  void Functionality();
  void OnTriggerEnter(eng::Node& other) override;
  // The share of the beard's patches shaved off (0 to 1).
  [[nodiscard]] std::optional<float> strokeProgress() const;

  static void Bind(eng::ClassBinder<Clippers>& b) { b.Sequence("GameCompleted", &Clippers::GameCompleted); }

 private:
  eng::Sequence GameCompleted();
  int patchesAtStart_ = 0;
};
