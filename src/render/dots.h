// Glowing dots: the sprite, the sine table, vertex dots and the dot effect.
#pragma once
#include <cstdint>

#include "render/row_band.h"

struct RenderContext;
struct RenderTarget;
struct ViewAngles;
struct ViewerVars;

constexpr int32_t dot_size_exp = 5;
constexpr int32_t dot_sprite_side = 1 << (dot_size_exp + 1);  // 64
constexpr int32_t dot_sprite_bytes = dot_sprite_side * dot_sprite_side;
constexpr int32_t sine_table_size = 6144;

// The tables the dots are drawn from; made once by start-up.
struct DotTables {
    float sine_table[sine_table_size];
    uint8_t* dot_sprite;  // dot_sprite_bytes, allocated by start-up
};

void make_sine_table(float* table);
void make_dot_sprite(uint8_t* sprite);

// The luminance the dots add with: dot_lum_blur over a background other than
// the clear one, dot_lum over the clear one.
int32_t dot_luminance(const ViewerVars& vars);
// Adds one dot of half-size r centred at (x, y) to chunkybuf1.
void splat_dot(const RenderTarget& target, const uint8_t* sprite, int32_t lum, double x, double y, double r);
// A dot at every projected vertex.
void draw_vertex_dots(RenderContext& frame);
void draw_dot_effect(RenderContext& frame);
// The same, writing only the bytes of the band's rows (a dot's row that runs
// past the frame's edge continues on the neighbouring row, so the band's
// bytes end to end, not its columns): the bands of a frame drawn at the same
// time add every dot to each pixel in the same order as the whole frame does.
void splat_dot(const RenderTarget& target, const uint8_t* sprite, int32_t lum, double x, double y, double r,
               RowBand band);
void draw_vertex_dots(RenderContext& frame, RowBand band);
void draw_dot_effect(RenderContext& frame, RowBand band);

// Where the effect's dots go: draw_dot_effect splats them; anything else with
// the same shape sees the same 2286 dots (centre x, y and half-size r).
using DotSink = void (*)(void* context, double x, double y, double r);
// Hands every dot of the curve for this view and frame size to sink, in order.
void trace_dot_effect(const ViewAngles& view, const float* sine_table, int32_t width, int32_t height,
                      DotSink sink, void* context);
