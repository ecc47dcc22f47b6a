/*
 * Draws one triangle in four styles, each being the shared scan conversion with its own pixel rule
 * and its own set of interpolated values. A filler sorts the corners inside the caller's record,
 * then passes a sorted copy to the scan, limited to the drawable rows of the band. Since the
 * record is rewritten, bands drawn at the same time each need their own copy of it.
 */
#include "render/raster.h"

#include <utility>

#include "render/raster_scan.h"

using raster_detail::Corners;
using raster_detail::DepthRule;
using raster_detail::drawn_rows;
using raster_detail::FlatRule;
using raster_detail::GouraudRule;
using raster_detail::scan_triangle;
using raster_detail::sort_by_row;
using raster_detail::TextureRule;


namespace {

// Sorts the record's corners by row, moving with each corner only what the
// filler interpolates, and copies the sorted corners into locals.
template <class Extra>
Corners<1 + Extra::count> sorted(RasterVertex* v, const Extra& extra) {
    // Rows 5, 3, 1 become 3, 5, 1, then 3, 1, 5, then 1, 3, 5.
    sort_by_row(v, [&](int i, int j) {
        std::swap(v[i], v[j]);
        extra.swap(i, j);
    });
    Corners<1 + Extra::count> c;
    for (int k = 0; k < 3; ++k) {
        // The lane order must match the pixel rules: depth arrives there as a[0], first as a[1],
        // second as a[2].
        c.v[k] = raster_detail::Lanes{v[k].x, v[k].z, extra.first(k), extra.second(k)};
        c.y[k] = v[k].y;
    }
    return c;
}

// What each filler interpolates besides the depth; unused lanes hold 0.
struct NoExtra {
    // One more than count must equal the rule's values, or the call to scan_triangle does not
    // compile.
    static constexpr int count = 0;
    void swap(int, int) const {}
    float first(int) const { return 0.0f; }
    float second(int) const { return 0.0f; }
};

// Refers to the caller's record, so each intensity stays with its corner there too.
struct IntensityExtra {
    static constexpr int count = 1;
    RasterTriangle& t;
    void swap(int i, int j) const { std::swap(t.intensity[i], t.intensity[j]); }
    float first(int k) const { return t.intensity[k]; }
    float second(int) const { return 0.0f; }
};

struct TexCoordExtra {
    static constexpr int count = 2;
    RasterTriangle& t;
    void swap(int i, int j) const {
        std::swap(t.tex_u[i], t.tex_u[j]);
        std::swap(t.tex_v[i], t.tex_v[j]);
    }
    float first(int k) const { return t.tex_u[k]; }
    float second(int k) const { return t.tex_v[k]; }
};

}  // namespace

void fill_depthlit(const RenderTarget& target, DepthTriangle& triangle, RowBand band) {
    scan_triangle(target, sorted(triangle.v, NoExtra{}), DepthRule{}, drawn_rows(target, band));
}

// Only the low byte of the intensity is kept: 300.7 truncates to 300 and gives colour 44.
void fill_flat(const RenderTarget& target, RasterTriangle& triangle, RowBand band) {
    // The colour is read once; the first intensity is not moved by the sort.
    const FlatRule rule{static_cast<uint8_t>(to_fixed_sat(triangle.intensity[0]))};
    scan_triangle(target, sorted(triangle.v, NoExtra{}), rule, drawn_rows(target, band));
}

void fill_gouraud(const RenderTarget& target, RasterTriangle& triangle, RowBand band) {
    scan_triangle(target, sorted(triangle.v, IntensityExtra{triangle}), GouraudRule{}, drawn_rows(target, band));
}

// The masked index can reach any of the 65536 texels, so all must be readable.
void fill_textured(const RenderTarget& target, RasterTriangle& triangle, const uint8_t* texels, RowBand band) {
    scan_triangle(target, sorted(triangle.v, TexCoordExtra{triangle}), TextureRule{texels}, drawn_rows(target, band));
}

// For a height of 200, drawn_rows trims this full band to rows 6 to 194.
void fill_depthlit(const RenderTarget& target, DepthTriangle& triangle) {
    fill_depthlit(target, triangle, RowBand{0, target.height});
}

void fill_flat(const RenderTarget& target, RasterTriangle& triangle) {
    fill_flat(target, triangle, RowBand{0, target.height});
}

void fill_gouraud(const RenderTarget& target, RasterTriangle& triangle) {
    fill_gouraud(target, triangle, RowBand{0, target.height});
}

void fill_textured(const RenderTarget& target, RasterTriangle& triangle, const uint8_t* texels) {
    fill_textured(target, triangle, texels, RowBand{0, target.height});
}
