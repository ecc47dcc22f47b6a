// The page's dots as the native build draws them. The set-up's first sprite
// column and row are step * (1 - fraction) rounded once and cut, as the
// fused multiply-add gives them, also where a product and a difference
// rounded each on its own would come out one more. Dots drawn 16 bytes of a
// row at a time (WebAssembly SIMD, from the lit sprite's table) give the
// bytes of splat_dot's one-pixel loop: dots
// of every size from a thousandth of a pixel to wider than 16, in the frame,
// over its edges and cut by bands, over bytes near saturation, with each
// kind of luminance. Guards around the frame must stay untouched. Built with
// Emscripten and run in node by wide_paths.sh; the exit code says whether
// every byte matched.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <iterator>
#include <random>
#include <utility>
#include <vector>

#include "render/dots.h"
#include "render/target.h"

namespace {

constexpr int32_t guard = 64;
constexpr uint8_t guard_byte = 0xA5;

// A frame with guard bytes before and after it.
struct Buffer {
    std::vector<uint8_t> bytes;
    RenderTarget target;
    Buffer(int32_t width, int32_t height) : bytes(static_cast<std::size_t>(width) * height + 2 * guard, guard_byte) {
        target.width = width;
        target.height = height;
        target.chunkybuf1 = bytes.data() + guard;
    }
};

// Dots just off the left edge whose first sprite column lies a hair below
// an integer, and ordinary places and sizes, at three heights: the set-up's
// columns and rows against std::fma (the page's exact emulation). Returns
// the number of values that differ.
int set_up_differences() {
    struct Case {
        double x, r;
    };
    const Case cases[] = {
        {0x1.f0d1972e28a1fp+0, 0x1.5868cb971450fp+1}, {0x1.5e88cdae4adbep-1, 0x1.9f4466d7256dep+0},
        {0x1.ac56278ed8ffap-1, 0x1.c62b13c76c7fcp+0}, {0x1.6af983f5276a2p-2, 0x1.b57cc1fa93b5p-1},
        {0x1.1852e9e8c3612p-2, 0x1.8c2974f461b08p-1}, {0x1.a789af2b11cd6p-1, 0x1.e789af2b11cd5p-1},
        {0x1.29357fbcf9cd4p-3, 0x1.ca4d5fef3e734p-1}, {0x1.d17d6ffcea41ep-1, 0x1.a8beb7fe7520ep+0},
        {100.5, 2.0}, {100.25, 1.0}, {17.3, 1.7}, {-2.5, 3.0}, {319.9, 2.5}, {40.0, 0.75},
    };
    int differences = 0;
    for (const Case& c : cases) {
        for (const double y : {30.375, 100.7, 7.5}) {
            DotRun run;
            const double step = std::trunc(32.0 / c.r * 65536.0);
            const double left = c.x - c.r, top = y - c.r;
            const double fx = left - static_cast<int32_t>(left);
            const double fy = top - static_cast<int32_t>(top);
            // Rows above row 6 are passed over by whole steps.
            const int64_t skipped = 6 - static_cast<int32_t>(top) > 0 ? 6 - static_cast<int32_t>(top) : 0;
            const bool drawn = set_up_dot(320, 256, c.x, y, c.r, run);
            if (!drawn || run.u_start != static_cast<int64_t>(std::fma(-fx, step, step)) ||
                run.v != static_cast<int64_t>(std::fma(-fy, step, step)) + skipped * static_cast<int64_t>(step)) {
                if (differences++ < 10) std::printf("set-up differs: %a, %a r %a\n", c.x, y, c.r);
            }
        }
    }
    std::printf("dot set-up against the fused multiply-add: %d of %zu dots differ\n", differences,
                3 * std::size(cases));
    return differences;
}

// set_up_dots (two dots at a time in lanes where it can) against
// set_up_dot one at a time: ordinary dots at random, and beside them in the
// same pairs dots over every edge, cut by the rows kept clear, tiny and huge,
// near an integer column, not finite, not positive and far off, in batches of
// odd and even lengths. Returns the number of dots that differ.
int set_up_lanes_differences(std::mt19937& random) {
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    const double inf = INFINITY, nan = NAN;
    const PlacedDot awkward[] = {
        {-3.0, 100.0, 2.5},      {318.7, 100.0, 3.0},    {160.0, 2.0, 4.0},       {160.0, 253.5, 4.0},
        {160.0, -20.0, 3.0},     {160.0, 300.0, 3.0},    {160.0, 128.0, 0x1p-6},  {160.0, 128.0, 0x1p-7},
        {160.0, 128.0, 1024.0},  {160.0, 128.0, 1500.0}, {0x1.f0d1972e28a1fp+0, 30.375, 0x1.5868cb971450fp+1},
        {100.5, 100.7, 2.0},     {nan, 50.0, 2.0},       {50.0, inf, 2.0},        {50.0, 50.0, nan},
        {50.0, 50.0, 0.0},       {50.0, 50.0, -2.0},     {0x1p24, 50.0, 2.0},     {50.0, -0x1p24 + 1.0, 2.0},
        {-1e12, 50.0, 2.0},      {-0.4, 6.3, 0.5},       {319.9, 249.9, 0.1},
    };
    int differences = 0;
    long compared = 0;
    for (const auto& size : {std::pair{320, 256}, std::pair{97, 61}}) {
        const int32_t width = size.first, height = size.second;
        for (int trial = 0; trial < 300; ++trial) {
            const int32_t count = 1 + trial % 64;
            PlacedDot places[64];
            for (int32_t i = 0; i < count; ++i) {
                if ((i + trial) % 5 == 0) {
                    places[i] = awkward[(i + trial) % std::size(awkward)];
                    continue;
                }
                const double r = trial % 3 == 0 ? 0.02 + unit(random) * 3.0 : 0.5 + unit(random) * 40.0;
                places[i] = PlacedDot{-30.0 + unit(random) * (width + 60), -30.0 + unit(random) * (height + 60), r};
            }
            DotRun runs[64];
            uint8_t drawn[64];
            set_up_dots(width, height, places, count, runs, drawn);
            for (int32_t i = 0; i < count; ++i) {
                DotRun one;
                const bool one_drawn = set_up_dot(width, height, places[i].x, places[i].y, places[i].r, one);
                const bool same = one_drawn == (drawn[i] != 0) &&
                                  (!one_drawn || (one.start == runs[i].start && one.rows == runs[i].rows &&
                                                  one.count == runs[i].count && one.step == runs[i].step &&
                                                  one.u_start == runs[i].u_start && one.v == runs[i].v &&
                                                  one.row == runs[i].row));
                ++compared;
                if (!same && differences++ < 10)
                    std::printf("set-up in lanes differs: %a, %a r %a in %dx%d\n", places[i].x, places[i].y,
                                places[i].r, width, height);
            }
        }
    }
    std::printf("dots set up in lanes against one at a time: %d of %ld differ\n", differences, compared);
    return differences;
}

}  // namespace

