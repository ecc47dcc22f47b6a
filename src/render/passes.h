// The polygon passes of the shaded styles and their lighting.
#pragma once
#include <cstdint>

#include "base/types.h"

struct RenderContext;

// Each walks the polygon stream of the scene with the facing test and hands
// the fan triangles of every drawn polygon to its style's filler.
void draw_envmap(RenderContext& frame);
void draw_texturemap(RenderContext& frame);
void draw_lightsourced(RenderContext& frame);
void draw_phong(RenderContext& frame);
void draw_zlight(RenderContext& frame);

// 230 x the cosine between the triangle's screen normal and the light, + 25.
float face_intensity(const Float3& light_rot, const Float3& p, const Float3& q, const Float3& r);
// The same for an object-space vertex normal.
float vertex_intensity(const Float3& light_rot, const Float3& n);
// vertex_intensity of normals[begin .. end - 1] into out[begin .. end - 1];
// eight at a time where the processor allows, with the same values.
void vertex_intensities(const Float3& light_rot, const Float3* normals, float* out, int32_t begin, int32_t end);
void vertex_intensities_portable(const Float3& light_rot, const Float3* normals, float* out, int32_t begin,
                                 int32_t end);
