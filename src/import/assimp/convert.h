// From an imported scene to one LWOB mesh.
#pragma once
#include <functional>

#include "import/import.h"

struct aiScene;

namespace mesh_import {

// Merges every mesh that a node places, with the node's transform and then
// the scale applied, into one mesh in LightWave's left-handed frame (z turned
// around, corner order reversed, so that the object is not mirrored and the
// sides that faced outwards still do). With an up axis other than +Y the mesh
// is first turned about the x axis so that axis points to +Y: a rotation, so
// nothing is mirrored. Equal positions become one point, in the order of first use;
// points that only faces dropped as degenerate used are left out and the
// rest keep their order. Points and lines are kept; polygons that the viewer
// cannot draw as a fan from their first corner are triangulated, and a convex
// polygon starts at a corner whose first triangle has an area. progress, when
// set, is called now and then with the share of faces done (0 .. 1).
Converted convert(const aiScene& scene, const Settings& settings,
                  const std::function<void(double)>& progress = {});

}  // namespace mesh_import
