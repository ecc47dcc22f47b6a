// Object preparation: the object centred on the origin, scaled to radius 110
// with x reversed, and vertex normals of length 123.
#include "scene/prepare.h"

#include <cmath>

#include "scene/rotate.h"
#include "scene/scene.h"

namespace {

constexpr float centring_factor = 0.5f;
constexpr double target_radius = 110.0;
constexpr double normal_length = 123.0;

bool finite(const Float3& v) { return std::isfinite(v.x) && std::isfinite(v.y) && std::isfinite(v.z); }

// -(min + max) * 0.5 per axis. When min + max leaves the float range (both
// near the largest float), the halves are added instead, which stays finite.
float centre_offset(float min, float max) {
    float offset = -(min + max) * centring_factor;
    if (std::isfinite(offset)) return offset;
    return -(min * centring_factor + max * centring_factor);
}

// 110 / sqrt(m), m the largest squared distance from the origin. Points that
// all coincide (m = 0) keep their size: scale 1. Coordinates beyond about 1e19
// overflow the single-precision sum of squares; then the distances are taken
// in double precision, where they cannot overflow.
float object_scale(const Float3* points, int32_t count) {
    float m = 0.0f;
    for (int32_t i = 0; i < count; ++i) {
        const Float3& p = points[i];
        float d = p.x * p.x + p.y * p.y + p.z * p.z;
        if (d > m) m = d;
    }
    if (m == 0.0f) return 1.0f;
    if (std::isfinite(m)) return static_cast<float>(target_radius / std::sqrt(static_cast<double>(m)));
    double wide = 0.0;
    for (int32_t i = 0; i < count; ++i) {
        const double x = points[i].x, y = points[i].y, z = points[i].z;
        double d = x * x + y * y + z * z;
        if (d > wide) wide = d;
    }
    return static_cast<float>(target_radius / std::sqrt(wide));
}

void add(Float3& sum, const Float3& v) {
    sum.x += v.x;
    sum.y += v.y;
    sum.z += v.z;
}

}  // namespace

void normalise_vertex_normal(Float3& normal) {
    Float3 written = normal;
    set_length(written, normal_length);
    if (finite(written)) {
        normal = written;
        return;
    }
    const double x = normal.x, y = normal.y, z = normal.z;
    const double length = std::sqrt(x * x + y * y + z * z);
    if (length == 0.0) {
        normal = Float3{1.0f, 1.0f, 1.0f};
        set_length(normal, normal_length);
        return;
    }
    const double k = normal_length / length;
    normal = Float3{static_cast<float>(x * k), static_cast<float>(y * k), static_cast<float>(z * k)};
}

Float3 face_normal(const Float3& p0, const Float3& p1, const Float3& p2) {
    const Float3 u{p0.x - p1.x, p0.y - p1.y, p0.z - p1.z};
    const Float3 v{p2.x - p1.x, p2.y - p1.y, p2.z - p1.z};
    return Float3{u.z * v.y - u.y * v.z, u.x * v.z - u.z * v.x, u.y * v.x - u.x * v.y};
}

void set_length(Float3& vector, double length) {
    const float squares = vector.x * vector.x + vector.y * vector.y + vector.z * vector.z;
    const float k = static_cast<float>(length / std::sqrt(static_cast<double>(squares)));
    vector.x *= k;
    vector.y *= k;
    vector.z *= k;
}

void prepare_object(SceneData& scene) {
    Float3* points = scene.lwopoints;
    const int32_t count = scene.vertex_count();

    // Bounding box, starting from the first point.
    Float3 low = points[0];
    Float3 high = points[0];
    for (int32_t i = 1; i < count; ++i) {
        const Float3& p = points[i];
        if (p.x < low.x) low.x = p.x;
        if (p.x > high.x) high.x = p.x;
        if (p.y < low.y) low.y = p.y;
        if (p.y > high.y) high.y = p.y;
        if (p.z < low.z) low.z = p.z;
        if (p.z > high.z) high.z = p.z;
    }
    const Float3 offset{centre_offset(low.x, high.x), centre_offset(low.y, high.y),
                        centre_offset(low.z, high.z)};
    for (int32_t i = 0; i < count; ++i) add(points[i], offset);

    const float s = object_scale(points, count);
    for (int32_t i = 0; i < count; ++i) {
        Float3& p = points[i];
        p.x = p.x * -s;
        p.y = p.y * s;
        p.z = p.z * s;
    }

    Float3* prepared = scene.lwopoints2;
    for (int32_t i = 0; i < count; ++i) prepared[i] = points[i];

    // Every normal starts at (1, 1, 1), so a vertex in no polygon still gets a
    // direction.
    Float3* normals = scene.lwonormals2;
    for (int32_t i = 0; i < count; ++i) normals[i] = Float3{1.0f, 1.0f, 1.0f};

    // Each polygon's normal, from its first three corners, weighs in every one
    // of its corners by its area. Points and lines have no normal.
    const uint16_t* words = scene.lwopolys;
    const int32_t word_count = scene.polygon_word_count();
    for (int32_t k = 0; k < word_count; k += words[k] + 2) {
        const int32_t n = words[k];
        if (n < 3) continue;
        const Float3 normal = face_normal(prepared[words[k + 1]], prepared[words[k + 2]], prepared[words[k + 3]]);
        for (int32_t i = 1; i <= n; ++i) add(normals[words[k + i]], normal);
    }

    for (int32_t i = 0; i < count; ++i) normalise_vertex_normal(normals[i]);

    reset_fis(scene);
}
