// The polygon passes of the shaded styles and their lighting.
#pragma once
#include <cstdint>

#include "base/cpu_features.h"
#include "base/types.h"
#include "render/row_band.h"

class BandPool;

struct RenderContext;

// Each walks the polygon stream of the scene with the facing test and hands
// the fan triangles of every drawn polygon to its style's filler.
void draw_envmap(RenderContext& frame);
void draw_texturemap(RenderContext& frame);
void draw_lightsourced(RenderContext& frame);
void draw_phong(RenderContext& frame);
void draw_zlight(RenderContext& frame);

class TriangleList;

// One band of a pass: its rows, the pool whose check points say when the
// frame is to be abandoned (none: never), this frame's list of the
// triangles drawn (none: the polygon stream is walked) and the band's number
// in the list's bands.
struct PassBand {
    RowBand rows;
    BandPool* pool;
    const TriangleList* listed;
    int32_t band = 0;
    // When given, the time the band spent waiting for parts of the list
    // still being listed is added to it (nanoseconds).
    int64_t* list_wait = nullptr;
};
// The same passes drawing only the rows of band; each row gets exactly what
// the whole pass gives it, and several bands may be drawn at once. The
// Gouraud style's band takes the intensity cache as filled for every vertex
// (vertex_intensities below), which the whole pass fills as it goes.
void draw_envmap(RenderContext& frame, const PassBand& band);
void draw_texturemap(RenderContext& frame, const PassBand& band);
void draw_lightsourced(RenderContext& frame, const PassBand& band);
void draw_phong(RenderContext& frame, const PassBand& band);
void draw_zlight(RenderContext& frame, const PassBand& band);

// 230 x the cosine between the triangle's screen normal and the light, + 25.
float face_intensity(const Float3& light_rot, const Float3& p, const Float3& q, const Float3& r);
// The same for an object-space vertex normal.
float vertex_intensity(const Float3& light_rot, const Float3& n);
// vertex_intensity of normals[begin .. end - 1] into out[begin .. end - 1],
// in the form use_wide_paths() picks; the portable and the wide form give the
// same values.
void vertex_intensities(const Float3& light_rot, const Float3* normals, float* out, int32_t begin, int32_t end);
void vertex_intensities_portable(const Float3& light_rot, const Float3* normals, float* out, int32_t begin,
                                 int32_t end);
#if OMBIX_WIDE
void vertex_intensities_wide(const Float3& light_rot, const Float3* normals, float* out, int32_t begin,
                             int32_t end);
#endif
