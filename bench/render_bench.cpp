// Frame composition timed per style and background at two frame sizes, on a
// generated torus of a few thousand quadrilaterals.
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
#include "scene/scene.h"
#include "scene/texture.h"

namespace {

// Times whole frames of a generated torus, one benchmark for each pairing of style, background and
// size. The cases are registered while the program's statics are initialised, so the library knows
// them before main runs. Each call of compose builds its own FrameSetUp, which owns the settings,
// the renderer and the buffers, so no angle or picture carries over from one case to the next.
constexpr int torus_rings = 64;  // around the main axis
constexpr int torus_sides = 48;  // around the tube

// A torus of torus_rings x torus_sides quadrilaterals, as the object reader
// gives it (points and the polygon stream).
LwobObject make_torus() {
    LwobObject torus;
    for (int i = 0; i < torus_rings; ++i) {
        const double a = 2.0 * M_PI * i / torus_rings;
        for (int j = 0; j < torus_sides; ++j) {
            const double b = 2.0 * M_PI * j / torus_sides;
            // Distance from the main axis: 2.8 at b = 0 and 1.2 at b = pi, so the hole stays open.
            const double radius = 2.0 + 0.8 * std::cos(b);
            torus.points.push_back({static_cast<float>(radius * std::cos(a)), static_cast<float>(0.8 * std::sin(b)),
                                    static_cast<float>(radius * std::sin(a))});
        }
    }
    for (int i = 0; i < torus_rings; ++i) {
        for (int j = 0; j < torus_sides; ++j) {
            // The last ring and side join the first: i = 63 gives i1 = 0. Without the wrap the
            // indices would run past the last point, 63 * 48 + 47 = 3071.
            const int i1 = (i + 1) % torus_rings, j1 = (j + 1) % torus_sides;
            torus.polys.insert(torus.polys.end(), {4, static_cast<uint16_t>(i * torus_sides + j),
                                                   static_cast<uint16_t>(i * torus_sides + j1),
                                                   static_cast<uint16_t>(i1 * torus_sides + j1),
                                                   static_cast<uint16_t>(i1 * torus_sides + j), 1});
        }
    }
    // Sizes in bytes: 3072 points of 12 bytes, and 3072 polygons of six two-byte words, each come
    // to 36864.
    torus.pntssize = static_cast<int32_t>(torus.points.size() * 12);
    torus.polssize = static_cast<int32_t>(torus.polys.size() * 2);
    return torus;
}

// A renderer with the prepared torus, a patterned texture, the dot tables
// and frame buffers of the size, made for one benchmark. One band, on the
// calling thread.
struct FrameSetUp {
    FrameSetUp(int32_t width, int32_t height)
        : chunky_a(static_cast<std::size_t>(width) * static_cast<std::size_t>(height)),
          chunky_b(chunky_a.size()),
          depth(chunky_a.size()) {
        vars.width = width;
        vars.height = height;
        RenderTarget& target = renderer.target;
        // The target keeps bare pointers into the vectors, so these must not be resized while the
        // renderer draws.
        target = {width, height, chunky_a.data(), chunky_b.data(), depth.data()};
        SceneData loaded;
        if (install_object(make_torus(), loaded).failed() || alloc_work_arrays(loaded).failed()) std::abort();
        renderer.install(loaded);
        Texture& texture = renderer.texture;
        texture.envmapbuf.reset(static_cast<uint8_t*>(std::malloc(envmapsize)));
        if (!texture.envmapbuf || renderer.make_dots().failed()) std::abort();
        // Each run of 256 bytes holds every value once, in an order that changes from run to run:
        // i = 0x0305 gives 5 ^ 3 = 6.
        for (int32_t i = 0; i < envmapsize; ++i) texture.envmapbuf.get()[i] = static_cast<uint8_t>((i & 0xFF) ^ (i >> 8));
    }

    // The order of the members matters: vars must exist before renderer is made from it, and
    // chunky_a before the two buffers that take their size from it.
    ViewerVars vars = builtin_vars;
    Renderer renderer{vars};
    std::vector<uint8_t> chunky_a, chunky_b;
    std::vector<uint16_t> depth;
};

void compose(benchmark::State& state, int32_t style, int32_t clear_style, int32_t width, int32_t height) {
    // Built ahead of the loop, so the set-up is not part of the measured time.
    auto set_up = std::make_unique<FrameSetUp>(width, height);
    set_up->vars.obj_style = style;
    set_up->vars.clear_style = clear_style;
    set_up->vars.rotate_speed = 3.0;
    Renderer& renderer = set_up->renderer;
    RenderTarget& target = renderer.target;
    for (auto _ : state) {
        renderer.render();
        benchmark::DoNotOptimize(target.chunkybuf1[0]);
        benchmark::ClobberMemory();
        renderer.view.auto_angle += set_up->vars.rotate_speed;
        // The frame just drawn becomes the previous one, which the fade and the blurs read;
        // without the swap they would work on the same untouched buffer every time.
        std::swap(target.chunkybuf1, target.chunkybuf2);
    }
    state.counters["fps"] = benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Indexed by the style number handed to compose, so the order must follow the numbering of the
// styles; the same goes for the backgrounds below.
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
    // The value has no use of its own: initialising a constant is what makes the lambda run before
    // main.
    return true;
}();

}  // namespace

BENCHMARK_MAIN();
