// Writing LightWave objects (FORM LWOB): one point list, one surface, polygons.
#pragma once
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

#include "base/failure.h"
#include <vector>

namespace lwob {

// A vertex index and a corner count are 16-bit words in the file.
constexpr std::size_t max_points = 65536;
constexpr std::size_t max_corners = 65535;

// An object as it goes into the file. Polygons are stored flat: poly_sizes[i]
// corners of polygon i follow one another in poly_indices. Corner order is the
// file's: seen from the side the polygon faces, its corners run clockwise in
// LightWave's left-handed frame, which makes the cross product
// (p2 - p1) x (p3 - p1) point out of the visible side.
struct Mesh {
    std::vector<std::array<float, 3>> points;
    std::vector<uint32_t> poly_sizes;
    std::vector<uint32_t> poly_indices;

    void add_polygon(const uint32_t* corners, std::size_t count);
    void add_polygon(std::initializer_list<uint32_t> corners);
    std::size_t polygon_count() const { return poly_sizes.size(); }
};

// The one surface every polygon uses (surface number 1).
struct Surface {
    std::string name = "Default";
    uint8_t red = 200, green = 200, blue = 200;
};

// Empty when the mesh fits the format (at most max_points points, every
// polygon of at most max_corners corners, every index below the point count,
// finite coordinates, file size within the 32-bit chunk lengths); otherwise a
// one-line reason without a line feed.
std::string check(const Mesh& mesh);

// The whole file as bytes. Fails, saying why, when check() fails or the
// surface name holds a NUL.
Status encode(const Mesh& mesh, const Surface& surface, std::string& bytes);

// Encodes and writes the file as the shared file writer does: a regular file
// through a temporary file renamed over it at the end (a failed run never
// leaves a partial file behind), a device or FIFO in place. A failure names
// the path and the system's reason.
Status write_file(const std::string& path, const Mesh& mesh, const Surface& surface);

}  // namespace lwob
