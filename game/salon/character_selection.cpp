/*
 * Draws a customer who differs from the previous one and resolves every later request for a part
 * through that single static index. Start must run before the accessors are used, as they look up
 * the index on each call. The animation handler asks the same roster whether to play the male or
 * female trigger.
 */
#include "game/salon/character_selection.h"

#include <string>

#include "game/salon/manager.h"
#include "platform/animation/animator.h"
#include "platform/core/world.h"
#include "platform/render/drawables.h"

namespace {
// The draw is over six customers whatever the scene's lists hold.
constexpr int kRosterSize = 6;
// Model nodes 0 to 2 under their parent are women, 3 to 5 men.
constexpr int kLastWoman = 2;

// The current customer's entry of a roster list; a short or holed list names itself.
template <class T>
T& Current(const std::vector<eng::Ref<T>>& list, const char* field) {
  const int i = CharacterSelection::_selectedCharacter;
  return eng::Need(eng::At(list, i, field), std::string(field) + "[" + std::to_string(i) + "]");
}
}  // namespace

void CharacterSelection::Start() {
  instance = this;
  eng::Random& random = node().world().random();
  // The index starts at 0 and counts as the previous customer, so the first draw of a run gives 1
  // to 5.
  int drawn = random.Range(0, kRosterSize);
  while (drawn == _selectedCharacter) drawn = random.Range(0, kRosterSize);
  // Stored before the hook runs, so accessors called inside it already refer to the new customer.
  _selectedCharacter = drawn;
  if (prepareCustomer) prepareCustomer(*this, drawn);
}

eng::Node& CharacterSelection::Character() const { return Current(character, "character"); }
eng::Node& CharacterSelection::PinPoint() const { return Current(pinPoint, "pinPoint"); }
eng::Node& CharacterSelection::Dust() const { return Current(dust, "dust"); }
eng::Node& CharacterSelection::Beard() const { return Current(beard, "beard"); }
eng::Node& CharacterSelection::Blackhead() const { return Current(blackHead, "blackHead"); }
eng::Node& CharacterSelection::BlackHeads_strip() const { return Current(blackHeads_strip, "blackHeads_strip"); }
eng::SkinnedMesh& CharacterSelection::EyeBlendShape() const { return Current(blendShape, "blendShape"); }

// Depends on the model's place among its siblings, not on the customer number: position 2 is a
// woman, 3 a man.
bool CharacterSelection::isMale() const { return Character().siblingIndex() > kLastWoman; }

void EyeMovement::Start() { renderer = node().GetComponent<eng::SkinnedMesh>(); }

void AnimationEvents::Stand() {
  const bool male = eng::Need(CharacterSelection::instance, "CharacterSelection.instance").isMale();
  node().RequireComponent<eng::Animator>().SetTrigger(male ? "Male" : "Female");
}
