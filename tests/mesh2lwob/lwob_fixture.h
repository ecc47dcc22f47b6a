// Helpers for the converter and sample tests: running the tools, reading
// their LWOB output back through the viewer's own reader, and the facing test
// the viewer applies in its starting view.
#pragma once
#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

#include "scene/lwob.h"
#include "scene/rotate.h"
#include "support/test_support.h"

namespace lwob_test {

inline std::string tool(const std::string& name) { return test::build_dir() + "/" + name; }

struct Read {
    LwobObject object;
    std::vector<std::vector<uint16_t>> polygons;  // corner lists, surface words dropped
    std::vector<uint16_t> surfaces;
    std::string error;  // parse_lwob's message, empty when it loaded
};

inline Read read_lwob(const std::string& path) {
    Read r;
    std::string bytes = test::read_file(path);
    r.error = parse_lwob(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size(), r.object).message();
    const std::vector<uint16_t>& w = r.object.polys;
    std::size_t k = 0;
    while (k < w.size()) {
        std::size_t n = w[k];
        if (k + n + 1 >= w.size()) {
            r.error += "polygon record runs past the end";
            break;
        }
        r.polygons.emplace_back(w.begin() + static_cast<std::ptrdiff_t>(k + 1),
                                w.begin() + static_cast<std::ptrdiff_t>(k + 1 + n));
        r.surfaces.push_back(w[k + n + 1]);
        k += n + 2;
    }
    return r;
}

inline Float3 sub(Float3 a, Float3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
inline std::array<double, 3> cross(Float3 a, Float3 b) {
    return {double(a.y) * b.z - double(a.z) * b.y, double(a.z) * b.x - double(a.x) * b.z,
            double(a.x) * b.y - double(a.y) * b.x};
}

// Six times the volume enclosed by the polygons taken as fans: positive when
// every polygon's (p2 - p1) x (p3 - p1) points out of a closed object.
inline double signed_volume6(const Read& r) {
    double sum = 0.0;
    const auto& p = r.object.points;
    for (const auto& poly : r.polygons)
        for (std::size_t k = 1; k + 1 < poly.size(); ++k) {
            auto c = cross(p[poly[k]], p[poly[k + 1]]);
            sum += p[poly[0]].x * c[0] + p[poly[0]].y * c[1] + p[poly[0]].z * c[2];
        }
    return sum;
}

// Which polygons the viewer draws in its starting view (no mouse movement, no
// automatic rotation, back faces culled): the object mirrored in x as the
// preparation does (its scaling changes no facing), turned by the viewer's
// object angles, projected into 320 x 256, and the first three corners
// tested clockwise on the screen.
inline std::vector<bool> front_in_start_view(const Read& r) {
    const Rotation start = object_rotation(ViewAngles{});
    std::vector<Float3> screen;
    for (const Float3& p : r.object.points) {
        Float3 rotated;
        rotate_vec(start, Float3{-p.x, p.y, p.z}, rotated);
        screen.push_back(project_point(rotated, 320, 256));
    }
    std::vector<bool> front;
    for (const auto& poly : r.polygons) {
        if (poly.size() < 3) {
            front.push_back(false);
            continue;
        }
        Float3 p1 = screen[poly[0]], p2 = screen[poly[1]], p3 = screen[poly[2]];
        float lhs = (p2.x - p1.x) * (p3.y - p1.y);
        float rhs = (p2.y - p1.y) * (p3.x - p1.x);
        front.push_back(lhs > rhs);
    }
    return front;
}

}  // namespace lwob_test
