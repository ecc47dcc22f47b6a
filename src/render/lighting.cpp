#include <cmath>

#include "render/passes.h"

namespace {

// 230 x cos(angle between n and m) + 25, clamped below at 25. The products and
// squared lengths are single precision; the root, the division, the factor 230
// and the 25 double precision, rounded to single after the factor and after the
// addition. A zero-length vector (0 / 0) counts as turned away, like a negative
// cosine, so it gets the dark 25 rather than an undefined colour.
float lit(float nx, float ny, float nz, float mx, float my, float mz) {
    const float dot = nx * mx + ny * my + nz * mz;
    const float n2 = nx * nx + ny * ny + nz * nz;
    const float m2 = mx * mx + my * my + mz * mz;
    float intensity = static_cast<float>(230.0 * dot / std::sqrt(static_cast<double>(n2 * m2)));
    if (!(intensity >= 0.0f)) intensity = 0.0f;
    return static_cast<float>(intensity + 25.0);
}

}  // namespace

float face_intensity(const Float3& light, const Float3& p, const Float3& q, const Float3& r) {
    const float dx = p.x - q.x, dy = p.y - q.y, dz = p.z - q.z;
    const float ex = r.x - q.x, ey = r.y - q.y, ez = r.z - q.z;
    // N = e x d: the normal of the triangle as it lies on the screen.
    const float nx = dz * ey - dy * ez;
    const float ny = dx * ez - dz * ex;
    const float nz = dy * ex - dx * ey;
    return lit(nx, ny, nz, light.x, light.y, light.z);
}

float vertex_intensity(const Float3& light, const Float3& n) {
    // The normals are in object orientation, the light in screen orientation:
    // its first two components are negated here.
    return lit(n.x, n.y, n.z, -light.x, -light.y, light.z);
}
