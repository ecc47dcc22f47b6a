// View and light state, the shared rotation, the projection onto the frame.
#include "scene/rotate.h"

#include <cmath>

#include "base/cpu_features.h"
#include "scene/rotate_wide.h"
#include "scene/scene.h"

namespace {

// Turns the object's points and normals, and the light, by angles taken from the mouse sums, and
// maps turned points to frame coordinates with a depth value. Angles become one Rotation, which
// the range loops apply to each vertex. The range functions choose a wide or a portable loop at
// run time; both give the same values, so a change to the arithmetic here has to be repeated in
// the wide forms. Scene functions read lwopoints2 and lwonormals2 and write lwopoints3 and
// lwonormals3, so the object must be prepared first and repeated calls do not accumulate rotation.
constexpr double pi = 3.141592653589793;

// Mouse counts to radians: 80 counts per radian, the quotient in single precision.
double mouse_angle(int32_t counts) { return static_cast<float>(counts / 80.0); }

// Truncation toward zero to 32 bits, saturating; NaN gives 0. A point far off
// the frame (or a depth beyond any range) must not make the conversion undefined.
int32_t truncate_sat(float value) {
    // NaN fails both range comparisons below, so without this test it would reach the cast.
    if (!(value == value)) return 0;
    // The bound is 2^31 because INT32_MAX has no exact float; the next float down, 2147483520,
    // still converts.
    if (value >= 2147483648.0f) return INT32_MAX;
    if (value <= -2147483648.0f) return INT32_MIN;
    return static_cast<int32_t>(value);
}

// Keeps three decimals: rounds positive values to the nearest thousandth and
// moves negative ones toward zero after adding one half.
float cut_thousandths(float value) {
    // 1.2346 becomes 1235.1, then 1235 and 1.235; -1.2346 becomes -1234.1, then -1234 and -1.234.
    float scaled = value * 1000.0f + 0.5f;
    return static_cast<float>(truncate_sat(scaled)) * 0.001f;
}

}  // namespace

Projection projection_for(int32_t width, int32_t height) {
    // The factors are 1/320 and 1/256, so a 640 x 512 frame gives scales of 2 and 2 with centre
    // (320, 256). Width and height scale independently: a frame that is not 5:4 stretches the
    // picture.
    return Projection{static_cast<float>(width * 0.003125), static_cast<float>(width * 0.5),
                      static_cast<float>(height * 0.00390625), static_cast<float>(height * 0.5)};
}

Float3 project(const Float3& p, const Projection& frame) {
    // An object of radius 110 keeps w between about 140 and 360. At z = -250 the division gives
    // infinity or NaN, which cut_thousandths turns into a finite number.
    const float w = p.z + 250.0f;
    const float sx = (250.0f * p.x) / w * frame.x_scale + frame.x_centre;
    const float sy = (250.0f * p.y) / w * frame.y_scale + frame.y_centre;
    // Depth grows toward the eye: z = -110 gives 227 and z = 110 gives 29.
    const float depth = static_cast<float>(static_cast<double>(p.z) * -0.9 + 128.0);
    return Float3{cut_thousandths(sx), cut_thousandths(sy), cut_thousandths(depth)};
}

Rotation rotation_for(double ax, double ay, double az) {
    Rotation r;
    r.sines[0] = static_cast<float>(std::sin(ax));
    r.sines[1] = static_cast<float>(std::sin(ay));
    r.sines[2] = static_cast<float>(std::sin(az));
    r.cosines[0] = static_cast<float>(std::cos(ax));
    r.cosines[1] = static_cast<float>(std::cos(ay));
    r.cosines[2] = static_cast<float>(std::cos(az));
    return r;
}

