/*
 * Swaps a part's cast shadow for a disc while the part is above a surface. LateUpdate measures the
 * gap with a ray straight down, switches the two shadows when the answer changes, then places,
 * sizes and fades the disc by that height. Start must have run first, as it finds the drags that
 * Placed reads.
 */
#include "game/levels/carried_shadow.h"

#include <algorithm>
#include <vector>

#include "game/levels/pieces.h"
#include "platform/core/context.h"
#include "platform/core/setup_error.h"
#include "platform/physics/physics.h"
#include "platform/render/drawables.h"
#include "platform/render/lighting.h"

void CarriedShadow::Start() {
  if (!disc) throw eng::SetupError("CarriedShadow on " + node().path() + " has no disc");
  item_ = node().GetComponent<DragObjectWithTouch>();
  pair_ = node().GetComponent<DragObjectsLevel_5>();
  // Agrees with carried_ starting false, since LateUpdate switches only on a change.
  ShowDisc(false);
}

void CarriedShadow::LateUpdate() {
  eng::Node* d = disc.get();
  if (!d) return;
  eng::RaycastHit hit;
  const bool over = !Placed() && ctx().physics().Raycast(node().position(), {0, -1, 0}, hit, eng::Physics::kInfinity,
                                                         surfaceLayers, eng::Physics::QueryTriggers::Ignore);
  // From the part's lowest point to the surface: origin at 1.5, bottom 0.3 and a hit at 0.2 give
  // 1.
  const float height = over ? node().position().y - bottom - hit.point.y : 0;
  const bool carried = over && height > kRestingHeight;
  if (carried != carried_) {
    carried_ = carried;
    CastOwnShadow(!carried);
    ShowDisc(carried);
  }
  if (!carried) return;
  // With highest 2, a height of 1 gives k 0.5: the disc has 1.15 times the radius and 0.75 of the
  // darkness.
  const float k = std::clamp(height / highest, 0.0f, 1.0f);
  const eng::Vec3 toLight = eng::Style().toLight;
  // Dividing by toLight.y gives how far a slanted shadow would land to the side, so it must not be
  // zero; kLean keeps a fifth of that.
  const eng::Vec3 lean = kLean * height * eng::Vec3(-toLight.x, 0, -toLight.z) / toLight.y;
  d->SetPosition(hit.point + lean + eng::Vec3(0, 0.02f, 0));  // over a mat's 0.01
  d->SetLocalScale(eng::Vec3(radius * (1 + (kWidest - 1) * k)));
  if (auto* r = d->GetComponent<eng::MeshRenderer>()) r->color.a = darkness * (1 - (1 - kFaintest) * k);
}

bool CarriedShadow::Placed() const {
  const DragObjectWithTouch* item = item_.get();
  const DragObjectsLevel_5* pair = pair_.get();
  return (item && item->isPointPlaced) || (pair && pair->isPointPlaced);
}

void CarriedShadow::ShowDisc(bool show) {
  if (eng::Node* d = disc.get(); d && d->activeSelf() != show) d->SetActive(show);
}

void CarriedShadow::CastOwnShadow(bool cast) {
  std::vector<eng::MeshRenderer*> parts;
  node().GetComponentsInChildren<eng::MeshRenderer>(parts, true);
  for (eng::MeshRenderer* r : parts) r->castShadows = cast;
}
