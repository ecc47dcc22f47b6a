// View and light state, the shared rotation, the projection onto the frame.
#include "scene/rotate.h"

#include <cmath>

#include "render/target.h"
#include "scene/scene.h"

ViewAngles view_angles = {};
LightState light_state = {{-1.0f, -1.0f, 3.0f}, {-1.0f, -1.0f, 3.0f}, 0};

namespace {

constexpr double pi = 3.141592653589793;
constexpr Float3 initial_light = {-1.0f, -1.0f, 3.0f};

// Mouse counts to radians: 80 counts per radian, the quotient in single precision.
double mouse_angle(int32_t counts) { return static_cast<float>(counts / 80.0); }

// Truncation toward zero to 32 bits, saturating; NaN gives 0. A point far off
// the frame (or a depth beyond any range) must not make the conversion undefined.
int32_t truncate_sat(float value) {
    if (!(value == value)) return 0;
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Keeps three decimals: rounds positive values to the nearest thousandth and
// moves negative ones toward zero after adding one half.
float cut_thousandths(float value) {
    float scaled = value * 1000.0f + 0.5f;
    return static_cast<float>(truncate_sat(scaled)) * 0.001f;
}

struct Projection {
    float x_scale;
    float x_centre;
    float y_scale;
    float y_centre;
};

Projection projection_for(int32_t width, int32_t height) {
    return Projection{static_cast<float>(width * 0.003125), static_cast<float>(width * 0.5),
                      static_cast<float>(height * 0.00390625), static_cast<float>(height * 0.5)};
}

Float3 project(const Float3& p, const Projection& frame) {
    const float w = p.z + 250.0f;
    const float sx = (250.0f * p.x) / w * frame.x_scale + frame.x_centre;
    const float sy = (250.0f * p.y) / w * frame.y_scale + frame.y_centre;
    const float depth = static_cast<float>(static_cast<double>(p.z) * -0.9 + 128.0);
    return Float3{cut_thousandths(sx), cut_thousandths(sy), cut_thousandths(depth)};
}

}  // namespace

void rotate_subsystem_reset() {
    view_angles = ViewAngles{};
    light_state = LightState{initial_light, initial_light, 0};
}

void set_angles(double ax, double ay, double az) {
    view_angles.sines[0] = static_cast<float>(std::sin(ax));
    view_angles.sines[1] = static_cast<float>(std::sin(ay));
    view_angles.sines[2] = static_cast<float>(std::sin(az));
    view_angles.cosines[0] = static_cast<float>(std::cos(ax));
    view_angles.cosines[1] = static_cast<float>(std::cos(ay));
    view_angles.cosines[2] = static_cast<float>(std::cos(az));
}

// About z, then x, then y. In each new component the first product is rounded
// on its own and the second is fused into it.
void rotate_vec(const Float3& source, Float3& destination) {
    const float sx = view_angles.sines[0], sy = view_angles.sines[1], sz = view_angles.sines[2];
    const float cx = view_angles.cosines[0], cy = view_angles.cosines[1], cz = view_angles.cosines[2];
    const float x = source.x, y = source.y, z = source.z;
    const float x1 = std::fma(-y, sz, x * cz);
    const float y1 = std::fma(y, cz, x * sz);
    const float y2 = std::fma(z, sx, y1 * cx);
    const float z2 = std::fma(-y1, sx, z * cx);
    const float x3 = std::fma(-z2, sy, x1 * cy);
    const float z3 = std::fma(z2, cy, x1 * sy);
    destination = Float3{x3, y2, z3};
}

void rotate_vec_d(const double source[3], double destination[3]) {
    const double sx = view_angles.sines[0], sy = view_angles.sines[1], sz = view_angles.sines[2];
    const double cx = view_angles.cosines[0], cy = view_angles.cosines[1], cz = view_angles.cosines[2];
    const double x = source[0], y = source[1], z = source[2];
    const double x1 = std::fma(-y, sz, x * cz);
    const double y1 = std::fma(y, cz, x * sz);
    const double y2 = std::fma(z, sx, y1 * cx);
    const double z2 = std::fma(-y1, sx, z * cx);
    const double x3 = std::fma(-z2, sy, x1 * cy);
    const double z3 = std::fma(z2, cy, x1 * sy);
    destination[0] = x3;
    destination[1] = y2;
    destination[2] = z3;
}

void object_angles(double out[3]) {
    out[0] = mouse_angle(view_angles.mouse_y) + pi;
    out[1] = mouse_angle(view_angles.mouse_x) + pi - view_angles.auto_angle * 0.004;
    out[2] = 0.0;
}

void light_angles(double out[3]) {
    out[0] = mouse_angle(view_angles.mouse_y);
    out[1] = -mouse_angle(view_angles.mouse_x);
    out[2] = 0.0;
}

void rotate_project_points() {
    double angles[3];
    object_angles(angles);
    set_angles(angles[0], angles[1], angles[2]);
    const Projection frame = projection_for(render_target.width, render_target.height);
    const Float3* source = scene.lwopoints2;
    Float3* destination = scene.lwopoints3;
    const int32_t count = vertex_count();
    for (int32_t i = 0; i < count; ++i) {
        Float3 rotated;
        rotate_vec(source[i], rotated);
        destination[i] = project(rotated, frame);
    }
}

Float3 project_point(const Float3& rotated, int32_t width, int32_t height) {
    return project(rotated, projection_for(width, height));
}

void rotate_normals() {
    double angles[3];
    object_angles(angles);
    set_angles(angles[0], angles[1], angles[2]);
    const Float3* source = scene.lwonormals2;
    Float3* destination = scene.lwonormals3;
    const int32_t count = vertex_count();
    for (int32_t i = 0; i < count; ++i) rotate_vec(source[i], destination[i]);
}

void rotate_light() {
    double angles[3];
    light_angles(angles);
    set_angles(angles[0], angles[1], angles[2]);
    rotate_vec(light_state.light, light_state.light_rot);
}

void flip_light() {
    Float3& light = light_state.light;
    Float3& rotated = light_state.light_rot;
    light = Float3{-light.x, -light.y, -light.z};
    rotated = Float3{-rotated.x, -rotated.y, -rotated.z};
}

void reset_fis() {
    float* fis = scene.lwofis;
    const int32_t count = vertex_count();
    for (int32_t i = 0; i < count; ++i) fis[i] = -1.0f;
}
