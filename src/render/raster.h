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

void fill_depthlit(DepthTriangle& triangle);
void fill_flat(RasterTriangle& triangle);
void fill_gouraud(RasterTriangle& triangle);
void fill_textured(RasterTriangle& triangle);
