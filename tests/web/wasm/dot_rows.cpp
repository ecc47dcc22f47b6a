// The page's dots drawn 16 bytes of a row at a time (WebAssembly SIMD, from
// the lit sprite's table) give the bytes of splat_dot's one-pixel loop: dots
// of every size from a thousandth of a pixel to wider than 16, in the frame,
// over its edges and cut by bands, over bytes near saturation, with each
// kind of luminance. Guards around the frame must stay untouched. Built with
// Emscripten and run in node by wide_paths.sh; the exit code says whether
// every byte matched.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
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
    return differences == 0 ? 0 : 1;
}
