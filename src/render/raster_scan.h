// The one scan-conversion algorithm behind the four triangle fillers. A filler
// is this algorithm with its list of interpolated values (depth first) and its
// pixel rule; see raster.cpp.
//
// A corner's column and its values travel together in the four lanes of one
// vector (column in lane 0, the values in lanes 1 .. 3), so that the edge
// slopes, their 16.16 forms and the start values of a triangle are a few
// vector operations. Each lane computes exactly the single-precision
// expression of its value alone: a lane is an ordinary float.
#pragma once
#include <cstdint>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#elif defined(__wasm_simd128__)
#include <wasm_simd128.h>
#endif

#include "render/row_band.h"
#include "render/raster.h"
#include "render/target.h"

namespace raster_detail {

typedef float Lanes __attribute__((vector_size(16)));
typedef uint32_t FixedLanes __attribute__((vector_size(16)));

// to_fixed_sat on each lane.
inline FixedLanes to_fixed_sat(Lanes v) {
#if defined(__SSE2__)
    // The truncating conversion gives the lowest value for NaN and for every
    // value out of range; where the value is 2^31 or more the comparison's
    // all-ones mask turns that into the highest.
    const __m128 f = reinterpret_cast<__m128>(v);
    const __m128i high = _mm_castps_si128(_mm_cmpge_ps(f, _mm_set1_ps(2147483648.0f)));
    return reinterpret_cast<FixedLanes>(_mm_xor_si128(_mm_cvttps_epi32(f), high));
#elif defined(__wasm_simd128__)
    // The saturating conversion gives 0 for NaN: NaN is first made -2^31,
    // which converts to the lowest value. pmax(-2^31, f) is f unless f is
    // below -2^31 (the conversion's lowest value again) or NaN, and is one
    // instruction on x86, where the comparison and select were three.
    const v128_t f = wasm_f32x4_pmax(wasm_f32x4_splat(-2147483648.0f), reinterpret_cast<v128_t>(v));
    return reinterpret_cast<FixedLanes>(wasm_i32x4_trunc_sat_f32x4(f));
#else
    FixedLanes out;
    for (int k = 0; k < 4; ++k) out[k] = static_cast<uint32_t>(::to_fixed_sat(v[k]));
    return out;
#endif
}

inline uint32_t fixed(float value) { return static_cast<uint32_t>(::to_fixed_sat(value * 65536.0f)); }
inline FixedLanes fixed(Lanes v) { return to_fixed_sat(v * 65536.0f); }

// Sorts the corners by row with three compare-and-swaps; equal rows are never
// swapped. swap(i, j) exchanges corner i and j together with the values that
// the filler interpolates.
template <class Swap>
inline void sort_by_row(const RasterVertex* v, Swap swap) {
    if (v[0].y > v[1].y) swap(0, 1);
    if (v[1].y > v[2].y) swap(1, 2);
    if (v[0].y > v[1].y) swap(0, 1);
}

// Four triangles at once, one in each lane: signed whole numbers (rows,
// vertex numbers) and the masks of lane comparisons (all ones where true).
typedef int32_t IntLanes __attribute__((vector_size(16)));

// Lane by lane: a where mask is all ones, b where it is zero, as bit
// operations, so that no outcome is branched on.
inline IntLanes select(IntLanes mask, IntLanes a, IntLanes b) { return (a & mask) | (b & ~mask); }
inline Lanes select(IntLanes mask, Lanes a, Lanes b) {
    return reinterpret_cast<Lanes>(select(mask, reinterpret_cast<IntLanes>(a), reinterpret_cast<IntLanes>(b)));
}
inline FixedLanes select(IntLanes mask, FixedLanes a, FixedLanes b) {
    return reinterpret_cast<FixedLanes>(select(mask, reinterpret_cast<IntLanes>(a), reinterpret_cast<IntLanes>(b)));
}
inline IntLanes min(IntLanes a, IntLanes b) { return select(a < b, a, b); }
inline IntLanes max(IntLanes a, IntLanes b) { return select(a > b, a, b); }

// One compare-and-swap of sort_by_row on four triangles' corners, one in
// each lane, with masks: corner (u, yu) before (w, yw) unless yu > yw, the
// outcome of one triangle alone in every lane (NaN compares false, so it
// never swaps; nor do equal rows).
inline void sort_step(IntLanes& u, Lanes& yu, IntLanes& w, Lanes& yw) {
    const IntLanes swap = yu > yw;
    const IntLanes first = select(swap, w, u), second = select(swap, u, w);
    const Lanes first_y = select(swap, yw, yu), second_y = select(swap, yu, yw);
    u = first;
    w = second;
    yu = first_y;
    yw = second_y;
}

// The three corners, sorted by row: row and (column, N interpolated values).
template <int N>
struct Corners {
    static_assert(N >= 1 && N <= 3, "a column and at most three values fit the lanes");
    Lanes v[3];
    float y[3];
};

// The corners sorted by row as sort_by_row sorts them (equal rows are never
// swapped, nor are rows that are NaN), each compare-and-swap made on whole
// corners with mask selects: the outcomes are random from one triangle to
// the next, and a branch on each costs more than the selects.
template <int N>
inline void sort_corners(Corners<N>& c) {
    const auto step = [&c](int a, int b) {
        const Lanes ya = {c.y[a], c.y[a], c.y[a], c.y[a]}, yb = {c.y[b], c.y[b], c.y[b], c.y[b]};
        const IntLanes swap = ya > yb;
        const Lanes va = c.v[a], vb = c.v[b];
        c.v[a] = select(swap, vb, va);
        c.v[b] = select(swap, va, vb);
        c.y[a] = select(swap, yb, ya)[0];
        c.y[b] = select(swap, ya, yb)[0];
    };
    step(0, 1);
    step(1, 2);
    step(0, 1);
}

// Pixel rules. Each sees the interpolated values in 16.16 form, depth first,
// and gives the byte to store (the low 8 bits of the value).

struct DepthRule {
    static constexpr int values = 1;
    uint8_t pixel(const uint32_t* a) const { return static_cast<uint8_t>(static_cast<int32_t>(a[0]) >> 16); }
};

struct FlatRule {
    static constexpr int values = 1;
    uint8_t colour;
    uint8_t pixel(const uint32_t*) const { return colour; }
};

struct GouraudRule {
    static constexpr int values = 2;
    uint8_t pixel(const uint32_t* a) const { return static_cast<uint8_t>(static_cast<int32_t>(a[1]) >> 16); }
};

struct TextureRule {
    static constexpr int values = 3;
    const uint8_t* texels;
    // Texel (0, 0) is the middle of the 256 x 256 texture. The index is masked
    // to 16 bits so that coordinates beyond -128 .. 127 (the start value of a
    // span across a very thin triangle) still read inside the texture.
    uint8_t pixel(const uint32_t* a) const {
        const uint32_t u = static_cast<uint32_t>(static_cast<int32_t>(a[1]) >> 16);
        const uint32_t v = static_cast<uint32_t>(static_cast<int32_t>(a[2]) >> 16);
        return texels[(32896u + u + (v << 8)) & 0xFFFFu];
    }
};

// Rows 6 .. height - 6 of the band are drawn; the top six and the bottom five
// rows of the frame never.
inline RowBand drawn_rows(const RenderTarget& target, RowBand band) {
    const int32_t first = band.begin > 6 ? band.begin : 6;
    const int32_t end = band.end < target.height - 5 ? band.end : target.height - 5;
    return RowBand{first, end};
}

// Columns xl .. xr - 1 of row j (within the frame) under the depth test,
// from the values a at column xl, stepped by step each column: the pixel
// loop of every span.
template <class Rule>
inline void fill_span(int32_t j, int32_t xl, int32_t xr, uint32_t (&a)[Rule::values],
                      const uint32_t (&step)[Rule::values], const Rule& rule, uint8_t* chunky, uint16_t* zbuf,
                      int32_t width) {
    constexpr int N = Rule::values;
    const int64_t row = static_cast<int64_t>(j) * width;
    uint8_t* const crow = chunky + row;
    uint16_t* const zrow = zbuf + row;
    for (int32_t x = xl; x < xr; ++x) {
        const int32_t depth = static_cast<int32_t>(a[0]) >> 8;
        if (static_cast<int32_t>(zrow[x]) < depth) {
            crow[x] = rule.pixel(a);
            zrow[x] = static_cast<uint16_t>(depth);
        }
        for (int k = 0; k < N; ++k) a[k] += step[k];
    }
}

// One span of row j (already known to lie in the rows being drawn). Columns
// xl .. xr - 1 with xl = XL >> 16 and xr = XR >> 16; the span is clipped to the
// frame's columns once, and the start values are advanced past the columns cut
// off on the left, so every pixel drawn gets exactly the values it would get
// unclipped. al: the values on the left edge at this row (lanes 1 .. N).
template <class Rule>
inline void draw_span(int32_t j, uint32_t xl_fixed, uint32_t xr_fixed, FixedLanes al, Lanes dadx, FixedLanes sadx,
                      const Rule& rule, uint8_t* chunky, uint16_t* zbuf, int32_t width) {
    constexpr int N = Rule::values;
    int32_t xl = static_cast<int32_t>(xl_fixed) >> 16;
    int32_t xr = static_cast<int32_t>(xr_fixed) >> 16;
    if (xl >= xr) return;
    // Sub-pixel start: back from the edge to column xl, then one full step on.
    const float frac = static_cast<float>(xl_fixed & 0xFFFFu);
    FixedLanes start = al - to_fixed_sat(frac * dadx) + sadx;
    if (xl < 0) {
        start += sadx * static_cast<uint32_t>(-static_cast<int64_t>(xl));
        xl = 0;
    }
    if (xr > width) xr = width;
    if (xl >= xr) return;

    // The values and their steps in locals for the pixel loop.
    uint32_t a[N], step[N];
    for (int k = 0; k < N; ++k) {
        a[k] = start[1 + k];
        step[k] = sadx[1 + k];
    }
    fill_span(j, xl, xr, a, step, rule, chunky, zbuf, width);
}

// Whether the span between two edges in 16.16 form covers a column of the
// frame: what draw_span draws nothing for, it tells without the values.
inline bool span_covers(uint32_t xl_fixed, uint32_t xr_fixed, int32_t width) {
    const int32_t xl = static_cast<int32_t>(xl_fixed) >> 16;
    const int32_t xr = static_cast<int32_t>(xr_fixed) >> 16;
    return (xl > 0 ? xl : 0) < (xr < width ? xr : width);
}

// An edge in 16.16 form with its values in lanes 1 .. N: its value at the
// triangle's first row and its step per row. All arithmetic on it is unsigned
// so that it wraps modulo 2^32, as the fixed-point format demands; the value
// n rows on is start + n * step, exactly what n additions give, so a band
// can start anywhere.
struct Edge {
    FixedLanes start;
    FixedLanes step;
    FixedLanes at(uint32_t rows) const { return start + step * rows; }
    uint32_t x_at(uint32_t rows) const { return start[0] + step[0] * rows; }
};

// Rows from row `from` down to row `to`, modulo 2^32.
inline uint32_t rows_from(int32_t to, int32_t from) { return static_cast<uint32_t>(to) - static_cast<uint32_t>(from); }

// Scan-converts the sorted corners c with the pixel rule, drawing only rows
// rows.begin .. rows.end - 1 (within 6 .. height - 6).
//
// The triangle is drawn from its top row down: the upper part draws, then
// steps, for rows row0 .. row1; at corner 1 the edge that ends there is
// replaced by the edge to corner 2, which starts at its value for row1, while
// the edge that continues steps back one row; the lower part steps, then
// draws, for rows row1 + 1 .. row2. Every value used for a row is formed in
// closed form from the triangle's first row (or corner 1 for the new edge),
// which is what the stepping gives, so the rows outside the band cost nothing.
//
// The set-up runs in two stages: the edges first, and the slope across a row
// only once a span is found that covers a pixel. A triangle of a pixel or two
// often covers no pixel centre at all.
//
// Returns the number of the triangle's rows in the band, a measure of the
// work done for the check points between triangles.
template <class Rule>
inline __attribute__((always_inline)) int32_t scan_triangle(const RenderTarget& target,
                                                            const Corners<Rule::values>& c, const Rule& rule,
                                                            RowBand rows) {
    const int32_t width = target.width;
    uint8_t* const chunky = target.chunkybuf1;
    uint16_t* const zbuf = target.zbuf;

    const Lanes c0 = c.v[0], c1 = c.v[1], c2 = c.v[2];
    const float x0 = c0[0], x1 = c1[0];
    const float y0 = c.y[0], y1 = c.y[1], y2 = c.y[2];
    const int32_t row0 = ::to_fixed_sat(y0);
    const int32_t row1 = ::to_fixed_sat(y1);
    const int32_t row2 = ::to_fixed_sat(y2);

    // The rows of each part that lie in the band. All rows are 32-bit
    // numbers; where one is used as a count of steps, the count is taken
    // modulo 2^32 (rows_from), as the steps wrap.
    const int32_t first = rows.begin, last = rows.end - 1;
    const bool upper = y0 != y1;
    const bool lower = y1 != y2;
    const int32_t upper_lo = row0 > first ? row0 : first;
    const int32_t upper_hi = row1 < last ? row1 : last;
    // The lower part begins at row1 + 1, which lies in the band only when
    // row1 lies above its last row.
    const int32_t lower_lo = row1 >= first ? row1 + (row1 < last) : first;
    const int32_t lower_hi = row2 < last ? row2 : last;
    const bool upper_rows = upper && upper_lo <= upper_hi;
    const bool lower_rows = lower && row1 < last && lower_lo <= lower_hi;
    if (!upper_rows && !lower_rows) return 0;
    const int32_t row_count =
        (upper_rows ? upper_hi - upper_lo + 1 : 0) + (lower_rows ? lower_hi - lower_lo + 1 : 0);

    // Slopes per row along 0->1 and 0->2, of the column and of every value;
    // corner 1 right of the long edge makes 0->2 the left edge.
    const Lanes d01 = (c1 - c0) / (y1 - y0);
    const Lanes d02 = (c2 - c0) / (y2 - y0);
    const bool left_is_01 = !(d01[0] > d02[0]);
    const Lanes dl = left_is_01 ? d01 : d02;
    const Lanes dr = left_is_01 ? d02 : d01;
    const float frac0 = y0 - static_cast<float>(row0);
    const float frac1 = y1 - static_cast<float>(row1);
    // Values are followed along the left edge only.
    const Edge left{fixed(c0 - frac0 * dl), fixed(dl)};
    const uint32_t right_start = fixed(x0 - frac0 * dr[0]);
    const uint32_t right_step = fixed(dr[0]);
    // Rows the edges have stepped when the upper part ends: its row count
    // (none when the rows run backwards, as NaN can make them), or the one
    // step of a flat top.
    const uint32_t upper_steps = upper ? (row1 >= row0 ? rows_from(row1, row0) + 1 : 0) : 1;
    // The edge from corner 1 to corner 2, in the lower part only.
    Edge lower_edge{FixedLanes{}, FixedLanes{}};
    if (lower_rows) {
        const Lanes d12 = (c2 - c1) / (y2 - y1);
        lower_edge = Edge{fixed(c1 - frac1 * d12), fixed(d12)};
    }
    // The edges at row j of the lower part: the new one from row1, the one
    // that continues from the top, one row back.
    const uint32_t back = upper_steps - 1 - static_cast<uint32_t>(row1);
    auto lower_left_x = [&](int32_t j) {
        return left_is_01 ? lower_edge.x_at(rows_from(j, row1)) : left.x_at(back + static_cast<uint32_t>(j));
    };
    auto lower_right_x = [&](int32_t j) {
        return left_is_01 ? right_start + right_step * (back + static_cast<uint32_t>(j))
                          : lower_edge.x_at(rows_from(j, row1));
    };

    // The first row, from the top, whose span covers a pixel.
    int32_t j = upper_rows ? upper_lo : lower_lo;
    bool found = false;
    if (upper_rows) {
        uint32_t xl = left.x_at(rows_from(j, row0));
        uint32_t xr = right_start + right_step * rows_from(j, row0);
        for (; j <= upper_hi; ++j, xl += left.step[0], xr += right_step) {
            if (span_covers(xl, xr, width)) {
                found = true;
                break;
            }
        }
    }
    if (!found && lower_rows) {
        for (j = lower_lo; j <= lower_hi; ++j) {
            if (span_covers(lower_left_x(j), lower_right_x(j), width)) {
                found = true;
                break;
            }
        }
    }
    if (!found) return row_count;

    // The slope across a row, one for the whole triangle; a flat top takes
    // it from the top edge itself.
    const Lanes dadx = upper ? (dr - dl) / (dr[0] - dl[0]) : (c1 - c0) / (x1 - x0);
    const FixedLanes sadx = fixed(dadx);

    if (upper_rows && j <= upper_hi) {
        FixedLanes l = left.at(rows_from(j, row0));
        uint32_t xr = right_start + right_step * rows_from(j, row0);
        for (; j <= upper_hi; ++j) {
            draw_span(j, l[0], xr, l, dadx, sadx, rule, chunky, zbuf, width);
            l += left.step;
            xr += right_step;
        }
        j = lower_lo;
    }
    if (!lower_rows || j > lower_hi) return row_count;

    // The lower part: the new left edge brings its own values from corner 1;
    // a continuing left edge keeps stepping its values from the top.
    FixedLanes l = left_is_01 ? lower_edge.at(rows_from(j, row1)) : left.at(back + static_cast<uint32_t>(j));
    const FixedLanes l_step = left_is_01 ? lower_edge.step : left.step;
    uint32_t xr = lower_right_x(j);
    const uint32_t xr_step = left_is_01 ? right_step : lower_edge.step[0];
    for (; j <= lower_hi; ++j) {
        draw_span(j, l[0], xr, l, dadx, sadx, rule, chunky, zbuf, width);
        l += l_step;
        xr += xr_step;
    }
    return row_count;
}

// Which of four triangles scan_triangle draws nothing for, told from their
// corners' columns and rows alone, before any of them is set up: at a small
// frame most triangles of a fine mesh cover no pixel centre, and their
// set-up (three divisions of four lanes, branches on random outcomes) is most
// of a frame's work. Lane k holds triangle k, its corners in any order.
//
// Each lane repeats, for the column lane only, exactly what scan_triangle
// does until it has found a row whose span covers a column: the same sort,
// the same rows, the same single-precision expressions of the slopes and of
// the edges' 16.16 forms, the same wrapping steps (n steps are start + n *
// step modulo 2^32, as in scan_triangle) and the same test of a span. A lane
// is an ordinary float and an ordinary unsigned number, so its outcome is
// that of scan_triangle's search. The search looks at up to cull_rows rows of
// each part; a triangle with more rows in a part is kept undecided.
//
// Returns all ones in the lanes of the triangles that may draw (scan_triangle
// finds a span that covers a column, or the lane did not look far enough),
// zero in those that draw nothing; and leaves the corners sorted by row as
// sort_corners sorts them (the outcome depends on the rows alone), so that
// a triangle drawn after it can take its corners in that order unsorted.
constexpr int32_t cull_rows = 3;

// Four triangles' corners: vertex numbers, columns and rows.
struct CornerLanes {
    IntLanes vertex[3];
    Lanes x[3];
    Lanes y[3];
};

// span_covers on each lane.
inline IntLanes spans_cover(FixedLanes xl_fixed, FixedLanes xr_fixed, int32_t width) {
    const IntLanes xl = reinterpret_cast<IntLanes>(xl_fixed) >> 16;
    const IntLanes xr = reinterpret_cast<IntLanes>(xr_fixed) >> 16;
    return max(xl, IntLanes{}) < min(xr, IntLanes{} + width);
}

// sort_corners on four triangles' corners: vertex numbers, columns and rows.
inline void sort_corner_lanes(CornerLanes& c) {
    const auto step = [&c](int a, int b) {
        const IntLanes swap = c.y[a] > c.y[b];
        const IntLanes va = c.vertex[a];
        const Lanes xa = c.x[a], ya = c.y[a];
        c.vertex[a] = select(swap, c.vertex[b], va);
        c.vertex[b] = select(swap, va, c.vertex[b]);
        c.x[a] = select(swap, c.x[b], xa);
        c.x[b] = select(swap, xa, c.x[b]);
        c.y[a] = select(swap, c.y[b], ya);
        c.y[b] = select(swap, ya, c.y[b]);
    };
    step(0, 1);
    step(1, 2);
    step(0, 1);
}

// Sorted: the corners are in the filler's order already (a listed
// triangle's), and are taken as they are. In WebAssembly it is always
// inlined: called, the corners and the outcome go through memory.
#if defined(__wasm__)
#define OMBIX_MAY_DRAW_INLINE __attribute__((always_inline))
#else
#define OMBIX_MAY_DRAW_INLINE
#endif
template <bool Sorted = false>
inline OMBIX_MAY_DRAW_INLINE IntLanes may_draw(CornerLanes& c, RowBand rows, int32_t width) {
    if (!Sorted) sort_corner_lanes(c);
    const Lanes x0 = c.x[0], x1 = c.x[1], x2 = c.x[2];
    const Lanes y0 = c.y[0], y1 = c.y[1], y2 = c.y[2];
    const IntLanes row0 = reinterpret_cast<IntLanes>(to_fixed_sat(y0));
    const IntLanes row1 = reinterpret_cast<IntLanes>(to_fixed_sat(y1));
    const IntLanes row2 = reinterpret_cast<IntLanes>(to_fixed_sat(y2));

    // The rows of each part in the band, as scan_triangle has them. Counts
    // and steps are unsigned, wrapping as there; a lane's garbage where its
    // part has no rows is masked off.
    const IntLanes first = IntLanes{} + rows.begin, last = IntLanes{} + (rows.end - 1);
    const IntLanes upper = y0 != y1;
    const IntLanes lower = y1 != y2;
    const IntLanes upper_lo = max(row0, first);
    const IntLanes upper_hi = min(row1, last);
    const IntLanes lower_lo = select(row1 >= first, row1 - (row1 < last), first);
    const IntLanes lower_hi = min(row2, last);
    const IntLanes upper_rows = upper & (upper_lo <= upper_hi);
    const IntLanes lower_rows = lower & (row1 < last) & (lower_lo <= lower_hi);

    const Lanes d01 = (x1 - x0) / (y1 - y0);
    const Lanes d02 = (x2 - x0) / (y2 - y0);
    const Lanes d12 = (x2 - x1) / (y2 - y1);
    const IntLanes left_is_01 = ~(d01 > d02);
    const Lanes dl = select(left_is_01, d01, d02);
    const Lanes dr = select(left_is_01, d02, d01);
    const Lanes frac0 = y0 - __builtin_convertvector(row0, Lanes);
    const Lanes frac1 = y1 - __builtin_convertvector(row1, Lanes);
    const FixedLanes left_start = fixed(x0 - frac0 * dl), left_step = fixed(dl);
    const FixedLanes right_start = fixed(x0 - frac0 * dr), right_step = fixed(dr);
    const FixedLanes lower_start = fixed(x1 - frac1 * d12), lower_step = fixed(d12);
    const FixedLanes r0 = reinterpret_cast<FixedLanes>(row0), r1 = reinterpret_cast<FixedLanes>(row1);
    const FixedLanes ones = FixedLanes{} + 1u;
    const FixedLanes upper_steps = select(upper, select(row1 >= row0, r1 - r0 + ones, FixedLanes{}), ones);
    const FixedLanes back = upper_steps - ones - r1;

    const FixedLanes upper_count = reinterpret_cast<FixedLanes>(upper_hi) - reinterpret_cast<FixedLanes>(upper_lo);
    const FixedLanes lower_count = reinterpret_cast<FixedLanes>(lower_hi) - reinterpret_cast<FixedLanes>(lower_lo);
    const FixedLanes beyond = FixedLanes{} + static_cast<uint32_t>(cull_rows);
    IntLanes drawn = (upper_rows & (upper_count >= beyond)) | (lower_rows & (lower_count >= beyond));
    for (uint32_t t = 0; t < static_cast<uint32_t>(cull_rows); ++t) {
        const FixedLanes up = reinterpret_cast<FixedLanes>(upper_lo) + t - r0;
        const IntLanes upper_row = upper_rows & (FixedLanes{} + t <= upper_count);
        drawn |= upper_row & spans_cover(left_start + left_step * up, right_start + right_step * up, width);
        const FixedLanes j = reinterpret_cast<FixedLanes>(lower_lo) + t;
        const FixedLanes from_corner1 = lower_start + lower_step * (j - r1);
        const FixedLanes on_left = left_start + left_step * (back + j);
        const FixedLanes on_right = right_start + right_step * (back + j);
        const IntLanes lower_row = lower_rows & (FixedLanes{} + t <= lower_count);
        drawn |= lower_row & spans_cover(select(left_is_01, from_corner1, on_left),
                                         select(left_is_01, on_right, from_corner1), width);
    }
    return drawn;
}

}  // namespace raster_detail
