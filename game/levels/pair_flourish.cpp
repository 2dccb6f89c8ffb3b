#include "game/levels/pair_flourish.h"

#include "game/levels/briefcase_level.h"
#include "platform/core/setup_error.h"
#include "platform/render/drawables.h"

namespace {
constexpr float kLift = 0.35f;  // the burst springs from just above the half's pad

// The matched pair waiting in the halves, if there is one: both halves hold an item
// and the two bear one name (a mismatch has already gone back to the tray).
eng::Node* MatchedLeft(const Level_5& level) {
  const eng::Node* left = level.LeftContainer.get();
  const eng::Node* right = level.RightContainer.get();
  if (!left || !right || left->childCount() == 0 || right->childCount() == 0) return nullptr;
  eng::Node& l = left->child(0);
  return l.name() == right->child(0).name() ? &l : nullptr;
}
}  // namespace

void PairFlourish::Start() {
  if (!level) throw eng::SetupError("PairFlourish on " + node().path() + " has no level to watch");
}

void PairFlourish::Update() {
  const Level_5* l = level.get();
  eng::Node* matched = l ? MatchedLeft(*l) : nullptr;
  if (!matched || matched == lastLeft_.get()) return;
  lastLeft_ = matched;
  ++played_;
  if (eng::ParticleSystem* burst = leftBurst.get()) Play(*burst, l->LeftContainer->position(), stars);
  if (eng::ParticleSystem* burst = rightBurst.get()) Play(*burst, l->RightContainer->position(), stars);
}

void PairFlourish::Play(eng::ParticleSystem& burst, eng::Vec3 at, int count) {
  burst.node().SetPosition(at + eng::Vec3(0, kLift, 0));
  burst.Emit(count);
}
