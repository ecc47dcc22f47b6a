// The boundary between the polygon passes and the triangle fillers.
#pragma once
#include <cstdint>
#if defined(__SSE__) || defined(__x86_64__)
#include <xmmintrin.h>
#endif

struct RasterVertex {
    float x;  // screen column
    float y;  // screen row, growing downwards
    float z;  // depth value, larger = nearer
};

struct RasterTriangle {
    RasterVertex v[3];
    float intensity[3];  // the flat and Gouraud fillers' colour at each corner
    float tex_u[3];      // the textured filler's texture column at each corner
    float tex_v[3];      // and its texture row
};

struct DepthTriangle {
    RasterVertex v[3];
};

// Float to integer: truncation toward zero, saturating at the 32-bit range,
// NaN giving the lowest value.
inline int32_t to_fixed_sat(float value) {
    // 2^31 - 1 is not a float; everything from 2^31 up saturates high, and
    // everything at or below -2^31 (and NaN, which fails every comparison)
    // saturates low. In between the cast truncates toward zero.
#if defined(__SSE__) || defined(__x86_64__)
    // The processor's truncating conversion gives the lowest value itself for
    // NaN and for everything out of range; only the high end is put right.
    const int32_t truncated = _mm_cvtt_ss2si(_mm_set_ss(value));
    return value >= 2147483648.0f ? INT32_MAX : truncated;
#else
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value > -2147483648.0f) return static_cast<int32_t>(value);
    return INT32_MIN;
#endif
}

struct RenderTarget;
struct RowBand;

// Each filler sorts the triangle's corners in place and draws it into
// chunkybuf1 of the target under the depth test, rows 6 .. height - 6.
void fill_depthlit(const RenderTarget& target, DepthTriangle& triangle);
void fill_flat(const RenderTarget& target, RasterTriangle& triangle);
void fill_gouraud(const RenderTarget& target, RasterTriangle& triangle);
// texels: the 256 x 256 texture.
void fill_textured(const RenderTarget& target, RasterTriangle& triangle, const uint8_t* texels);
// The same, drawing only the rows of band: the pixels of those rows are
// exactly what the whole triangle gives them.
void fill_depthlit(const RenderTarget& target, DepthTriangle& triangle, RowBand band);
void fill_flat(const RenderTarget& target, RasterTriangle& triangle, RowBand band);
void fill_gouraud(const RenderTarget& target, RasterTriangle& triangle, RowBand band);
void fill_textured(const RenderTarget& target, RasterTriangle& triangle, const uint8_t* texels, RowBand band);
