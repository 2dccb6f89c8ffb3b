// Procedural models: the few primitive shapes the salon is built from, and the
// deformable eye and strip meshes with their blend shapes. Shared, built once.
#pragma once

#include <vector>

#include "platform/assets/mesh.h"

namespace content::meshes {

// Unit shapes centred on the origin (scale them with the node).
[[nodiscard]] eng::MeshPtr Sphere();            // radius 0.5
[[nodiscard]] eng::MeshPtr Ball(float radius);  // a small sphere for markers and studs
[[nodiscard]] eng::MeshPtr Box();               // 1 x 1 x 1
[[nodiscard]] eng::MeshPtr Cylinder();          // radius 0.5, height 1 along y
// A pair of eyes on the face side (local +z); blend shape 0
// closes both lids.
[[nodiscard]] eng::MeshPtr Eyes();
// A thin strip lying in the xy plane; blend shape 0 lifts it off the skin, its ends
// curled up about its middle (settling runs it from 100 to 0), blend shape 1 curls it
// away from one end (the peel). Both shorten it as the front view sees it, so the
// laying and the peel show.
[[nodiscard]] eng::MeshPtr Strip();

// The bonus levels' shapes. Each call builds a new mesh (they are made once per scene).
// A solid of revolution about y: profile points (radius, height) from the bottom to the
// top, turned through segments steps; each profile edge keeps its own normals, so
// rims and caps stay crisp.
[[nodiscard]] eng::MeshPtr Lathe(const std::vector<eng::Vec2>& profile, int segments = 32);
// A convex polygon (x, z) extruded along y from 0 to height.
[[nodiscard]] eng::MeshPtr Prism(const std::vector<eng::Vec2>& outline, float height);
// A five-pointed star in the xy plane, thickness along z, centred on the origin.
[[nodiscard]] eng::MeshPtr Star(float outer, float inner, float thickness);

}  // namespace content::meshes