int main() {
    std::vector<uint8_t> sprite(dot_sprite_bytes);
    make_dot_sprite(sprite.data());
    std::mt19937 random(20261221);
    std::uniform_real_distribution<double> unit(0.0, 1.0);
    std::uniform_int_distribution<int> byte(0, 255);
    const int32_t sizes[][2] = {{97, 61}, {320, 256}, {16, 16}};
    const int32_t luminances[] = {65536, 3 * 65536, 40000, 0, 1 << 30, -65536};
    static LitDotSprite lit;
    const int set_up = set_up_differences() + set_up_lanes_differences(random);
    int differences = 0;
    long frames = 0, dots = 0;
    for (const auto& size : sizes) {
        const int32_t width = size[0], height = size[1];
        for (int32_t lum : luminances) {
            light_dot_sprite(sprite.data(), lum, lit);
            for (int trial = 0; trial < 400; ++trial) {
                Buffer wide(width, height), plain(width, height);
                // Background bytes, many of them near saturation.
                for (int32_t i = 0; i < width * height; ++i) {
                    const int b = byte(random);
                    wide.target.chunkybuf1[i] = plain.target.chunkybuf1[i] = static_cast<uint8_t>(b < 128 ? b : 255 - b / 8);
                }
                // The whole frame, or a band of its rows.
                RowBand band{0, height};
                if (trial % 3 != 0) {
                    const int32_t a = static_cast<int32_t>(unit(random) * height);
                    const int32_t b = static_cast<int32_t>(unit(random) * height);
                    band = RowBand{a < b ? a : b, (a < b ? b : a) + 1};
                }
                const int64_t first = static_cast<int64_t>(band.begin) * width;
                const int64_t end = static_cast<int64_t>(band.end < height ? band.end : height) * width;
                for (int d = 0; d < 20; ++d) {
                    const double x = -24.0 + unit(random) * (width + 48);
                    const double y = -12.0 + unit(random) * (height + 24);
                    // Around 16 pixels wide, tiny (whose steps through the
                    // sprite are huge), and any size up to 25 pixels.
                    const double r = d % 4 == 0   ? 6.5 + unit(random) * 3.0
                                     : d % 4 == 1 ? 0.001 + unit(random) * 0.05
                                                  : 0.2 + unit(random) * 12.0;
                    DotRun run;
                    if (set_up_dot(width, height, x, y, r, run)) draw_dot_run(wide.target, lit, run, first, end);
                    splat_dot(plain.target, sprite.data(), lum, x, y, r, band);
                    ++dots;
                }
                ++frames;
                bool guards_intact = true;
                for (int32_t i = 0; i < guard; ++i)
                    guards_intact = guards_intact && wide.bytes[i] == guard_byte && wide.bytes[wide.bytes.size() - 1 - i] == guard_byte;
                if ((!guards_intact || wide.bytes != plain.bytes) && differences++ < 10)
                    std::printf("differs: %dx%d luminance %d trial %d band %d..%d\n", width, height, lum, trial,
                                band.begin, band.end);
            }
        }
    }
    // Dots so small that the sprite columns of the lanes past their pixels,
    // stepped in 32 bits, wrap round into the sprite: those lanes must add
    // nothing.
    light_dot_sprite(sprite.data(), 65536, lit);
    int wrapping = 0;
    for (int i = 0; i < 20000 && wrapping < 40; ++i) {
        const double r = 0.0005 + i * 3e-7;
        const double step = std::trunc(32.0 / r * 65536.0);
        const double x = 40.0 + 1.0 - (0.25 + 0.5 * unit(random)) * 4194304.0 / step + r;
        DotRun run;
        if (!set_up_dot(97, 61, x, 30.0, r, run)) continue;
        bool wraps = false;
        for (int64_t c = run.count; c < 16; ++c) {
            const uint32_t u = static_cast<uint32_t>(run.u_start + c * static_cast<int64_t>(run.step));
            wraps = wraps || (u >> 16 >= 1 && u >> 16 < 64);
        }
        if (!wraps) continue;
        ++wrapping;
        Buffer wide(97, 61), plain(97, 61);
        draw_dot_run(wide.target, lit, run, 0, 97 * 61);
        splat_dot(plain.target, sprite.data(), 65536, x, 30.0, r);
        ++frames;
        if (wide.bytes != plain.bytes && differences++ < 10) std::printf("differs: a dot of size %g\n", r);
    }
    if (wrapping < 40) {
        std::printf("only %d dots whose lanes wrap\n", wrapping);
        ++differences;
    }
    std::printf("dots drawn 16 bytes at a time against one at a time: %d of %ld frames differ (%ld dots)\n",
                differences, frames, dots);
    return differences == 0 && set_up == 0 ? 0 : 1;
}
