// Procedural models: the few primitive shapes the salon is built from, and the
// deformable eye and strip meshes with their blend shapes. Shared, built once.
#pragma once

#include "platform/render/mesh.h"

namespace content::meshes {

// Unit shapes centred on the origin (scale them with the node).
[[nodiscard]] eng::MeshPtr Sphere();    // radius 0.5
[[nodiscard]] eng::MeshPtr Ball(float radius);  // a small sphere for markers and studs
[[nodiscard]] eng::MeshPtr Box();       // 1 x 1 x 1
[[nodiscard]] eng::MeshPtr Cylinder();  // radius 0.5, height 1 along y
// A pair of eyes on the face side (local +z); blend shape 0
// closes both lids.
[[nodiscard]] eng::MeshPtr Eyes();
// A thin strip lying in the xy plane; blend shape 0 lifts it off the skin (settling
// runs it from 100 to 0), blend shape 1 curls it away (the peel).
[[nodiscard]] eng::MeshPtr Strip();

}  // namespace content::meshes
