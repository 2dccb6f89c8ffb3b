// The per-customer reference sets "ReferenceTransforms/0" to "/5": child 0 holds the
// six virtual cameras by index (opening, face, right eye, left eye, end of visit,
// blackhead remover), child 1 the nine working places of the tools.
#pragma once

#include <memory>

namespace eng {
class ModelLibrary;
class World;
}  // namespace eng

namespace content {

// How far a camera a tool is dragged under stands in front of the tool's depth: there one
// world unit spans drag::kPixelsPerUnit pointer pixels of the 1080 x 1920 reference.
[[nodiscard]] float WorkCameraDistance();

// Each set is laid out from its customer's model, read through models when a set is made.
void RegisterReferenceSets(eng::World& world, const std::shared_ptr<eng::ModelLibrary>& models);

}  // namespace content
