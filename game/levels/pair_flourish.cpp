#include "game/levels/pair_flourish.h"

#include <cmath>
#include <numbers>

#include "game/levels/briefcase_level.h"
#include "platform/core/setup_error.h"
#include "platform/core/world.h"
#include "platform/tween/tween.h"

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
  if (eng::Node* burst = leftBurst.get()) Play(*burst, l->LeftContainer->position());
  if (eng::Node* burst = rightBurst.get()) Play(*burst, l->RightContainer->position());
}

void PairFlourish::Play(eng::Node& burst, eng::Vec3 at) {
  eng::Tweens& tweens = ctx().tweens();
  burst.SetActive(true);
  burst.SetPosition(at + eng::Vec3(0, kLift, 0));
  const size_t n = burst.childCount();
  for (size_t i = 0; i < n; ++i) {
    eng::Node& spark = burst.child(static_cast<long long>(i));
    tweens.CancelAll(spark);  // a burst played again starts over
    const float a = 2 * std::numbers::pi_v<float> * static_cast<float>(i) / static_cast<float>(n);
    // Alternate sparks fly a little further and higher, so the burst reads as round.
    const float reach = spread * (i % 2 == 0 ? 1.0f : 0.7f);
    spark.SetLocalPosition(eng::Vec3(0));
    spark.SetLocalScale(eng::Vec3(0));
    tweens
        .Move(spark, {reach * std::cos(a), 0.25f + 0.15f * static_cast<float>(i % 2), reach * std::sin(a)}, kFlySeconds)
        .SetLocal()
        .SetEase(eng::Ease::OutCubic);
    tweens.Scale(spark, eng::Vec3(sparkScale), kGrowSeconds).SetEase(eng::Ease::OutBack);
    tweens.Scale(spark, eng::Vec3(0), kSeconds - kShrinkDelay).SetDelay(kShrinkDelay).SetEase(eng::Ease::InQuad);
    spark.SetLocalEulerAngles(facing);
    tweens.Rotate(spark, facing + eng::Vec3(0, 0, 150), kSeconds).SetLocal().SetEase(eng::Ease::OutQuad);
  }
  // Hidden once every spark has shrunk away.
  tweens.Scale(burst, eng::Vec3(1), kSeconds).OnComplete([ref = eng::Ref<eng::Node>(&burst)] {
    if (eng::Node* b = ref.get()) b->SetActive(false);
  });
}
