// The briefcase level: items from a tray matched in pairs in the two halves of an open
// briefcase. Level_6 only leads back to the salon.
#pragma once

#include "platform/core/behaviour.h"
#include "platform/core/math.h"
#include "platform/core/node.h"

class Level_5 : public eng::Behaviour {
  ENG_BEHAVIOUR(Level_5)
 public:
  // Fields in declaration order; all scene data.
  eng::Ref<eng::Node> LeftContainer;
  eng::Ref<eng::Node> RightContainer;
  eng::Ref<eng::Node> items;  // the tray: items not yet matched
  eng::Ref<eng::Node> LevelEndUI;
  eng::Ref<eng::Node> Briefcase;
  eng::Ref<eng::Node> HintText;

  // Only checks the scene's references: the level has no work at creation.
  void Start() override;
  // The release test of an item; scale is its ScaleInContainer.
  void checkDistance(eng::Node& obj, eng::Vec3 scale);
  void Next();

  static void Bind(eng::ClassBinder<Level_5>& b) { b.Method("Next", &Level_5::Next); }
};

class Level_6 : public eng::Behaviour {
  ENG_BEHAVIOUR(Level_6)
 public:
  void Next();
  static void Bind(eng::ClassBinder<Level_6>& b) { b.Method("Next", &Level_6::Next); }
};
