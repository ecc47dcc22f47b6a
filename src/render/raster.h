// The boundary between the polygon passes and the triangle fillers.
#pragma once
#include <cstdint>

struct RasterVertex {
    float x;  // screen column
    float y;  // screen row, growing downwards
    float z;  // depth value, larger = nearer
};

struct RasterTriangle {
    RasterVertex v[3];
    float intensity[3];
    float u[3];
    float vv[3];
};

struct DepthTriangle {
    RasterVertex v[3];
};

// Float to integer: truncation toward zero, saturating at the 32-bit range,
// NaN giving the lowest value.
int32_t to_fixed_sat(float value);

struct RenderTarget;

// Each filler sorts the triangle's corners in place and draws it into
// chunkybuf1 of the target under the depth test, rows 6 .. height - 6.
void fill_depthlit(const RenderTarget& target, DepthTriangle& triangle);
void fill_flat(const RenderTarget& target, RasterTriangle& triangle);
void fill_gouraud(const RenderTarget& target, RasterTriangle& triangle);
// texels: the 256 x 256 texture.
void fill_textured(const RenderTarget& target, RasterTriangle& triangle, const uint8_t* texels);
