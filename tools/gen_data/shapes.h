// The sample objects, built in LightWave's frame (x right, y up, z away from
// the viewer) with every polygon facing outwards.
#pragma once
#include "import/lwob_writer.h"

namespace gen {

// A (p, q) torus knot swept by a round tube: rings x sides quads, all corners
// shared between neighbours so that the shaded styles look smooth.
lwob::Mesh torus_knot(int p, int q, int rings, int sides);
// A torus around the z axis.
lwob::Mesh torus(int rings, int sides);
// A geodesic sphere: an icosahedron whose faces are split `levels` times,
// giving 20 * 4^levels triangles.
lwob::Mesh geosphere(int levels);
// A cube from (-1, -1, -1) to (1, 1, 1): 8 points, 6 quads.
lwob::Mesh cube();

// Six times the enclosed volume, positive when every polygon's cross product
// (p2 - p1) x (p3 - p1) points outwards (polygons taken as fans).
double signed_volume6(const lwob::Mesh& mesh);

}  // namespace gen
