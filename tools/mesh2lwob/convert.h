// From an imported scene to one LWOB mesh.
#pragma once
#include <cstddef>
#include <functional>
#include <string>
#include <vector>

#include "lwob_writer.h"

struct aiScene;

namespace m2l {

// The input's up axis: y (as OpenGL and most formats have it) or z (as many
// modellers and 3DS files have it).
// The axis that points up in the mesh as the importer delivers it; the
// conversion turns it to +Y. (Assimp turns 3DS files from Z-up to Y-up itself,
// so a 3DS model stored Y-up, as glmark2-data's are, arrives with -Z up.)
enum class Up { y, minus_y, z, minus_z };

struct Settings {
    double scale = 1.0;  // applied after the node transforms
    Up up = Up::y;
};

struct MeshInfo {
    std::string name;
    std::size_t vertices = 0;
    std::size_t faces = 0;
    std::size_t instances = 0;  // how many nodes place it in the scene
};

struct Converted {
    lwob::Mesh mesh;                // every distinct point, even past the format's limit
    std::vector<MeshInfo> meshes;   // the input's meshes, in its order
    std::size_t input_faces = 0;    // faces met while walking the nodes
    std::size_t triangulated = 0;   // polygons cut into triangles
    std::size_t dropped = 0;        // faces left with fewer than three distinct corners
    std::size_t polygons = 0;       // polygons of three or more corners written
    std::size_t unused_points = 0;  // points that no written polygon uses, left out
};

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

}  // namespace m2l
