// The one scan-conversion algorithm behind the four triangle fillers. A filler
// is this algorithm with its list of interpolated values (depth first) and its
// pixel rule; see raster.cpp.
#pragma once
#include <cstdint>
#include <utility>

#include "render/raster.h"
#include "render/target.h"

namespace raster_detail {

// Sorts the corners by row with three compare-and-swaps; equal rows are never
// swapped. swap(i, j) exchanges corner i and j together with the values that
// the filler interpolates.
template <class Swap>
inline void sort_by_row(const RasterVertex* v, Swap swap) {
    if (v[0].y > v[1].y) swap(0, 1);
    if (v[1].y > v[2].y) swap(1, 2);
    if (v[0].y > v[1].y) swap(0, 1);
}

// The three corners after sorting: position and the N interpolated values.
template <int N>
struct Corners {
    float x[3];
    float y[3];
    float a[3][N];
};

// The two edges in 16.16 form with their per-row steps. All arithmetic on them
// is unsigned so that it wraps modulo 2^32, as the fixed-point format demands.
template <int N>
struct Edges {
    uint32_t xl, xr, al[N];
    uint32_t sxl, sxr, sal[N];

    // Steps both edges and the left-edge values on by n rows (n taken modulo
    // 2^32, which is exact for wrapping additions).
    void advance(uint64_t n) {
        const uint32_t rows = static_cast<uint32_t>(n);
        xl += sxl * rows;
        xr += sxr * rows;
        for (int k = 0; k < N; ++k) al[k] += sal[k] * rows;
    }
    void back_right() { xr -= sxr; }
    void back_left() {
        xl -= sxl;
        for (int k = 0; k < N; ++k) al[k] -= sal[k];
    }
};

inline uint32_t fixed(float value) { return static_cast<uint32_t>(to_fixed_sat(value * 65536.0f)); }

// One span of row j (already known to lie in rows 6 .. height - 6). Columns
// xl .. xr - 1; the span is clipped to the frame's columns once, and the start
// values are advanced past the columns cut off on the left, so every pixel
// drawn gets exactly the values it would get unclipped.
template <class Rule>
inline void draw_span(int32_t j, const Edges<Rule::values>& e, const float* dadx, const uint32_t* sadx,
                      const Rule& rule, uint8_t* chunky, uint16_t* zbuf, int32_t width) {
    constexpr int N = Rule::values;
    int32_t xl = static_cast<int32_t>(e.xl) >> 16;
    int32_t xr = static_cast<int32_t>(e.xr) >> 16;
    if (xl >= xr) return;
    // Sub-pixel start: back from the edge to column xl, then one full step on.
    const float frac = static_cast<float>(e.xl & 0xFFFFu);
    uint32_t a[N];
    for (int k = 0; k < N; ++k) {
        a[k] = e.al[k] - static_cast<uint32_t>(to_fixed_sat(frac * dadx[k])) + sadx[k];
    }
    if (xl < 0) {
        const uint32_t skipped = static_cast<uint32_t>(-static_cast<int64_t>(xl));
        for (int k = 0; k < N; ++k) a[k] += sadx[k] * skipped;
        xl = 0;
    }
    if (xr > width) xr = width;
    if (xl >= xr) return;

    const int64_t row = static_cast<int64_t>(j) * width;
    uint8_t* const crow = chunky + row;
    uint16_t* const zrow = zbuf + row;
    uint32_t step[N];
    for (int k = 0; k < N; ++k) step[k] = sadx[k];
    for (int32_t x = xl; x < xr; ++x) {
        const int32_t depth = static_cast<int32_t>(a[0]) >> 8;
        if (static_cast<int32_t>(zrow[x]) < depth) {
            crow[x] = rule.pixel(a);
            zrow[x] = static_cast<uint16_t>(depth);
        }
        for (int k = 0; k < N; ++k) a[k] += step[k];
    }
}

// Scan-converts the sorted corners c with the pixel rule.
template <class Rule>
void scan_triangle(const RenderTarget& target, const Corners<Rule::values>& c, const Rule& rule) {
    constexpr int N = Rule::values;
    const int32_t width = target.width;
    const int32_t height = target.height;
    uint8_t* const chunky = target.chunkybuf1;
    uint16_t* const zbuf = target.zbuf;

    const float x0 = c.x[0], x1 = c.x[1], x2 = c.x[2];
    const float y0 = c.y[0], y1 = c.y[1], y2 = c.y[2];

    // Slopes per row along the edges 0->1 and 0->2.
    const float dx01 = (x1 - x0) / (y1 - y0);
    const float dx02 = (x2 - x0) / (y2 - y0);
    float da01[N], da02[N];
    for (int k = 0; k < N; ++k) {
        da01[k] = (c.a[1][k] - c.a[0][k]) / (y1 - y0);
        da02[k] = (c.a[2][k] - c.a[0][k]) / (y2 - y0);
    }

    // Sides: corner 1 right of the long edge makes 0->2 the left edge.
    const bool left_is_01 = !(dx01 > dx02);
    float dxl = left_is_01 ? dx01 : dx02;
    float dxr = left_is_01 ? dx02 : dx01;
    float dal[N], dadx[N];
    for (int k = 0; k < N; ++k) {
        dal[k] = left_is_01 ? da01[k] : da02[k];
        const float dar = left_is_01 ? da02[k] : da01[k];
        dadx[k] = (dar - dal[k]) / (dxr - dxl);
    }

    const int32_t row0 = to_fixed_sat(y0);
    const int32_t row1 = to_fixed_sat(y1);
    const int32_t row2 = to_fixed_sat(y2);
    const float frac0 = y0 - static_cast<float>(row0);
    const float frac1 = y1 - static_cast<float>(row1);

    Edges<N> e;
    e.xl = fixed(x0 - frac0 * dxl);
    e.xr = fixed(x0 - frac0 * dxr);
    e.sxl = fixed(dxl);
    e.sxr = fixed(dxr);
    uint32_t sadx[N];
    for (int k = 0; k < N; ++k) {
        e.al[k] = fixed(c.a[0][k] - frac0 * dal[k]);
        e.sal[k] = fixed(dal[k]);
        sadx[k] = fixed(dadx[k]);
    }

    // Rows 6 .. height - 6 are drawn; the edges step on over the others, in
    // closed form so that far-off corners cost no row loop.
    const int64_t first_row = 6;
    const int64_t last_row = static_cast<int64_t>(height) - 6;

    // Upper part: draw, then step, for rows row0 .. row1.
    if (y0 != y1) {
        const int64_t lo = row0 > first_row ? row0 : first_row;
        const int64_t hi = row1 < last_row ? row1 : last_row;
        const int64_t rows = static_cast<int64_t>(row1) - row0 + 1;
        if (lo <= hi) {
            e.advance(static_cast<uint64_t>(lo - row0));
            for (int64_t j = lo; j <= hi; ++j) {
                draw_span(static_cast<int32_t>(j), e, dadx, sadx, rule, chunky, zbuf, width);
                e.advance(1);
            }
            e.advance(static_cast<uint64_t>(row1 - hi));
        } else if (rows > 0) {
            e.advance(static_cast<uint64_t>(rows));
        }
    } else {
        // Flat top: the slope across a row comes from the top edge itself.
        for (int k = 0; k < N; ++k) {
            dadx[k] = (c.a[1][k] - c.a[0][k]) / (x1 - x0);
            sadx[k] = fixed(dadx[k]);
        }
        e.advance(1);
    }

    // Change of edge at corner 1: the new edge starts at its value for row1,
    // the continuing edge steps back one row.
    if (left_is_01) {
        dxl = (x2 - x1) / (y2 - y1);
        e.xl = fixed(x1 - frac1 * dxl);
        e.sxl = fixed(dxl);
        for (int k = 0; k < N; ++k) {
            dal[k] = (c.a[2][k] - c.a[1][k]) / (y2 - y1);
            e.al[k] = fixed(c.a[1][k] - frac1 * dal[k]);
            e.sal[k] = fixed(dal[k]);
        }
        e.back_right();
    } else {
        dxr = (x2 - x1) / (y2 - y1);
        e.xr = fixed(x1 - frac1 * dxr);
        e.sxr = fixed(dxr);
        e.back_left();
    }

    // Lower part: step, then draw, for rows row1 + 1 .. row2.
    if (y1 != y2) {
        const int64_t start = static_cast<int64_t>(row1) + 1;
        const int64_t lo = start > first_row ? start : first_row;
        const int64_t hi = row2 < last_row ? row2 : last_row;
        if (lo <= hi) {
            e.advance(static_cast<uint64_t>(lo - start));
            for (int64_t j = lo; j <= hi; ++j) {
                e.advance(1);
                draw_span(static_cast<int32_t>(j), e, dadx, sadx, rule, chunky, zbuf, width);
            }
        }
    }
}

}  // namespace raster_detail
