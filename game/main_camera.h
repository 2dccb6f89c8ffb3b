// The behaviour of a class on the main camera's node: where the salon keeps its visit
// director and a bonus level its level behaviour.
// Does NOT: search the rest of the scene, or cache what it finds (the main camera can
// change between calls).
#pragma once

#include <string>

#include "platform/core/node.h"
#include "platform/core/setup_error.h"
#include "platform/render/camera.h"

// The B on the main camera's node, or null when there is no main camera or it has none
// (for callers that only look, like the autoplay).
template <class B>
B* FindOnMainCamera(const eng::Context& ctx) {
  eng::Camera* main = eng::Camera::Main(ctx);
  return main ? main->node().GetComponent<B>() : nullptr;
}

// The B on the main camera's node; a SetupError naming what is missing otherwise.
template <class B>
B& OnMainCamera(const eng::Context& ctx) {
  eng::Camera* main = eng::Camera::Main(ctx);
  if (!main) {
    throw eng::SetupError(
        std::string("no main camera (an enabled camera on an active node tagged \"MainCamera\") to find ") +
        B::kClassName + " on");
  }
  B* found = main->node().GetComponent<B>();
  if (!found) throw eng::SetupError("the main camera " + main->node().path() + " has no " + B::kClassName);
  return *found;
}
