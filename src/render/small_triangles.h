// The set-up of four small triangles at once, one in each lane, for a frame
// of a fine mesh where most triangles that draw at all cover a pixel or two
// on two or three rows: there scan_triangle's set-up, with its branches on
// random outcomes (which edge is left, which parts have rows, which spans
// are empty), is most of the drawing's work.
//
// A triangle is small when each of its parts has at most cull_rows rows in
// the band. For such a triangle every row it can draw is one of six slots
// (three of the upper part, three of the lower), and the lanes work out
// each slot's row, clipped columns and start values with no branch. Each
// lane repeats exactly what scan_triangle and draw_span compute for its
// triangle, value by value: the same single-precision expressions, the same
// 16.16 conversions with saturation, the same wrapping steps (n steps are
// start + n * step modulo 2^32). So a small triangle's spans, drawn by
// fill_span, give the pixels scan_triangle gives it.
#pragma once
#include <cstdint>

#include "render/raster_scan.h"

namespace raster_detail {

constexpr int small_slots = 2 * cull_rows;

// The slot loop below unrolled in WebAssembly: there the compiler keeps it a
// loop (its body is over the unrolling threshold), with each slot's part and
// step tested at run time and the slot bits gathered one lane at a time.
// There, too, a slot that no small triangle's part reaches (most often the
// third row of a part) is passed over before its columns are worked out.
#if defined(__wasm__)
#define OMBIX_SLOTS_UNROLLED _Pragma("clang loop unroll(full)")
#define OMBIX_SLOT_UNUSED_SKIPPED \
    if (!any(valid & out.small)) continue;
#else
#define OMBIX_SLOTS_UNROLLED
#define OMBIX_SLOT_UNUSED_SKIPPED
#endif

// Four triangles' spans. Lanes that are not small hold garbage, and their
// triangles are drawn by scan_triangle; so do the slots that no small
// triangle draws in.
template <int N>
struct SmallSpans {
    IntLanes small;         // all ones where the triangle is small
    IntLanes rows_in_band;  // what scan_triangle returns for the triangle
    // Slot s: rows upper_lo + s of the upper part for s < cull_rows, then
    // lower_lo + s - cull_rows of the lower part.
    IntLanes row[small_slots];
    IntLanes first_column[small_slots];  // clipped to the frame
    IntLanes end_column[small_slots];    // exclusive, clipped
    FixedLanes start[small_slots][N];    // values at first_column
    FixedLanes step[N];                  // values' step per column
    uint32_t slots[4];                   // small triangle k: bit s set where slot s draws a pixel
};

// Whether any lane of a mask is set.
inline bool any(IntLanes mask) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(reinterpret_cast<__m128i>(mask)) != 0;
#elif defined(__wasm_simd128__)
    return wasm_v128_any_true(reinterpret_cast<v128_t>(mask));
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

// a, b, c, d: rows of a 4 x 4 matrix, turned into its columns.
inline void transpose(Lanes& a, Lanes& b, Lanes& c, Lanes& d) {
    const Lanes t0 = __builtin_shufflevector(a, b, 0, 4, 1, 5);
    const Lanes t1 = __builtin_shufflevector(a, b, 2, 6, 3, 7);
    const Lanes t2 = __builtin_shufflevector(c, d, 0, 4, 1, 5);
    const Lanes t3 = __builtin_shufflevector(c, d, 2, 6, 3, 7);
    a = __builtin_shufflevector(t0, t2, 0, 1, 4, 5);
    b = __builtin_shufflevector(t0, t2, 2, 3, 6, 7);
    c = __builtin_shufflevector(t1, t3, 0, 1, 4, 5);
    d = __builtin_shufflevector(t1, t3, 2, 3, 6, 7);
}

// The spans of the four triangles t (corners sorted by row, as
// scan_triangle takes them) in rows rows (within 6 .. height - 6).
template <int N>
inline __attribute__((always_inline)) void set_up_small(const Corners<N> (&t)[4], RowBand rows, int32_t width,
                                                        SmallSpans<N>& out) {
    // Corner k of each triangle: column x[k], row y[k] and values v[k][m].
    Lanes x[3], y[3], v[3][3];
    for (int k = 0; k < 3; ++k) {
        Lanes l0 = t[0].v[k], l1 = t[1].v[k], l2 = t[2].v[k], l3 = t[3].v[k];
        transpose(l0, l1, l2, l3);
        x[k] = l0;
        v[k][0] = l1;
        v[k][1] = l2;
        v[k][2] = l3;
        y[k] = Lanes{t[0].y[k], t[1].y[k], t[2].y[k], t[3].y[k]};
    }
    const IntLanes row0 = reinterpret_cast<IntLanes>(to_fixed_sat(y[0]));
    const IntLanes row1 = reinterpret_cast<IntLanes>(to_fixed_sat(y[1]));
    const IntLanes row2 = reinterpret_cast<IntLanes>(to_fixed_sat(y[2]));

    // The rows of each part in the band, as scan_triangle has them.
    const IntLanes first = IntLanes{} + rows.begin, last = IntLanes{} + (rows.end - 1);
    const IntLanes upper = y[0] != y[1];
    const IntLanes lower = y[1] != y[2];
    const IntLanes upper_lo = max(row0, first);
    const IntLanes upper_hi = min(row1, last);
    const IntLanes lower_lo = select(row1 >= first, row1 - (row1 < last), first);
    const IntLanes lower_hi = min(row2, last);
    const IntLanes upper_rows = upper & (upper_lo <= upper_hi);
    const IntLanes lower_rows = lower & (row1 < last) & (lower_lo <= lower_hi);
    // Counts in unsigned lanes, which wrap where a part has no rows (its
    // lanes are masked off).
    const auto u = [](IntLanes lanes) { return reinterpret_cast<FixedLanes>(lanes); };
    const FixedLanes upper_count = u(upper_hi) - u(upper_lo);
    const FixedLanes lower_count = u(lower_hi) - u(lower_lo);
    const FixedLanes beyond = FixedLanes{} + static_cast<uint32_t>(cull_rows);
    out.small = ~((upper_rows & (upper_count >= beyond)) | (lower_rows & (lower_count >= beyond)));
    out.rows_in_band = reinterpret_cast<IntLanes>((upper_count + 1u) & u(upper_rows)) +
                       reinterpret_cast<IntLanes>((lower_count + 1u) & u(lower_rows));
    for (uint32_t& slots : out.slots) slots = 0;
    // A group of large triangles only (a large frame) is left to
    // scan_triangle.
    if (!any(out.small)) return;

    // Slopes per row along 0->1, 0->2 and 1->2; corner 1 right of the long
    // edge makes 0->2 the left edge.
    const Lanes dy01 = y[1] - y[0], dy02 = y[2] - y[0], dy12 = y[2] - y[1];
    const Lanes d01 = (x[1] - x[0]) / dy01;
    const Lanes d02 = (x[2] - x[0]) / dy02;
    const Lanes d12 = (x[2] - x[1]) / dy12;
    const IntLanes left_is_01 = ~(d01 > d02);
    const Lanes dl = select(left_is_01, d01, d02);
    const Lanes dr = select(left_is_01, d02, d01);
    const Lanes frac0 = y[0] - __builtin_convertvector(row0, Lanes);
    const Lanes frac1 = y[1] - __builtin_convertvector(row1, Lanes);
    const FixedLanes left_start = fixed(x[0] - frac0 * dl), left_step = fixed(dl);
    const FixedLanes right_start = fixed(x[0] - frac0 * dr), right_step = fixed(dr);
    const FixedLanes lower_start = fixed(x[1] - frac1 * d12), lower_step = fixed(d12);

    // The values along the left edge, along 1->2, and across a row (a flat
    // top takes the slope across from the top edge itself).
    FixedLanes value_start[N], value_step[N], value_lower_start[N], value_lower_step[N];
    Lanes dadx[N];
    const bool flat_top = any(~upper);
    for (int m = 0; m < N; ++m) {
        const Lanes a01 = (v[1][m] - v[0][m]) / dy01;
        const Lanes a02 = (v[2][m] - v[0][m]) / dy02;
        const Lanes a12 = (v[2][m] - v[1][m]) / dy12;
        const Lanes al = select(left_is_01, a01, a02);
        const Lanes ar = select(left_is_01, a02, a01);
        value_start[m] = fixed(v[0][m] - frac0 * al);
        value_step[m] = fixed(al);
        value_lower_start[m] = fixed(v[1][m] - frac1 * a12);
        value_lower_step[m] = fixed(a12);
        dadx[m] = (ar - al) / (dr - dl);
        if (flat_top) dadx[m] = select(upper, dadx[m], (v[1][m] - v[0][m]) / (x[1] - x[0]));
        out.step[m] = fixed(dadx[m]);
    }

    // Rows the edges have stepped when the upper part ends, as in
    // scan_triangle, and so the continuing edge's steps at row j of the
    // lower part: back + j.
    const FixedLanes r0 = reinterpret_cast<FixedLanes>(row0), r1 = reinterpret_cast<FixedLanes>(row1);
    const FixedLanes one = FixedLanes{} + 1u;
    const FixedLanes upper_steps = select(upper, select(row1 >= row0, r1 - r0 + one, FixedLanes{}), one);
    const FixedLanes back = upper_steps - one - r1;
    const IntLanes widths = IntLanes{} + width;

#if defined(__wasm__)
    IntLanes slot_bits{};
#endif
    OMBIX_SLOTS_UNROLLED
    for (int s = 0; s < small_slots; ++s) {
        const bool in_upper = s < cull_rows;
        const uint32_t step_in_part = static_cast<uint32_t>(in_upper ? s : s - cull_rows);
        const FixedLanes uj = u(in_upper ? upper_lo : lower_lo) + step_in_part;
        const IntLanes j = reinterpret_cast<IntLanes>(uj);
        FixedLanes xl_fixed, xr_fixed, l[N];
        IntLanes valid;
        if (in_upper) {
            const FixedLanes n = uj - r0;
            valid = upper_rows & (FixedLanes{} + step_in_part <= upper_count);
            OMBIX_SLOT_UNUSED_SKIPPED
            xl_fixed = left_start + left_step * n;
            xr_fixed = right_start + right_step * n;
            for (int m = 0; m < N; ++m) l[m] = value_start[m] + value_step[m] * n;
        } else {
            // The new edge from corner 1, the continuing one from the top.
            const FixedLanes from_corner1 = uj - r1, on = back + uj;
            valid = lower_rows & (FixedLanes{} + step_in_part <= lower_count);
            OMBIX_SLOT_UNUSED_SKIPPED
            const FixedLanes new_x = lower_start + lower_step * from_corner1;
            xl_fixed = select(left_is_01, new_x, left_start + left_step * on);
            xr_fixed = select(left_is_01, right_start + right_step * on, new_x);
            for (int m = 0; m < N; ++m)
                l[m] = select(left_is_01, value_lower_start[m] + value_lower_step[m] * from_corner1,
                              value_start[m] + value_step[m] * on);
        }
        // draw_span's clipping, and its start values for a slot where a
        // small triangle draws.
        const IntLanes xl = reinterpret_cast<IntLanes>(xl_fixed) >> 16;
        const IntLanes xr = reinterpret_cast<IntLanes>(xr_fixed) >> 16;
        const IntLanes xl_clipped = max(xl, IntLanes{}), xr_clipped = min(xr, widths);
        const IntLanes drawn = valid & out.small & (xl_clipped < xr_clipped);
        if (!any(drawn)) continue;
        out.row[s] = j;
        out.first_column[s] = xl_clipped;
        out.end_column[s] = xr_clipped;
#if defined(__wasm__)
        slot_bits |= drawn & (1 << s);
#else
        for (int k = 0; k < 4; ++k) out.slots[k] |= static_cast<uint32_t>(drawn[k] & 1) << s;
#endif
        const Lanes frac = __builtin_convertvector(reinterpret_cast<IntLanes>(xl_fixed & 0xFFFFu), Lanes);
        const IntLanes cut = xl < IntLanes{};
        const FixedLanes cut_columns = FixedLanes{} - reinterpret_cast<FixedLanes>(xl);
        for (int m = 0; m < N; ++m) {
            const FixedLanes start = l[m] - to_fixed_sat(frac * dadx[m]) + out.step[m];
            out.start[s][m] = start + select(cut, out.step[m] * cut_columns, FixedLanes{});
        }
    }
#if defined(__wasm__)
    __builtin_memcpy(out.slots, &slot_bits, sizeof out.slots);
#endif
}

// Draws slot by slot what set_up_small found for triangle k (a small one).
template <class Rule>
inline __attribute__((always_inline)) void draw_small(const RenderTarget& target, const SmallSpans<Rule::values>& spans,
                                                      int k, const Rule& rule) {
    constexpr int N = Rule::values;
    uint32_t step[N];
    for (int m = 0; m < N; ++m) step[m] = spans.step[m][k];
    for (uint32_t slots = spans.slots[k]; slots != 0; slots &= slots - 1) {
        const int s = __builtin_ctz(slots);
        uint32_t a[N];
        for (int m = 0; m < N; ++m) a[m] = spans.start[s][m][k];
        fill_span(spans.row[s][k], spans.first_column[s][k], spans.end_column[s][k], a, step, rule,
                  target.chunkybuf1, target.zbuf, target.width);
    }
}

}  // namespace raster_detail
