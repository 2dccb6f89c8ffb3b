// The sorting levels: loose makeup items dragged into an open container; the last one in
// closes the lid and carries the container to its final pose.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/time/sequence.h"

class Level_1 : public eng::Behaviour {
  ENG_BEHAVIOUR(Level_1)
 public:
  // Fields in declaration order; all scene data.
  eng::Ref<eng::Node> HintText;
  eng::Ref<eng::Node> Container;  // child 0 is the lid
  eng::Ref<eng::Node> SeperableObjects;
  eng::Ref<eng::Node> LevelEndUI;
  eng::Ref<eng::Node> FinalPosition;

  void Start() override;
  // A falling object was tapped: with exactly one object left to sort, frees it.
  void UpdateText();
  void LevelComplete();
  eng::Sequence CloseLidAnimation();
  eng::Sequence LevelCompleteAnimation();
  void Next();

  static void Bind(eng::ClassBinder<Level_1>& b) {
    b.Method("UpdateText", &Level_1::UpdateText);
    b.Method("LevelComplete", &Level_1::LevelComplete);
    b.Method("Next", &Level_1::Next);
    b.Sequence("CloseLidAnimation", &Level_1::CloseLidAnimation);
    b.Sequence("LevelCompleteAnimation", &Level_1::LevelCompleteAnimation);
  }
};

class Level_3 : public eng::Behaviour {
  ENG_BEHAVIOUR(Level_3)
 public:
  eng::Ref<eng::Node> HintText;
  eng::Ref<eng::Node> Container;  // child 0 is the lid
  eng::Ref<eng::Node> SeperableObjects;
  eng::Ref<eng::Node> LevelEndUI;
  eng::Ref<eng::Node> FinalPosition;

  void Start() override;
  void LevelComplete();
  eng::Sequence CloseLidAnimation();
  eng::Sequence LevelCompleteAnimation();
  void Next();

  static void Bind(eng::ClassBinder<Level_3>& b) {
    b.Method("LevelComplete", &Level_3::LevelComplete);
    b.Method("Next", &Level_3::Next);
    b.Sequence("CloseLidAnimation", &Level_3::CloseLidAnimation);
    b.Sequence("LevelCompleteAnimation", &Level_3::LevelCompleteAnimation);
  }
};
