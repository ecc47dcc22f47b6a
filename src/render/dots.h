// Glowing dots: the sprite, the sine table, vertex dots and the dot effect.
#pragma once
#include <cstdint>

#include "render/row_band.h"
#include "scene/rotate.h"

struct RenderContext;
struct RenderTarget;
struct ViewAngles;
struct ViewerVars;

constexpr int32_t dot_size_exp = 5;
constexpr int32_t dot_sprite_side = 1 << (dot_size_exp + 1);  // 64
constexpr int32_t dot_sprite_bytes = dot_sprite_side * dot_sprite_side;
constexpr int32_t sine_table_size = 6144;

// The dot effect's figure is a curve of effect_dots dots (2286). Where a dot
// lies on the curve's parameter, and the two of its coordinates that come
// from that alone, are the same in every frame: the frame folds the third by
// its automatic angle and turns the figure by the view.
constexpr int32_t effect_dot_room = 2304;
struct EffectCurvePoint {
    float x;      // before the rotation
    float y;
    double fold;  // the curve's parameter scaled to the sine table, which the fold multiplies
};

// The tables the dots are drawn from; made once by start-up.
struct DotTables {
    float sine_table[sine_table_size];
    uint8_t* dot_sprite;  // dot_sprite_bytes, allocated by start-up
    int32_t effect_dots;  // points of effect_curve in use
    EffectCurvePoint effect_curve[effect_dot_room];
};

void make_sine_table(float* table);
void make_dot_sprite(uint8_t* sprite);
// The effect's curve from the sine table (made first).
void make_effect_curve(DotTables& tables);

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

// A dot set up for a frame's size, as splat_dot draws it: the rows it can
// write and how it steps through the sprite.
struct DotRun {
    int64_t start;    // the byte of its first row's first pixel: row * width + column (may lie off the frame)
    int32_t rows;     // the rows it writes: those down to height - 6 whose sprite row v + k * step is below the end
    int32_t count;    // pixels in each row
    int32_t step;     // the sprite's step per pixel and per row, 16.16
    int32_t u_start;  // the sprite column of its first pixel in a row, 16.16
    int32_t v;        // the sprite row of its first row, 16.16
    int32_t row;      // its first row (6 .. height - 6): start is row * width + its first column
};
// The dot of half-size r centred at (x, y) in a frame of that size; false
// when it writes nothing.
bool set_up_dot(int32_t width, int32_t height, double x, double y, double r, DotRun& run);
// The sprite as dots of luminance lum add it: for lum of 0 or more each
// pixel's addition in a table, at most 255 (any more saturates the pixel
// alike), so that many dots look it up instead of multiplying; for a negative
// lum, whose additions wrap, the sprite multiplied for each pixel.
struct LitDotSprite {
    const uint8_t* sprite;
    int32_t lum;
    bool tabled;  // lum >= 0: table holds the additions
    uint8_t table[dot_sprite_bytes];
};
void light_dot_sprite(const uint8_t* sprite, int32_t lum, LitDotSprite& lit);
// Adds the pixels of a set-up dot that lie within bytes first .. end - 1 of
// chunkybuf1 (within the buffer): splat_dot for a band is draw_dot_run for
// the band's bytes.
void draw_dot_run(const RenderTarget& target, const LitDotSprite& sprite, const DotRun& run, int64_t first,
                  int64_t end);
// draw_dot_run for each of count set-up dots, in order, in the form the
// processor runs.
void draw_dot_runs(const RenderTarget& target, const LitDotSprite& sprite, const DotRun* runs, int64_t count,
                   int64_t first, int64_t end);
// Its forms, named for the tests, which give the same bytes: the one-pixel
// loop; and on x86 AVX2's, 16 bytes of a row at a time, and AVX-512's, a
// row at a time (each for the dots it takes, the one-pixel loop for the
// others). Only where the processor has the form's instructions.
void draw_dot_runs_portable(const RenderTarget& target, const LitDotSprite& sprite, const DotRun* runs,
                            int64_t count, int64_t first, int64_t end);
void draw_dot_runs_wide(const RenderTarget& target, const LitDotSprite& sprite, const DotRun* runs, int64_t count,
                        int64_t first, int64_t end);
void draw_dot_runs_widest(const RenderTarget& target, const LitDotSprite& sprite, const DotRun* runs, int64_t count,
                          int64_t first, int64_t end);

// A dot as splat_dot takes it: centre x, y and half-size r.
struct PlacedDot {
    double x;
    double y;
    double r;
};

// Vertex i's dot, for its projected point: nearer vertices (larger depth
// value) get larger dots.
inline PlacedDot vertex_dot(const Float3& point) {
    return PlacedDot{point.x, static_cast<double>(point.y + 1.0f), static_cast<double>(point.z / 100.0f + 1.0f)};
}
// The dots of vertices first .. end - 1, one after the other into places.
void place_vertex_dots(const Float3* points, int32_t first, int32_t end, PlacedDot* places);
// set_up_dot for count placed dots, into runs, drawn[i] saying whether dot
// i writes anything (1) or not (0), in the form the processor runs; and its
// forms, named for the tests: the portable one, and on x86 the one built
// for AVX2 and fused multiply-adds (where the processor has them).
void set_up_dots(int32_t width, int32_t height, const PlacedDot* places, int32_t count, DotRun* runs,
                 uint8_t* drawn);
void set_up_dots_portable(int32_t width, int32_t height, const PlacedDot* places, int32_t count, DotRun* runs,
                          uint8_t* drawn);
void set_up_dots_wide(int32_t width, int32_t height, const PlacedDot* places, int32_t count, DotRun* runs,
                      uint8_t* drawn);

// What the effect's dots of one frame share: the figure's rotation, the
// frame's size and the fold.
struct EffectView {
    Rotation rotation;
    double width;
    double height;
    double wave;
};
EffectView effect_view(const ViewAngles& view, int32_t width, int32_t height);
// The effect's dots first .. end - 1 (of tables.effect_dots) for the frame,
// in the order they are drawn, one after the other into places.
void place_effect_dots(const EffectView& view, const DotTables& tables, int32_t first, int32_t end,
                       PlacedDot* places);
