// The wide forms of the per-vertex rotation loops in WebAssembly SIMD, four
// vertices at a time. WebAssembly has no fused multiply-add: each one is
// formed in double precision, where the product of two floats is exact and
// the sum is off by less than 2^-29 of a float's last place, so rounding the
// sum to a float gives the fused result unless the sum lies exactly half-way
// between two floats or below the floats' normal range. Four vertices with
// such a sum anywhere are done again by the one-vertex loop (std::fma).
#include "scene/rotate_wide.h"

#include "base/float3_lanes.h"

#if OMBIX_WASM_WIDE
#include <cstdint>

namespace wide {

using lanes::high_half;
using lanes::join_halves;
using lanes::low_half;
using lanes::Xyz4;

namespace {

// Whether a double sum may not round to the fused result, told from its
// two 32-bit words for four sums at once, accumulated over the sums of four
// vertices and asked once at the end (Doubt::any). Each word is masked and
// offset in its own lane (no shuffle apart of the low and high words), and
// the least of each lane over the sums is kept:
// - half-way between two floats: the low 29 significand bits, all in the low
//   word, are 1 and zeros; (low & 0x1FFFFFFF) - 0x10000000 is then 0, and
//   never else;
// - nonzero and below 2^-126: the high word without its sign lies in
//   1 .. 0x380FFFFF (a nonzero sum of a product of two floats and a float is
//   at least 2^-298 in magnitude, a normal double, so its high word is never
//   0); that word minus 1, unsigned, is then below 0x380FFFFF.
// Infinities and NaNs round as they are (their high word is above both).
class Doubt {
public:
    void add(v128_t low, v128_t high) {
        const v128_t mask = wasm_i32x4_make(0x1FFFFFFF, 0x7FFFFFFF, 0x1FFFFFFF, 0x7FFFFFFF);
        const v128_t offset = wasm_i32x4_make(0x10000000, 1, 0x10000000, 1);
        least_ = wasm_u32x4_min(least_, wasm_i32x4_sub(wasm_v128_and(low, mask), offset));
        least_ = wasm_u32x4_min(least_, wasm_i32x4_sub(wasm_v128_and(high, mask), offset));
    }
    bool any() const {
        const v128_t limit = wasm_i32x4_make(1, 0x380FFFFF, 1, 0x380FFFFF);
        return wasm_v128_any_true(wasm_u32x4_lt(least_, limit));
    }

private:
    v128_t least_ = wasm_i32x4_splat(-1);
};

// a * b + c rounded once, on four floats, b the same float in every lane
// and widened to double once for the loop; the sums are told to doubt.
inline __attribute__((always_inline)) v128_t fused(v128_t a, v128_t wide_b, v128_t c, Doubt& doubt) {
    const v128_t low = wasm_f64x2_add(wasm_f64x2_mul(low_half(a), wide_b), low_half(c));
    const v128_t high = wasm_f64x2_add(wasm_f64x2_mul(high_half(a), wide_b), high_half(c));
    doubt.add(low, high);
    return join_halves(low, high);
}

// -a * b + c rounded once: c - a * b, the same value, as the exact product
// only changes its sign (NaNs aside, whose sign WebAssembly leaves open).
inline __attribute__((always_inline)) v128_t fused_negated(v128_t a, v128_t wide_b, v128_t c, Doubt& doubt) {
    const v128_t low = wasm_f64x2_sub(low_half(c), wasm_f64x2_mul(low_half(a), wide_b));
    const v128_t high = wasm_f64x2_sub(high_half(c), wasm_f64x2_mul(high_half(a), wide_b));
    doubt.add(low, high);
    return join_halves(low, high);
}

// The rotation's sines and cosines: as floats for the products rounded on
// their own, widened for the fused ones.
struct Turn4 {
    v128_t sx, sy, sz, cx, cy, cz;
    v128_t wide_sx, wide_sy, wide_sz, wide_cx, wide_cy, wide_cz;
};

Turn4 broadcast(const Rotation& r) {
    return Turn4{wasm_f32x4_splat(r.sines[0]),   wasm_f32x4_splat(r.sines[1]),   wasm_f32x4_splat(r.sines[2]),
                 wasm_f32x4_splat(r.cosines[0]), wasm_f32x4_splat(r.cosines[1]), wasm_f32x4_splat(r.cosines[2]),
                 wasm_f64x2_splat(r.sines[0]),   wasm_f64x2_splat(r.sines[1]),   wasm_f64x2_splat(r.sines[2]),
                 wasm_f64x2_splat(r.cosines[0]), wasm_f64x2_splat(r.cosines[1]), wasm_f64x2_splat(r.cosines[2])};
}

// rotate_vec on four vectors: about z, then x, then y; in each component the
// first product rounded on its own, the second fused into it. Inlined into
// each loop, so the sums' doubt and the vectors stay in registers.
//
// Upright: no turn about z (its sine 0, its cosine 1), as the viewer's
// object always has. The fused products of that turn, with 0 and 1, are
// then exact (a zero, the value itself, or NaN), so the product and the sum
// rounded on their own give the fused result: two floats' sums instead of two
// in double precision.
template <bool Upright>
inline __attribute__((always_inline)) Xyz4 turn(const Turn4& t, const Xyz4& v, Doubt& doubt) {
    v128_t x1, y1;
    if constexpr (Upright) {
        x1 = wasm_f32x4_sub(wasm_f32x4_mul(v.x, t.cz), wasm_f32x4_mul(v.y, t.sz));
        y1 = wasm_f32x4_add(wasm_f32x4_mul(v.y, t.cz), wasm_f32x4_mul(v.x, t.sz));
    } else {
        x1 = fused_negated(v.y, t.wide_sz, wasm_f32x4_mul(v.x, t.cz), doubt);
        y1 = fused(v.y, t.wide_cz, wasm_f32x4_mul(v.x, t.sz), doubt);
    }
    const v128_t y2 = fused(v.z, t.wide_sx, wasm_f32x4_mul(y1, t.cx), doubt);
    const v128_t z2 = fused_negated(y1, t.wide_sx, wasm_f32x4_mul(v.z, t.cx), doubt);
    const v128_t x3 = fused_negated(z2, t.wide_sy, wasm_f32x4_mul(x1, t.cy), doubt);
    const v128_t z3 = fused(z2, t.wide_cy, wasm_f32x4_mul(x1, t.sy), doubt);
    return Xyz4{x3, y2, z3};
}

inline bool upright(const Rotation& r) { return r.sines[2] == 0.0f && r.cosines[2] == 1.0f; }

// cut_thousandths on four values: v * 1000 + 0.5 truncated to a 32-bit
// integer (the saturating conversion: NaN 0, values beyond the range the
// nearest end), back to float, times 0.001.
inline v128_t cut_thousandths(v128_t v) {
    const v128_t scaled = wasm_f32x4_add(wasm_f32x4_mul(v, wasm_f32x4_splat(1000.0f)), wasm_f32x4_splat(0.5f));
    const v128_t whole = wasm_f32x4_convert_i32x4(wasm_i32x4_trunc_sat_f32x4(scaled));
    return wasm_f32x4_mul(whole, wasm_f32x4_splat(0.001f));
}

// z * -0.9 + 128 in double precision, rounded to float.
inline v128_t depth_of(v128_t z) {
    const v128_t factor = wasm_f64x2_splat(-0.9), offset = wasm_f64x2_splat(128.0);
    const v128_t low = wasm_f64x2_add(wasm_f64x2_mul(low_half(z), factor), offset);
    const v128_t high = wasm_f64x2_add(wasm_f64x2_mul(high_half(z), factor), offset);
    return join_halves(low, high);
}

// The loops over groups of four vertices; each returns where the groups end.
template <bool Upright>
int32_t project_groups(const Rotation& rotation, const Projection& frame, const Float3* source, Float3* destination,
                       int32_t begin, int32_t end) {
    const Turn4 t = broadcast(rotation);
    const v128_t x_scale = wasm_f32x4_splat(frame.x_scale), x_centre = wasm_f32x4_splat(frame.x_centre);
    const v128_t y_scale = wasm_f32x4_splat(frame.y_scale), y_centre = wasm_f32x4_splat(frame.y_centre);
    const v128_t eye = wasm_f32x4_splat(250.0f);
    int32_t i = begin;
    for (; end - i >= 4; i += 4) {
        Doubt doubt;
        const Xyz4 p = turn<Upright>(t, lanes::load4(source + i), doubt);
        if (doubt.any()) {
            rotate_project_range_portable(rotation, frame, source, destination, i, i + 4);
            continue;
        }
        // project(): the perspective divide by z + 250, the frame's scale and
        // centre, the depth value in double precision, each cut to thousandths.
        const v128_t w = wasm_f32x4_add(p.z, eye);
        const v128_t sx =
            wasm_f32x4_add(wasm_f32x4_mul(wasm_f32x4_div(wasm_f32x4_mul(eye, p.x), w), x_scale), x_centre);
        const v128_t sy =
            wasm_f32x4_add(wasm_f32x4_mul(wasm_f32x4_div(wasm_f32x4_mul(eye, p.y), w), y_scale), y_centre);
        lanes::store4(destination + i, Xyz4{cut_thousandths(sx), cut_thousandths(sy), cut_thousandths(depth_of(p.z))});
    }
    return i;
}

template <bool Upright>
int32_t normal_groups(const Rotation& rotation, const Float3* source, Float3* destination, int32_t begin,
                      int32_t end) {
    const Turn4 t = broadcast(rotation);
    int32_t i = begin;
    for (; end - i >= 4; i += 4) {
        Doubt doubt;
        const Xyz4 n = turn<Upright>(t, lanes::load4(source + i), doubt);
        if (doubt.any()) {
            rotate_normal_range_portable(rotation, source, destination, i, i + 4);
            continue;
        }
        lanes::store4(destination + i, n);
    }
    return i;
}

}  // namespace

void rotate_project_range(const Rotation& rotation, const Projection& frame, const Float3* source,
                          Float3* destination, int32_t begin, int32_t end) {
    const int32_t i = upright(rotation) ? project_groups<true>(rotation, frame, source, destination, begin, end)
                                        : project_groups<false>(rotation, frame, source, destination, begin, end);
    rotate_project_range_portable(rotation, frame, source, destination, i, end);
}

void rotate_normal_range(const Rotation& rotation, const Float3* source, Float3* destination, int32_t begin,
                         int32_t end) {
    const int32_t i = upright(rotation) ? normal_groups<true>(rotation, source, destination, begin, end)
                                        : normal_groups<false>(rotation, source, destination, begin, end);
    rotate_normal_range_portable(rotation, source, destination, i, end);
}

}  // namespace wide

#endif
