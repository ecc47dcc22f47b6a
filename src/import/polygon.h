// Polygon geometry for the converter: whether the viewer can draw a polygon
// as the fan from its first corner, and a triangulation when it cannot.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

namespace mesh_import {

struct P3 {
    double x, y, z;
};

struct P2 {
    double x, y;
};

enum class Shape {
    flat_line,  // every corner on one line (or one point): no area to draw
    convex,     // planar within tolerance and convex: the fan is exact
    split,      // concave, self-crossing or clearly non-planar: triangulate
};

// A polygon is clearly non-planar when a corner lies farther than this
// fraction of its bounding-box diagonal from its mean plane.
constexpr double planar_tolerance = 0.01;

Shape classify(const std::vector<P3>& corners);

// Index of a corner c such that corners c, c + 1, c + 2 (cyclically) span a
// triangle of non-zero area, so that a fan started there gets a first
// triangle whose facing and normal are the polygon's. 0 if there is none.
std::size_t fan_start(const std::vector<P3>& corners);

// The corners in the polygon's mean plane, counter-clockwise seen from the
// side the corner order makes the front, and the square of the corners'
// bounding-box diagonal (for tolerances).
struct Flat {
    std::vector<P2> points;
    double diagonal_squared = 0.0;
};
Flat flatten(const std::vector<P3>& corners);

// Cuts the polygon into triangles (indices into corners) that keep its
// orientation: ear clipping in the polygon's mean plane (triangulate.cpp),
// near-linear in the number of corners. Corners that add no area (repeated
// or in line with their neighbours) may be left out of every triangle. A
// polygon that has no ear left (a self-crossing outline) is finished as a
// fan.
std::vector<std::array<uint32_t, 3>> triangulate(const std::vector<P3>& corners);

}  // namespace mesh_import
