/*
 * Shrinks the hair of a cut beard patch to nothing, and hides the jewellery rack once it has
 * dropped with a piece placed.
 */
#include "game/tools/cut_tuft.h"

#include <algorithm>

#include "game/main_camera.h"
#include "game/salon/manager.h"
#include "game/tools/jewellery.h"
#include "platform/core/world.h"
#include "platform/physics/physics.h"
#include "platform/render/camera.h"

bool CutTuft::cut() const {
  const auto* box = node().GetComponent<eng::BoxCollider>();
  return box && !box->enabled();
}

void CutTuft::Update() {
  eng::Node* hair = tuft.get();
  if (!hair || !hair->activeSelf() || !cut()) return;
  // Taken before any shrinking, so later frames scale the full size.
  if (shrunk_ == 0) size_ = hair->localScale();
  shrunk_ += ctx().world().deltaTime();
  const float left = 1 - std::min(1.0f, shrunk_ / shrinkSeconds);
  // Squared: halfway through shrinkSeconds left is 0.5 and the tuft is at a quarter of its size.
  hair->SetLocalScale(size_ * left * left);  // fast at first, like the fall
  if (left <= 0) hair->SetActive(false);
}

void RackStow::LateUpdate() {
  const eng::Node* target = piercing.get();
  if (!target) {
    const Manager* director = FindOnMainCamera<Manager>(ctx());
    target = director ? director->selectedPointTransform.get() : nullptr;
  }
  // A MouseListener under the target means a piece was attached there.
  if (!target || !target->GetComponentInChildren<MouseListener>(true)) return;
  if (node().position().y < stowBelow) node().SetActive(false);
}
