#include "render/raster.h"

#include <utility>

#include "render/raster_scan.h"

using raster_detail::Corners;
using raster_detail::scan_triangle;
using raster_detail::sort_by_row;

int32_t to_fixed_sat(float value) {
    // 2^31 - 1 is not a float; everything from 2^31 up saturates high, and
    // everything at or below -2^31 (and NaN, which fails every comparison)
    // saturates low. In between the cast truncates toward zero.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value > -2147483648.0f) return static_cast<int32_t>(value);
    return INT32_MIN;
}

namespace {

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

// Sorts the record's corners by row, moving with each corner only what the
// filler interpolates, and copies the sorted corners into locals.
template <class Extra>
Corners<1 + Extra::count> sorted(RasterVertex* v, const Extra& extra) {
    sort_by_row(v, [&](int i, int j) {
        std::swap(v[i], v[j]);
        extra.swap(i, j);
    });
    Corners<1 + Extra::count> c;
    for (int k = 0; k < 3; ++k) {
        c.x[k] = v[k].x;
        c.y[k] = v[k].y;
        c.a[k][0] = v[k].z;
        extra.load(k, c.a[k] + 1);
    }
    return c;
}

struct NoExtra {
    static constexpr int count = 0;
    void swap(int, int) const {}
    void load(int, float*) const {}
};

struct IntensityExtra {
    static constexpr int count = 1;
    RasterTriangle& t;
    void swap(int i, int j) const { std::swap(t.intensity[i], t.intensity[j]); }
    void load(int k, float* out) const { out[0] = t.intensity[k]; }
};

struct TexCoordExtra {
    static constexpr int count = 2;
    RasterTriangle& t;
    void swap(int i, int j) const {
        std::swap(t.u[i], t.u[j]);
        std::swap(t.vv[i], t.vv[j]);
    }
    void load(int k, float* out) const {
        out[0] = t.u[k];
        out[1] = t.vv[k];
    }
};

}  // namespace

void fill_depthlit(const RenderTarget& target, DepthTriangle& triangle) {
    scan_triangle(target, sorted(triangle.v, NoExtra{}), DepthRule{});
}

void fill_flat(const RenderTarget& target, RasterTriangle& triangle) {
    // The colour is read once; the first intensity is not moved by the sort.
    const FlatRule rule{static_cast<uint8_t>(to_fixed_sat(triangle.intensity[0]))};
    scan_triangle(target, sorted(triangle.v, NoExtra{}), rule);
}

void fill_gouraud(const RenderTarget& target, RasterTriangle& triangle) {
    scan_triangle(target, sorted(triangle.v, IntensityExtra{triangle}), GouraudRule{});
}

void fill_textured(const RenderTarget& target, RasterTriangle& triangle, const uint8_t* texels) {
    scan_triangle(target, sorted(triangle.v, TexCoordExtra{triangle}), TextureRule{texels});
}