namespace {

// About z, then x, then y. In each new component the first product is rounded
// on its own and the second is fused into it. Inlined into a portable copy and
// a wide one, where each std::fma is the processor's instruction (the
// library's fma computes the same, exactly).
inline __attribute__((always_inline)) void turn(const Rotation& r, const Float3& source, Float3& destination) {
    const float sx = r.sines[0], sy = r.sines[1], sz = r.sines[2];
    const float cx = r.cosines[0], cy = r.cosines[1], cz = r.cosines[2];
    // The source is copied before anything is written, so source and destination may be the same
    // vector.
    const float x = source.x, y = source.y, z = source.z;
    const float x1 = std::fma(-y, sz, x * cz);
    const float y1 = std::fma(y, cz, x * sz);
    const float y2 = std::fma(z, sx, y1 * cx);
    const float z2 = std::fma(-y1, sx, z * cx);
    const float x3 = std::fma(-z2, sy, x1 * cy);
    const float z3 = std::fma(z2, cy, x1 * sy);
    destination = Float3{x3, y2, z3};
}

inline __attribute__((always_inline)) void turn_d(const Rotation& r, const double source[3],
                                                  double destination[3]) {
    // The sines and cosines are the rounded floats widened, so this describes the same rotation as
    // turn, with only the products and sums more precise.
    const double sx = r.sines[0], sy = r.sines[1], sz = r.sines[2];
    const double cx = r.cosines[0], cy = r.cosines[1], cz = r.cosines[2];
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

void turn_portable(const Rotation& r, const Float3& source, Float3& destination) { turn(r, source, destination); }
void turn_d_portable(const Rotation& r, const double source[3], double destination[3]) {
    turn_d(r, source, destination);
}

#if OMBIX_X86_WIDE
OMBIX_WIDE_TARGET void turn_wide(const Rotation& r, const Float3& source, Float3& destination) {
    turn(r, source, destination);
}
OMBIX_WIDE_TARGET void turn_d_wide(const Rotation& r, const double source[3], double destination[3]) {
    turn_d(r, source, destination);
}
#endif

}  // namespace

void rotate_vec(const Rotation& r, const Float3& source, Float3& destination) {
#if OMBIX_X86_WIDE
    // This tests the x86 macro alone: the WebAssembly build has wide forms for the ranges but none
    // for a single vector, which takes the portable path.
    if (use_wide_paths()) return turn_wide(r, source, destination);
#endif
    turn_portable(r, source, destination);
}

void rotate_vec_d(const Rotation& r, const double source[3], double destination[3]) {
#if OMBIX_X86_WIDE
    if (use_wide_paths()) return turn_d_wide(r, source, destination);
#endif
    turn_d_portable(r, source, destination);
}

void object_angles(const ViewAngles& view, double out[3]) {
    // With all sums at zero, the two half turns take (x, y, z) to about (-x, -y, z).
    out[0] = mouse_angle(view.mouse_y) + pi;
    // One unit of auto_angle is 0.004 radian, so a full turn takes about 1570.8 units.
    out[1] = mouse_angle(view.mouse_x) + pi - view.auto_angle * 0.004;
    // A zero angle gives exactly sine 0 and cosine 1, the case the WebAssembly loops test for to
    // take their shorter path.
    out[2] = 0.0;
}

void light_angles(const ViewAngles& view, double out[3]) {
    out[0] = mouse_angle(view.mouse_y);
    out[1] = -mouse_angle(view.mouse_x);
    out[2] = 0.0;
}

Rotation object_rotation(const ViewAngles& view) {
    double angles[3];
    object_angles(view, angles);
    return rotation_for(angles[0], angles[1], angles[2]);
}

void rotate_project_range(const Rotation& rotation, const Projection& frame, const Float3* source,
                          Float3* destination, int32_t begin, int32_t end) {
#if OMBIX_WIDE
    if (use_wide_paths()) return wide::rotate_project_range(rotation, frame, source, destination, begin, end);
#endif
    rotate_project_range_portable(rotation, frame, source, destination, begin, end);
}

void rotate_project_range_portable(const Rotation& rotation, const Projection& frame, const Float3* source,
                                   Float3* destination, int32_t begin, int32_t end) {
    for (int32_t i = begin; i < end; ++i) {
        Float3 rotated;
        turn_portable(rotation, source[i], rotated);
        destination[i] = project(rotated, frame);
    }
}

void rotate_project_points(const ViewAngles& view, SceneData& scene, int32_t width, int32_t height) {
    rotate_project_range(object_rotation(view), projection_for(width, height), scene.lwopoints2,
                         scene.lwopoints3, 0, scene.vertex_count());
}

Float3 project_point(const Float3& rotated, int32_t width, int32_t height) {
    // The projection is worked out anew on each call; loops should build it once and call project.
    return project(rotated, projection_for(width, height));
}

void rotate_normal_range(const Rotation& rotation, const Float3* source, Float3* destination,
                         int32_t begin, int32_t end) {
#if OMBIX_WIDE
    if (use_wide_paths()) return wide::rotate_normal_range(rotation, source, destination, begin, end);
#endif
    rotate_normal_range_portable(rotation, source, destination, begin, end);
}

void rotate_normal_range_portable(const Rotation& rotation, const Float3* source, Float3* destination,
                                  int32_t begin, int32_t end) {
    for (int32_t i = begin; i < end; ++i) turn_portable(rotation, source[i], destination[i]);
}

void rotate_normals(const ViewAngles& view, SceneData& scene) {
    rotate_normal_range(object_rotation(view), scene.lwonormals2, scene.lwonormals3, 0, scene.vertex_count());
}

void update_view_arrays(const ViewAngles& view, SceneData& scene, int32_t width, int32_t height) {
    rotate_project_points(view, scene, width, height);
    rotate_normals(view, scene);
}

void rotate_light(const ViewAngles& view, LightState& light) {
    double angles[3];
    light_angles(view, angles);
    // Starts from light, not from the previous light_rot, so rounding errors do not build up from
    // frame to frame.
    rotate_vec(rotation_for(angles[0], angles[1], angles[2]), light.light, light.light_rot);
}

void flip_light(LightState& state) {
    Float3& light = state.light;
    Float3& rotated = state.light_rot;
    // Rotation is linear, so negating both vectors keeps light_rot the turned form of light
    // without new angles.
    light = Float3{-light.x, -light.y, -light.z};
    rotated = Float3{-rotated.x, -rotated.y, -rotated.z};
}

void reset_fis(SceneData& scene) {
    // lwofis must already have been allocated by alloc_work_arrays.
    float* fis = scene.lwofis;
    const int32_t count = scene.vertex_count();
    for (int32_t i = 0; i < count; ++i) fis[i] = -1.0f;
}
