/*
 * Makes a viewer ready to draw and builds test objects in memory. The constructor stores settings,
 * loads the object, opens the display, zeroes the buffers and starts the bands; a failed load or
 * open ends it early, with ready still false and the reason in failure. Both object makers pass
 * points and corner indices through object_bytes.
 */
#include "perf_fixture.h"

#include <cmath>
#include <cstring>

#include "app/display.h"
#include "app/startup.h"

namespace perf {

LoadedViewer::LoadedViewer(const std::string& object, int32_t width, int32_t height, int32_t threads) {
    tv.host.fail_requesters();
    Viewer& v = tv.viewer;
    v.settings.vars.width = width;
    v.settings.vars.height = height;
    std::strcpy(v.settings.vars.envmapname, default_envmap_name);
    Status status = load_scene(v, object.c_str());
    if (!status.failed()) status = open_display(v);
    if (status.failed()) {
        failure = status.message() + status.detail();
        return;
    }
    const std::size_t pixels = static_cast<std::size_t>(width) * height;
    std::memset(v.renderer.target.chunkybuf1, 0, pixels);
    std::memset(v.renderer.target.chunkybuf2, 0, pixels);
    std::memset(v.renderer.target.zbuf, 0, pixels * sizeof(uint16_t));
    v.renderer.bands.start(threads);
    ready = true;
}

std::string object_bytes(const std::vector<float>& xyz, const std::vector<std::vector<uint16_t>>& polygons) {
    return test::lwob(test::pnts(xyz) + test::pols(polygons));
}

std::string stalling_object() {
    std::vector<uint16_t> one, other;
    one.push_back(0);
    other.push_back(0);
    // With corner 0 this makes 65,535 corners, the most a 16-bit count holds: 0, 1, 2, 1, 2 in one
    // and 0, 2, 1, 2, 1 in the other, so their first triangles wind opposite ways.
    for (int i = 1; i < 65535; ++i) {
        one.push_back(static_cast<uint16_t>(1 + (i - 1) % 2));
        other.push_back(static_cast<uint16_t>(2 - (i - 1) % 2));
    }
    return object_bytes({-1.0f, -1.0f, 0.0f, 1.0f, -1.0f, 0.1f, 0.0f, 1.0f, -0.1f}, {one, other});
}

std::string sphere_object(int rings, int sides) {
    std::vector<float> xyz;
    for (int r = 0; r <= rings; ++r) {
        // The first and last rings shrink to the poles but keep all their points, so indexing
        // stays uniform.
        const double a = M_PI * r / rings;
        for (int s = 0; s < sides; ++s) {
            const double b = 2.0 * M_PI * s / sides;
            xyz.insert(xyz.end(), {static_cast<float>(std::sin(a) * std::cos(b)), static_cast<float>(std::cos(a)),
                                   static_cast<float>(std::sin(a) * std::sin(b))});
        }
    }
    std::vector<std::vector<uint16_t>> polygons;
    for (int r = 0; r < rings; ++r)
        for (int s = 0; s < sides; ++s) {
            // Wraps at the seam: with 8 sides, side 7 joins side 0.
            const int s1 = (s + 1) % sides;
            polygons.push_back({static_cast<uint16_t>(r * sides + s), static_cast<uint16_t>(r * sides + s1),
                                static_cast<uint16_t>((r + 1) * sides + s1), static_cast<uint16_t>((r + 1) * sides + s)});
        }
    return object_bytes(xyz, polygons);
}

}  // namespace perf
