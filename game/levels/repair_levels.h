// The repair levels: a blush compact with a broken pan, a hand mirror with broken glass.
// Once enough broken pieces have gone, the new part comes in and is dragged into place.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/node.h"
#include "platform/time/sequence.h"

class Level_2 : public eng::Behaviour {
  ENG_BEHAVIOUR(Level_2)
 public:
  // Fields in declaration order; scene data unless noted.
  eng::Ref<eng::Node> BlushContainer;  // child 0 is the lid
  eng::Ref<eng::Node> BlushFixed;      // the new pan, a DragObjectWithTouch item
  eng::Ref<eng::Node> BlushBroken;     // its child count is the progress
  eng::Ref<eng::Node> Scraper;
  eng::Ref<eng::Node> LevelEndUI;
  eng::Ref<eng::Node> FinalPosition;
  eng::Ref<eng::Node> HintText;
  bool isPlaying = true;  // until the broken pan is cleared

  void Start() override;
  void Update() override;  // the clearing test
  void OpenLidAnimation();
  void BringInBlushFixed();
  void LevelComplete();
  eng::Sequence CloseLidAnimation();
  eng::Sequence LevelCompleteAnimation();
  void Next();

  static void Bind(eng::ClassBinder<Level_2>& b) {
    b.Method("OpenLidAnimation", &Level_2::OpenLidAnimation);
    b.Method("BringInBlushFixed", &Level_2::BringInBlushFixed);
    b.Method("LevelComplete", &Level_2::LevelComplete);
    b.Method("Next", &Level_2::Next);
    b.Sequence("CloseLidAnimation", &Level_2::CloseLidAnimation);
    b.Sequence("LevelCompleteAnimation", &Level_2::LevelCompleteAnimation);
  }
};

class Level_4 : public eng::Behaviour {
  ENG_BEHAVIOUR(Level_4)
 public:
  eng::Ref<eng::Node> MirrorHandle;  // no lid
  eng::Ref<eng::Node> MirrorFixed;   // the new glass, a DragObjectWithTouch item
  eng::Ref<eng::Node> MirrorBroken;
  eng::Ref<eng::Node> Scraper;
  eng::Ref<eng::Node> LevelEndUI;
  eng::Ref<eng::Node> FinalPosition;
  eng::Ref<eng::Node> HintText;
  bool isPlaying = true;

  void Start() override;
  void Update() override;
  void BringInScraper();
  void BringInMirrorFixed();
  void LevelComplete();
  eng::Sequence LevelCompleteAnimation();
  void Next();

  static void Bind(eng::ClassBinder<Level_4>& b) {
    b.Method("BringInScraper", &Level_4::BringInScraper);
    b.Method("BringInMirrorFixed", &Level_4::BringInMirrorFixed);
    b.Method("LevelComplete", &Level_4::LevelComplete);
    b.Method("Next", &Level_4::Next);
    b.Sequence("LevelCompleteAnimation", &Level_4::LevelCompleteAnimation);
  }
};
