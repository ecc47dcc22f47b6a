// The frame's triangle list timed on its own, on one thread: a generated
// sphere of some 70,000 triangles, about the bunny's count, turned and
// projected as a frame would, listed in the parts and bands of a frame on
// several threads.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "base/vars.h"
#include "render/renderer.h"
#include "scene/lwob.h"
#include "scene/rotate.h"
#include "scene/scene.h"

namespace {

constexpr int sphere_rings = 180;     // from pole to pole
constexpr int sphere_segments = 196;  // around the axis

// A sphere of triangles, two for each quadrilateral of the grid: ring by
// ring, or (shuffled) in no order, so that one triangle's facing and corner
// order say nothing of the next one's, as in a scanned object.
LwobObject make_sphere(bool shuffled) {
    LwobObject sphere;
    for (int i = 0; i <= sphere_rings; ++i) {
        const double a = M_PI * i / sphere_rings;
        for (int j = 0; j < sphere_segments; ++j) {
            const double b = 2.0 * M_PI * j / sphere_segments;
            sphere.points.push_back({static_cast<float>(std::sin(a) * std::cos(b)), static_cast<float>(std::cos(a)),
                                     static_cast<float>(std::sin(a) * std::sin(b))});
        }
    }
    for (int i = 0; i < sphere_rings; ++i) {
        for (int j = 0; j < sphere_segments; ++j) {
            const int j1 = (j + 1) % sphere_segments;
            const auto at = [](int ring, int segment) { return static_cast<uint16_t>(ring * sphere_segments + segment); };
            sphere.polys.insert(sphere.polys.end(), {3, at(i, j), at(i + 1, j), at(i + 1, j1), 1});
            sphere.polys.insert(sphere.polys.end(), {3, at(i, j), at(i + 1, j1), at(i, j1), 1});
        }
    }
    if (shuffled) {
        // Polygons of four words each, swapped at random (a fixed sequence).
        uint32_t seed = 12345;
        const std::size_t polygons = sphere.polys.size() / 5;
        for (std::size_t i = polygons - 1; i > 0; --i) {
            seed = seed * 1664525u + 1013904223u;
            const std::size_t j = (seed >> 8) % (i + 1);
            for (std::size_t w = 0; w < 5; ++w) std::swap(sphere.polys[5 * i + w], sphere.polys[5 * j + w]);
        }
    }
    sphere.pntssize = static_cast<int32_t>(sphere.points.size() * 12);
    sphere.polssize = static_cast<int32_t>(sphere.polys.size() * 2);
    return sphere;
}

struct ListSetUp {
    ListSetUp(int32_t width, int32_t height, bool shuffled)
        : chunky_a(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
          chunky_b(chunky_a.size()),
          depth(chunky_a.size()) {
        vars.width = width;
        vars.height = height;
        renderer.target = {width, height, chunky_a.data(), chunky_b.data(), depth.data()};
        SceneData loaded;
        if (install_object(make_sphere(shuffled), loaded).failed() || alloc_work_arrays(loaded).failed()) std::abort();
        renderer.install(loaded);
        if (!renderer.triangles.built()) std::abort();
        renderer.view.auto_angle = 30.0;
        rotate_project_points(renderer.view, renderer.scene, width, height);
    }

    ViewerVars vars = builtin_vars;
    Renderer renderer{vars};
    std::vector<uint8_t> chunky_a, chunky_b;
    std::vector<uint16_t> depth;
};

// All parts of a frame listed one after the other, as the threads would
// list them side by side; the time per frame, and per triangle.
void list_frame(benchmark::State& state, bool shuffled, int32_t width, int32_t height, int32_t parts,
                int32_t bands) {
    auto set_up = std::make_unique<ListSetUp>(width, height, shuffled);
    Renderer& renderer = set_up->renderer;
    TriangleList& list = renderer.triangles;
    for (auto _ : state) {
        RenderContext frame = renderer.context();
        list.begin_frame(parts, DrawBands{height, bands});
        for (int32_t part = 0; part < list.parts(); ++part) list.list(frame, part);
        benchmark::ClobberMemory();
    }
    state.counters["ns/triangle"] = benchmark::Counter(
        static_cast<double>(state.iterations()) * static_cast<double>(list.triangle_count()),
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
}

// The parts and bands of a frame on 2 and on 15 threads.
const bool registered = [] {
    struct Case {
        const char* name;
        int32_t width, height, parts, bands;
    };
    const Case cases[] = {{"1920x1080/2parts/8bands", 1920, 1080, 2, 8},
                          {"1920x1080/15parts/60bands", 1920, 1080, 15, 60},
                          {"320x256/15parts/30bands", 320, 256, 15, 30}};
    for (bool shuffled : {false, true}) {
        for (const Case& c : cases) {
            const std::string name = std::string("list/") + (shuffled ? "shuffled/" : "rings/") + c.name;
            benchmark::RegisterBenchmark(name.c_str(), list_frame, shuffled, c.width, c.height, c.parts, c.bands)
                ->Unit(benchmark::kMicrosecond);
        }
    }
    return true;
}();

}  // namespace
