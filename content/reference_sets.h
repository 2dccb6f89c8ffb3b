// The per-customer reference sets "ReferenceTransforms/0" to "/5": child 0 holds the
// six virtual cameras by index (opening, face, right eye, left eye, end of visit,
// blackhead remover), child 1 the nine working places of the tools.
#pragma once

namespace eng {
class World;
}

namespace content {

void RegisterReferenceSets(eng::World& world);

}  // namespace content
