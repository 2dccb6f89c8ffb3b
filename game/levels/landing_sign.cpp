/*
 * Lights a slot's outline and glow while the watched item is held where its own landing test
 * passes. Start stores the outline parts' colours, LateUpdate asks the item, and Light applies the
 * answer only when it changes, going back to the stored colours when unlit.
 */
#include "game/levels/landing_sign.h"

#include "game/levels/pieces.h"
#include "platform/core/setup_error.h"
#include "platform/render/drawables.h"

namespace {
void OutlineParts(eng::Node& outline, std::vector<eng::MeshRenderer*>& parts) {
  // Start and Light both list the parts here, so index i in faint_ means the same part as long as
  // the outline's children do not change.
  outline.GetComponentsInChildren<eng::MeshRenderer>(parts, true);
}
}  // namespace

void LandingSign::Start() {
  item_ = node().GetComponent<DragObjectWithTouch>();
  if (!item_) throw eng::SetupError("LandingSign on " + node().path() + " has no item to watch");
  eng::Node* o = outline.get();
  if (!o) throw eng::SetupError("LandingSign on " + node().path() + " has no outline");
  std::vector<eng::MeshRenderer*> parts;
  OutlineParts(*o, parts);
  for (const eng::MeshRenderer* r : parts) faint_.push_back(r->color);
  eng::Node* g = glow.get();
  if (!g) throw eng::SetupError("LandingSign on " + node().path() + " has no glow");
  g->SetActive(false);
}

void LandingSign::LateUpdate() {
  const DragObjectWithTouch* item = item_.get();
  if (!item || !item->inContainerPosition) return;
  Light(held_ && !item->isPointPlaced && item->WouldLand());
}

// Lit, a part keeps half its own colour (the outline still shows the item) and is as
// opaque as litColor.
eng::Color LandingSign::LitFrom(eng::Color faint) const {
  // A faint red of 0.4 with a litColor red of 1 gives 0.7.
  return {(faint.r + litColor.r) / 2, (faint.g + litColor.g) / 2, (faint.b + litColor.b) / 2, litColor.a};
}

void LandingSign::Light(bool on) {
  eng::Node* o = outline.get();
  if (on == lit_ || !o) return;
  lit_ = on;
  if (eng::Node* g = glow.get()) g->SetActive(on);
  std::vector<eng::MeshRenderer*> parts;
  OutlineParts(*o, parts);
  for (size_t i = 0; i < parts.size() && i < faint_.size(); ++i) parts[i]->color = on ? LitFrom(faint_[i]) : faint_[i];
}
