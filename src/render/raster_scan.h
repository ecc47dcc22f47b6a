// The one scan-conversion algorithm behind the four triangle fillers. A filler
// is this algorithm with its list of interpolated values (depth first) and its
// pixel rule; see raster.cpp.
#pragma once
#include <cstdint>
#include <utility>

#include "render/band_pool.h"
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
template <class Swap>
inline void sort_by_row_y(const float* y, Swap swap) {
    if (y[0] > y[1]) swap(0, 1);
    if (y[1] > y[2]) swap(1, 2);
    if (y[0] > y[1]) swap(0, 1);
}

// The three corners: position and the N interpolated values.
template <int N>
struct Corners {
    float x[3];
    float y[3];
    float a[3][N];
};

// The same sort on corners held in locals.
template <int N>
inline void sort_corners(Corners<N>& c) {
    sort_by_row_y(c.y, [&](int i, int j) {
        std::swap(c.x[i], c.x[j]);
        std::swap(c.y[i], c.y[j]);
        for (int k = 0; k < N; ++k) std::swap(c.a[i][k], c.a[j][k]);
    });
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


// One span of row j (already known to lie in the rows being drawn). Columns
// xl .. xr - 1 with xl = XL >> 16 and xr = XR >> 16; the span is clipped to the
// frame's columns once, and the start values are advanced past the columns cut
// off on the left, so every pixel drawn gets exactly the values it would get
// unclipped. al: the values on the left edge at this row.
template <class Rule>
inline void draw_span(int32_t j, uint32_t xl_fixed, uint32_t xr_fixed, const uint32_t* al, const float* dadx,
                      const uint32_t* sadx, const Rule& rule, uint8_t* chunky, uint16_t* zbuf, int32_t width) {
    constexpr int N = Rule::values;
    int32_t xl = static_cast<int32_t>(xl_fixed) >> 16;
    int32_t xr = static_cast<int32_t>(xr_fixed) >> 16;
    if (xl >= xr) return;
    // Sub-pixel start: back from the edge to column xl, then one full step on.
    const float frac = static_cast<float>(xl_fixed & 0xFFFFu);
    uint32_t a[N];
    for (int k = 0; k < N; ++k) {
        a[k] = al[k] - static_cast<uint32_t>(to_fixed_sat(frac * dadx[k])) + sadx[k];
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

// Whether the span between two edges in 16.16 form covers a column of the
// frame: what draw_span draws nothing for, it tells without the values.
inline bool span_covers(uint32_t xl_fixed, uint32_t xr_fixed, int32_t width) {
    const int32_t xl = static_cast<int32_t>(xl_fixed) >> 16;
    const int32_t xr = static_cast<int32_t>(xr_fixed) >> 16;
    return (xl > 0 ? xl : 0) < (xr < width ? xr : width);
}

// An edge in 16.16 form: its value at the triangle's first row and its step
// per row. All arithmetic on it is unsigned so that it wraps modulo 2^32, as
// the fixed-point format demands; the value n rows on is start + n * step,
// exactly what n additions give, so a band can start anywhere.
struct Edge {
    uint32_t start;
    uint32_t step;
    uint32_t at(int64_t rows) const { return start + step * static_cast<uint32_t>(rows); }
};

inline uint32_t fixed(float value) { return static_cast<uint32_t>(to_fixed_sat(value * 65536.0f)); }

inline int64_t max64(int64_t a, int64_t b) { return a > b ? a : b; }
inline int64_t min64(int64_t a, int64_t b) { return a < b ? a : b; }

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
// The set-up runs in two stages: the edges first, and the interpolated values
// only once a span is found that covers a pixel. A triangle of a pixel or two
// often covers no pixel centre at all; it then costs no more divisions than
// its edges need.
template <class Rule>
void scan_triangle(const RenderTarget& target, const Corners<Rule::values>& c, const Rule& rule, RowBand rows) {
    constexpr int N = Rule::values;
    const int32_t width = target.width;
    uint8_t* const chunky = target.chunkybuf1;
    uint16_t* const zbuf = target.zbuf;

    const float x0 = c.x[0], x1 = c.x[1], x2 = c.x[2];
    const float y0 = c.y[0], y1 = c.y[1], y2 = c.y[2];
    const int32_t row0 = to_fixed_sat(y0);
    const int32_t row1 = to_fixed_sat(y1);
    const int32_t row2 = to_fixed_sat(y2);

    // The rows of each part that lie in the band.
    const int64_t first = rows.begin, last = static_cast<int64_t>(rows.end) - 1;
    const bool upper = y0 != y1;
    const bool lower = y1 != y2;
    const int64_t upper_lo = max64(row0, first), upper_hi = min64(row1, last);
    const int64_t lower_lo = max64(static_cast<int64_t>(row1) + 1, first), lower_hi = min64(row2, last);
    const bool upper_rows = upper && upper_lo <= upper_hi;
    const bool lower_rows = lower && lower_lo <= lower_hi;
    if (!upper_rows && !lower_rows) return;

    // Edges: slopes per row along 0->1 and 0->2; corner 1 right of the long
    // edge makes 0->2 the left edge.
    const float dx01 = (x1 - x0) / (y1 - y0);
    const float dx02 = (x2 - x0) / (y2 - y0);
    const bool left_is_01 = !(dx01 > dx02);
    const float dxl = left_is_01 ? dx01 : dx02;
    const float dxr = left_is_01 ? dx02 : dx01;
    const float frac0 = y0 - static_cast<float>(row0);
    const float frac1 = y1 - static_cast<float>(row1);
    const Edge left{fixed(x0 - frac0 * dxl), fixed(dxl)};
    const Edge right{fixed(x0 - frac0 * dxr), fixed(dxr)};
    // Rows the edges have stepped when the upper part ends: its row count, or
    // the one step of a flat top.
    const int64_t upper_steps = upper ? max64(static_cast<int64_t>(row1) - row0 + 1, 0) : 1;
    // The edge from corner 1 to corner 2, in the lower part only.
    Edge lower_edge{0, 0};
    float dx12 = 0.0f;
    if (lower_rows) {
        dx12 = (x2 - x1) / (y2 - y1);
        lower_edge = Edge{fixed(x1 - frac1 * dx12), fixed(dx12)};
    }
    // Left and right edge at row j of the lower part.
    auto lower_left = [&](int64_t j) {
        return left_is_01 ? lower_edge.at(j - row1) : left.at(upper_steps - 1 + (j - row1));
    };
    auto lower_right = [&](int64_t j) {
        return left_is_01 ? right.at(upper_steps - 1 + (j - row1)) : lower_edge.at(j - row1);
    };

    // The first row, from the top, whose span covers a pixel.
    int64_t j = upper_rows ? upper_lo : lower_lo;
    bool found = false;
    if (upper_rows) {
        for (; j <= upper_hi; ++j) {
            if (span_covers(left.at(j - row0), right.at(j - row0), width)) {
                found = true;
                break;
            }
        }
    }
    if (!found && lower_rows) {
        for (j = lower_lo; j <= lower_hi; ++j) {
            if (span_covers(lower_left(j), lower_right(j), width)) {
                found = true;
                break;
            }
        }
    }
    if (!found) return;

    // Values: slopes per row along the edges, followed along the left edge
    // only, and the slope across a row, one for the whole triangle.
    float dal[N], dadx[N];
    uint32_t al0[N], sal[N], sadx[N];
    for (int k = 0; k < N; ++k) {
        const float da01 = (c.a[1][k] - c.a[0][k]) / (y1 - y0);
        const float da02 = (c.a[2][k] - c.a[0][k]) / (y2 - y0);
        dal[k] = left_is_01 ? da01 : da02;
        const float dar = left_is_01 ? da02 : da01;
        // A flat top takes the slope across a row from the top edge itself.
        dadx[k] = upper ? (dar - dal[k]) / (dxr - dxl) : (c.a[1][k] - c.a[0][k]) / (x1 - x0);
        al0[k] = fixed(c.a[0][k] - frac0 * dal[k]);
        sal[k] = fixed(dal[k]);
        sadx[k] = fixed(dadx[k]);
    }

    uint32_t al[N];
    if (upper_rows && j <= upper_hi) {
        uint32_t xl = left.at(j - row0), xr = right.at(j - row0);
        for (int k = 0; k < N; ++k) al[k] = al0[k] + sal[k] * static_cast<uint32_t>(j - row0);
        for (; j <= upper_hi; ++j) {
            draw_span(static_cast<int32_t>(j), xl, xr, al, dadx, sadx, rule, chunky, zbuf, width);
            xl += left.step;
            xr += right.step;
            for (int k = 0; k < N; ++k) al[k] += sal[k];
        }
        j = lower_lo;
    }
    if (!lower_rows || j > lower_hi) return;

    // The lower part: the new left edge brings its own values from corner 1;
    // a continuing left edge keeps stepping its values from the top.
    uint32_t sal_lower[N];
    if (left_is_01) {
        for (int k = 0; k < N; ++k) {
            const float dal12 = (c.a[2][k] - c.a[1][k]) / (y2 - y1);
            sal_lower[k] = fixed(dal12);
            al[k] = fixed(c.a[1][k] - frac1 * dal12) + sal_lower[k] * static_cast<uint32_t>(j - row1);
        }
    } else {
        for (int k = 0; k < N; ++k) {
            sal_lower[k] = sal[k];
            al[k] = al0[k] + sal[k] * static_cast<uint32_t>(upper_steps - 1 + (j - row1));
        }
    }
    uint32_t xl = lower_left(j), xr = lower_right(j);
    const uint32_t sxl = left_is_01 ? lower_edge.step : left.step;
    const uint32_t sxr = left_is_01 ? right.step : lower_edge.step;
    for (; j <= lower_hi; ++j) {
        draw_span(static_cast<int32_t>(j), xl, xr, al, dadx, sadx, rule, chunky, zbuf, width);
        xl += sxl;
        xr += sxr;
        for (int k = 0; k < N; ++k) al[k] += sal_lower[k];
    }
}

}  // namespace raster_detail
