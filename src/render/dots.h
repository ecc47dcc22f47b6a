// Glowing dots: the sprite, the sine table, vertex dots and the dot effect.
#pragma once
#include <cstdint>

constexpr int32_t dot_size_exp = 5;
constexpr int32_t dot_sprite_side = 1 << (dot_size_exp + 1);  // 64
constexpr int32_t dot_sprite_bytes = dot_sprite_side * dot_sprite_side;
constexpr int32_t sine_table_size = 6144;

extern uint8_t* dot_sprite;  // allocated by start-up
extern float sine_table[sine_table_size];

void make_sine_table();
void make_dot_sprite();
void splat_dot(double x, double y, double r);
void draw_vertex_dots();
void draw_dot_effect();

// Where the effect's dots go: draw_dot_effect passes splat_dot; anything else
// with the same shape sees the same 2286 dots (centre x, y and half-size r).
using DotSink = void (*)(double x, double y, double r);
// Sets the effect's angles and hands every dot of the curve to sink, in order.
void trace_dot_effect(DotSink sink);
