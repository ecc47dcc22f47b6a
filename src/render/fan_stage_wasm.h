// The staging of the fan table's triangles in WebAssembly SIMD, four lanes
// at a time, two to each group of the table: the corners gathered from the
// points, the facing test and the band's rows tested in the lanes with the
// same single-precision expressions as the one-triangle loop, the kept
// triangles packed to the front of each lane set with a byte shuffle and
// stored at once. What it stages is what that loop stages, in the same
// order.
#pragma once
#include "base/cpu_features.h"

#if OMBIX_WASM_WIDE
#include <wasm_simd128.h>

#include <cstdint>

#include "base/types.h"
#include "render/fan_table.h"

namespace fan_stage {

// Where the staged triangles go: each one's polygon (where its corners
// begin in the stream), vertex numbers, columns and rows, with room for a
// whole group past the last place.
struct Staging {
    uint32_t* polygon;
    int32_t* vertex[3];
    float* x[3];
    float* y[3];
};

// For each mask of four lanes, the byte shuffle that packs the set lanes'
// words to the front (the rest take lane 0).
struct PackBytes {
    uint8_t bytes[16][16];
};

constexpr PackBytes make_pack_bytes() {
    PackBytes pack{};
    for (int mask = 0; mask < 16; ++mask) {
        int kept = 0;
        for (int lane = 0; lane < 4; ++lane) {
            if (!((mask >> lane) & 1)) continue;
            for (int b = 0; b < 4; ++b) pack.bytes[mask][4 * kept + b] = static_cast<uint8_t>(4 * lane + b);
            ++kept;
        }
        for (int b = 4 * kept; b < 16; ++b) pack.bytes[mask][b] = static_cast<uint8_t>(b % 4);
    }
    return pack;
}

inline constexpr PackBytes pack_bytes = make_pack_bytes();

// Columns and rows of points[corner[0..3]]: each point's pair is one 8-byte
// load, two points to a vector.
inline void gather(const Float3* points, const uint16_t* corner, v128_t& x, v128_t& y) {
    const v128_t first = wasm_v128_load64_lane(points + corner[1], wasm_v128_load64_zero(points + corner[0]), 1);
    const v128_t second = wasm_v128_load64_lane(points + corner[3], wasm_v128_load64_zero(points + corner[2]), 1);
    x = wasm_i32x4_shuffle(first, second, 0, 2, 4, 6);
    y = wasm_i32x4_shuffle(first, second, 1, 3, 5, 7);
}

// The four lanes of mask packed to the front, stored at at.
inline void store_packed(void* at, v128_t lanes, v128_t shuffle) {
    wasm_v128_store(at, wasm_i8x16_swizzle(lanes, shuffle));
}

// Stages the table's triangles from next on, a group at a time, while room
// for a whole group is left; staged is the count so far, and the new count
// on return. front_kept, back_kept: whether front and back faces are drawn;
// last_faced: the outcome of the triangle before, which a triangle that
// continues its polygon takes. Returns the first triangle not looked at.
inline int64_t stage_groups(const FanTable& fans, const Float3* points, bool front_kept, bool back_kept,
                            bool& last_faced, float top, float end, int64_t next, int& staged, int room,
                            const Staging& out) {
    const v128_t top_row = wasm_f32x4_splat(top), end_row = wasm_f32x4_splat(end);
    const uint32_t front_mask = front_kept ? 0xFFu : 0u;
    const uint32_t back_mask = back_kept ? 0xFFu : 0u;
    const uint8_t* const continues = fans.continues();
    const uint32_t* const polygons = fans.polygon();
    const int64_t count = fans.count();
    int at = staged;
    for (; next < count && at <= room - FanTable::group; next += FanTable::group) {
        v128_t v[2][3], x[2][3], y[2][3];
        uint32_t front = 0, outside = 0;
        for (int half = 0; half < 2; ++half) {
            for (int k = 0; k < 3; ++k) {
                const uint16_t* const corner = fans.corner(k) + next + 4 * half;
                v[half][k] = wasm_u32x4_load16x4(corner);
                gather(points, corner, x[half][k], y[half][k]);
            }
            const v128_t(&hx)[3] = x[half];
            const v128_t(&hy)[3] = y[half];
            const auto all3 = [](v128_t a, v128_t b, v128_t c) { return wasm_v128_and(wasm_v128_and(a, b), c); };
            const v128_t across = wasm_f32x4_mul(wasm_f32x4_sub(hx[1], hx[0]), wasm_f32x4_sub(hy[2], hy[0]));
            const v128_t down = wasm_f32x4_mul(wasm_f32x4_sub(hy[1], hy[0]), wasm_f32x4_sub(hx[2], hx[0]));
            front |= static_cast<uint32_t>(wasm_i32x4_bitmask(wasm_f32x4_gt(across, down))) << (4 * half);
            const v128_t above =
                all3(wasm_f32x4_lt(hy[0], top_row), wasm_f32x4_lt(hy[1], top_row), wasm_f32x4_lt(hy[2], top_row));
            const v128_t below =
                all3(wasm_f32x4_ge(hy[0], end_row), wasm_f32x4_ge(hy[1], end_row), wasm_f32x4_ge(hy[2], end_row));
            outside |= static_cast<uint32_t>(wasm_i32x4_bitmask(wasm_v128_or(above, below))) << (4 * half);
        }
        uint32_t faced = (front & front_mask) | (~front & back_mask & 0xFFu);
        // Triangles that continue a polygon take the outcome of the one
        // before, in order.
        const uint32_t continued = continues[next / FanTable::group];
        if (continued != 0) {
            uint32_t before = last_faced ? 1u : 0u;
            for (int r = 0; r < FanTable::group; ++r) {
                if ((continued >> r) & 1) faced = (faced & ~(1u << r)) | (before << r);
                before = (faced >> r) & 1;
            }
        }
        last_faced = (faced >> 7) & 1;
        const uint32_t present = count - next >= FanTable::group ? 0xFFu : (1u << (count - next)) - 1u;
        const uint32_t kept = faced & ~outside & present;
        for (int half = 0; half < 2; ++half) {
            const uint32_t lanes = (kept >> (4 * half)) & 0xFu;
            const v128_t shuffle = wasm_v128_load(pack_bytes.bytes[lanes]);
            for (int k = 0; k < 3; ++k) {
                store_packed(out.vertex[k] + at, v[half][k], shuffle);
                store_packed(out.x[k] + at, x[half][k], shuffle);
                store_packed(out.y[k] + at, y[half][k], shuffle);
            }
            store_packed(out.polygon + at, wasm_v128_load(polygons + next + 4 * half), shuffle);
            at += __builtin_popcount(lanes);
        }
    }
    staged = at;
    return next;
}

}  // namespace fan_stage

#endif
