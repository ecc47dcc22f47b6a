// Frame composition timed per style and background at two frame sizes, on a
// generated torus of a few thousand quadrilaterals.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "core/startup.h"
#include "core/vars.h"
#include "render/compose.h"
#include "render/dots.h"
#include "render/passes.h"
#include "render/target.h"
#include "scene/prepare.h"
#include "scene/rotate.h"
#include "scene/scene.h"
#include "scene/texture.h"

namespace {

constexpr int torus_rings = 64;  // around the main axis
constexpr int torus_sides = 48;  // around the tube

// A torus of torus_rings x torus_sides quadrilaterals, put into the scene as
// the object reader would (points and the polygon stream).
void make_torus() {
    const int vertices = torus_rings * torus_sides;
    auto* points = static_cast<Float3*>(std::malloc(vertices * sizeof(Float3)));
    for (int i = 0; i < torus_rings; ++i) {
        const double a = 2.0 * M_PI * i / torus_rings;
        for (int j = 0; j < torus_sides; ++j) {
            const double b = 2.0 * M_PI * j / torus_sides;
            const double radius = 2.0 + 0.8 * std::cos(b);
            points[i * torus_sides + j] = {static_cast<float>(radius * std::cos(a)),
                                           static_cast<float>(0.8 * std::sin(b)),
                                           static_cast<float>(radius * std::sin(a))};
        }
    }
    std::vector<uint16_t> words;
    for (int i = 0; i < torus_rings; ++i) {
        for (int j = 0; j < torus_sides; ++j) {
            const int i1 = (i + 1) % torus_rings, j1 = (j + 1) % torus_sides;
            words.insert(words.end(), {4, static_cast<uint16_t>(i * torus_sides + j),
                                       static_cast<uint16_t>(i * torus_sides + j1),
                                       static_cast<uint16_t>(i1 * torus_sides + j1),
                                       static_cast<uint16_t>(i1 * torus_sides + j), 1});
        }
    }
    auto* polys = static_cast<uint16_t*>(std::malloc(words.size() * 2));
    std::memcpy(polys, words.data(), words.size() * 2);
    scene.lwopoints = points;
    scene.pntssize = vertices * 12;
    scene.lwopolys = polys;
    scene.polssize = static_cast<int32_t>(words.size() * 2);
}

// Frame buffers of the given size, owned here for the length of a benchmark.
struct Buffers {
    std::vector<uint8_t> chunky_a, chunky_b;
    std::vector<uint16_t> depth;
    Buffers(int32_t width, int32_t height)
        : chunky_a(static_cast<std::size_t>(width) * height),
          chunky_b(chunky_a.size()),
          depth(chunky_a.size()) {
        render_target = {width, height, chunky_a.data(), chunky_b.data(), depth.data()};
        viewer_vars.width = width;
        viewer_vars.height = height;
    }
    ~Buffers() { render_target = RenderTarget{}; }
};

// The object and its tables, prepared for a frame of the given size. Runs
// before the frame buffers are installed: the reset releases whatever
// render_target holds.
void set_up(int32_t width, int32_t height) {
    reset_all_subsystems();
    render_target.width = width;
    render_target.height = height;
    make_torus();
    alloc_work_arrays();
    envmapbuf = static_cast<uint8_t*>(std::malloc(envmapsize));
    for (int32_t i = 0; i < envmapsize; ++i) envmapbuf[i] = static_cast<uint8_t>((i & 0xFF) ^ (i >> 8));
    dot_sprite = static_cast<uint8_t*>(std::malloc(dot_sprite_bytes));
    prepare_object();
}

void compose(benchmark::State& state, int32_t style, int32_t clear_style, int32_t width, int32_t height) {
    set_up(width, height);
    viewer_vars.obj_style = style;
    viewer_vars.clear_style = clear_style;
    viewer_vars.rotate_speed = 3.0;
    {
        Buffers buffers(width, height);
        for (auto _ : state) {
            style_handlers[style]();
            benchmark::DoNotOptimize(render_target.chunkybuf1[0]);
            benchmark::ClobberMemory();
            view_angles.auto_angle += viewer_vars.rotate_speed;
            std::swap(render_target.chunkybuf1, render_target.chunkybuf2);
        }
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
    reset_all_subsystems();
}

const char* const style_names[7] = {"effect", "envmap", "texturemap", "lightsourced",
                                    "phong", "zlight", "dots"};
const char* const background_names[4] = {"clear", "fade", "blur", "rising"};

// Every style over every background, at 320 x 256 and 640 x 512.
const bool registered = [] {
    const std::pair<int32_t, int32_t> sizes[] = {{320, 256}, {640, 512}};
    for (auto [width, height] : sizes) {
        for (int32_t style = 0; style < 7; ++style) {
            for (int32_t background = 0; background < 4; ++background) {
                const std::string name = std::string("compose/") + style_names[style] + "/" +
                                         background_names[background] + "/" + std::to_string(width) + "x" +
                                         std::to_string(height);
                benchmark::RegisterBenchmark(name.c_str(), compose, style, background, width, height)
                    ->Unit(benchmark::kMicrosecond);
            }
        }
    }
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
