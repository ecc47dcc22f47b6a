#include "render/dots.h"

#include <cmath>

#include "core/vars.h"
#include "render/target.h"
#include "scene/rotate.h"
#include "scene/scene.h"

uint8_t* dot_sprite = nullptr;
float sine_table[sine_table_size];

namespace {

constexpr int64_t sprite_end = static_cast<int64_t>(dot_sprite_side) << 16;  // 16.16

// Double to 32-bit integer, truncating toward zero and saturating (NaN gives
// the lowest value), as the conversion of the original machine does.
int32_t trunc_sat(double value) {
    if (value >= 2147483648.0) return INT32_MAX;
    if (value > -2147483649.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

// Sine table entry for an index taken modulo 4096 (its low 12 bits).
inline float table_sine(uint32_t index) { return sine_table[index & 4095u]; }

}  // namespace

void make_sine_table() {
    for (int32_t i = 0; i < sine_table_size; ++i) {
        const float turns = static_cast<float>(static_cast<double>(i)) * 0.000244140625f;
        sine_table[i] = static_cast<float>(std::sin(static_cast<double>(turns) * 6.283185307179586));
    }
}

void make_dot_sprite() {
    const int32_t side = dot_sprite_side;
    const int32_t ctr = (1 << dot_size_exp) - 1;
    for (int32_t i = 0; i < side; ++i) {
        for (int32_t j = 0; j < side; ++j) {
            const int32_t d2 = (i - ctr) * (i - ctr) + (j - ctr) * (j - ctr);
            const double f = 255.0 - (std::sqrt(static_cast<double>(d2)) * 255.0) / ctr;
            const int32_t v = static_cast<int32_t>(f);
            dot_sprite[i * side + j] = static_cast<uint8_t>(v > 0 ? v : 0);
        }
    }
}

void splat_dot(double x, double y, double r) {
    // A dot needs a positive, finite size and a finite place; its first pixel
    // must lie within the 32-bit range (anything further off cannot reach the
    // frame).
    if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(x) || !std::isfinite(y)) return;
    const double left = x - r;
    const double top = y - r;
    if (!(std::fabs(left) < 2147483648.0) || !(std::fabs(top) < 2147483648.0)) return;

    const int32_t lum = viewer_vars.clear_style != 0 ? viewer_vars.dot_lum_blur : viewer_vars.dot_lum;
    const int32_t x0 = static_cast<int32_t>(left);
    const int32_t y0 = static_cast<int32_t>(top);
    const int64_t step = trunc_sat((static_cast<double>(1 << dot_size_exp) / r) * 65536.0);
    if (step <= 0) return;  // a dot so large that the stepping would not advance

    // Start one step in from the sprite's edge, less the sub-pixel position.
    const double fx = left - x0;
    const double fy = top - y0;
    const double step_d = static_cast<double>(step);
    const int64_t u_start = static_cast<int64_t>(std::fma(-fx, step_d, step_d));
    int64_t v = static_cast<int64_t>(std::fma(-fy, step_d, step_d));
    if (u_start >= sprite_end) return;
    // Pixels per row: the u values u_start, u_start + step, ... below the end.
    const int64_t count = (sprite_end - u_start + step - 1) / step;

    const int64_t width = render_target.width;
    const int64_t frame = width * render_target.height;
    const int64_t last_row = static_cast<int64_t>(render_target.height) - 6;
    uint8_t* const chunky = render_target.chunkybuf1;
    const uint8_t* const sprite = dot_sprite;

    // Rows 0 .. 5 are never written: skip the sprite rows that fall on them.
    int64_t row = y0;
    if (row < 6) {
        v += (6 - row) * step;
        row = 6;
    }
    for (; v < sprite_end && row <= last_row; v += step, ++row) {
        // A row's pixels run on from column x0 through the buffer, so a dot
        // past the left or right edge continues on the neighbouring row; the
        // run is cut to the buffer itself.
        const int64_t start = row * width + x0;
        int64_t first = start < 0 ? -start : 0;
        int64_t end = count;
        if (start + end > frame) end = frame - start;
        if (first >= end) continue;

        const uint8_t* const srow = sprite + (v >> 16) * dot_sprite_side;
        uint8_t* dst = chunky + (start + first);
        int64_t u = u_start + first * step;
        for (int64_t c = first; c < end; ++c) {
            const int64_t t = *dst + ((srow[u >> 16] * static_cast<int64_t>(lum)) >> 16);
            *dst = static_cast<uint8_t>(t > 254 ? 255 : t);
            ++dst;
            u += step;
        }
    }
}

void draw_vertex_dots() {
    const Float3* const points = scene.lwopoints3;
    const int32_t vertices = vertex_count();
    for (int32_t i = 0; i < vertices; ++i) {
        const Float3& p = points[i];
        // Nearer vertices (larger depth value) get larger dots.
        splat_dot(p.x, static_cast<double>(p.y + 1.0f), static_cast<double>(p.z / 100.0f + 1.0f));
    }
}

void trace_dot_effect(DotSink sink) {
    const double mouse_x = view_angles.mouse_x;
    const double mouse_y = view_angles.mouse_y;
    const double turn = view_angles.auto_angle;
    set_angles(-(mouse_y / 80.0), mouse_x / 80.0, turn * 0.004);

    const double width = render_target.width;
    const double height = render_target.height;
    const double wave = turn * 0.0625;
    for (double t = -40.0; t < 40.0; t += 0.035) {
        const double scaled = t * 2048.0;
        const uint32_t a = static_cast<uint32_t>(trunc_sat(scaled));
        const uint32_t b = static_cast<uint32_t>(trunc_sat(scaled / 80.0));
        const uint32_t k = static_cast<uint32_t>(trunc_sat((scaled / 80.0) * wave));
        const float sa = table_sine(a);
        const float ca = table_sine(a + 1024u);
        const float cb = table_sine(b + 1024u);
        const float sk = table_sine(k);

        const double p[3] = {sa * cb * 90.0f, ca * cb * 90.0f, sk * 90.0f};
        double q[3];
        rotate_vec_d(p, q);

        const double d = q[2] + 250.0;
        const double x = (250.0 * q[0] / d) / 320.0 * width + width * 0.5;
        const double y = (250.0 * q[1] / d) * 0.00390625 * height + height * 0.5;
        const double r = 250.0 / d + 250.0 / d;
        sink(x, y, r);
    }
}

void draw_dot_effect() { trace_dot_effect(splat_dot); }
