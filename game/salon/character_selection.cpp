#include "game/salon/character_selection.h"

#include "platform/core/world.h"
#include "platform/render/renderers.h"

namespace {
// The draw is over six customers whatever the scene's lists hold.
constexpr int kRosterSize = 6;
// Model nodes 0 to 2 under their parent are women, 3 to 5 men.
constexpr int kLastWoman = 2;
}  // namespace

void CharacterSelection::Start() {
  instance = this;
  eng::Random& random = node().world().random();
  int drawn = random.Range(0, kRosterSize);
  while (drawn == _selectedCharacter) drawn = random.Range(0, kRosterSize);
  _selectedCharacter = drawn;
}

eng::Node& CharacterSelection::Character() const { return *eng::At(character, _selectedCharacter, "character"); }
eng::Node& CharacterSelection::PinPoint() const { return *eng::At(pinPoint, _selectedCharacter, "pinPoint"); }
eng::Node& CharacterSelection::Dust() const { return *eng::At(dust, _selectedCharacter, "dust"); }
eng::Node& CharacterSelection::Beard() const { return *eng::At(beard, _selectedCharacter, "beard"); }
eng::Node& CharacterSelection::Blackhead() const { return *eng::At(blackHead, _selectedCharacter, "blackHead"); }
eng::Node& CharacterSelection::BlackHeads_strip() const {
  return *eng::At(blackHeads_strip, _selectedCharacter, "blackHeads_strip");
}
eng::SkinnedMesh& CharacterSelection::EyeBlendShape() const {
  return *eng::At(blendShape, _selectedCharacter, "blendShape");
}

bool CharacterSelection::isMale() const { return Character().siblingIndex() > kLastWoman; }

void EyeMovement::Start() { renderer = node().GetComponent<eng::SkinnedMesh>(); }

void AnimationEvents::Stand() {
  bool male = CharacterSelection::instance->isMale();
  node().RequireComponent<eng::Animator>().SetTrigger(male ? "Male" : "Female");
}
