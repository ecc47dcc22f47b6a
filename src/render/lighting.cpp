#include <cmath>

#include "render/passes.h"
#include "base/cpu_features.h"
#include "base/float3_lanes.h"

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

void vertex_intensities_portable(const Float3& light, const Float3* normals, float* out, int32_t begin,
                                 int32_t end) {
    for (int32_t i = begin; i < end; ++i) out[i] = vertex_intensity(light, normals[i]);
}

#if OMBIX_X86_WIDE

// lit() on eight normals against one light vector m: the same operations in
// the same order, eight lanes at a time in single precision and four in double.
OMBIX_WIDE_TARGET void vertex_intensities_wide(const Float3& light, const Float3* normals, float* out,
                                               int32_t begin, int32_t end) {
    const float mx = -light.x, my = -light.y, mz = light.z;
    const float m2 = mx * mx + my * my + mz * mz;
    const __m256 vmx = _mm256_set1_ps(mx), vmy = _mm256_set1_ps(my), vmz = _mm256_set1_ps(mz);
    const __m256 vm2 = _mm256_set1_ps(m2);
    const __m256d factor = _mm256_set1_pd(230.0), ambient = _mm256_set1_pd(25.0);
    int32_t i = begin;
    for (; end - i >= 8; i += 8) {
        const lanes::Xyz8 n = lanes::load8(normals + i);
        const __m256 dot = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(n.x, vmx), _mm256_mul_ps(n.y, vmy)),
                                         _mm256_mul_ps(n.z, vmz));
        const __m256 n2 = _mm256_add_ps(_mm256_add_ps(_mm256_mul_ps(n.x, n.x), _mm256_mul_ps(n.y, n.y)),
                                        _mm256_mul_ps(n.z, n.z));
        const __m256 lengths = _mm256_mul_ps(n2, vm2);
        const __m256d low = _mm256_div_pd(_mm256_mul_pd(factor, lanes::low_pd(dot)),
                                          _mm256_sqrt_pd(lanes::low_pd(lengths)));
        const __m256d high = _mm256_div_pd(_mm256_mul_pd(factor, lanes::high_pd(dot)),
                                           _mm256_sqrt_pd(lanes::high_pd(lengths)));
        __m256 intensity = lanes::join_ps(low, high);
        // Negative and NaN (a zero-length normal) both become 0.
        intensity = _mm256_and_ps(intensity, _mm256_cmp_ps(intensity, _mm256_setzero_ps(), _CMP_GE_OQ));
        const __m256 lit8 = lanes::join_ps(_mm256_add_pd(lanes::low_pd(intensity), ambient),
                                           _mm256_add_pd(lanes::high_pd(intensity), ambient));
        _mm256_storeu_ps(out + i, lit8);
    }
    for (; i < end; ++i) out[i] = vertex_intensity(light, normals[i]);
}

#elif OMBIX_WASM_WIDE

// lit() on four normals against one light vector m: the same operations in
// the same order, four lanes at a time in single precision and two in double.
void vertex_intensities_wide(const Float3& light, const Float3* normals, float* out, int32_t begin, int32_t end) {
    const float mx = -light.x, my = -light.y, mz = light.z;
    const float m2 = mx * mx + my * my + mz * mz;
    const v128_t vmx = wasm_f32x4_splat(mx), vmy = wasm_f32x4_splat(my), vmz = wasm_f32x4_splat(mz);
    const v128_t vm2 = wasm_f32x4_splat(m2);
    const v128_t factor = wasm_f64x2_splat(230.0), ambient = wasm_f64x2_splat(25.0);
    int32_t i = begin;
    for (; end - i >= 4; i += 4) {
        const lanes::Xyz4 n = lanes::load4(normals + i);
        const v128_t dot = wasm_f32x4_add(wasm_f32x4_add(wasm_f32x4_mul(n.x, vmx), wasm_f32x4_mul(n.y, vmy)),
                                          wasm_f32x4_mul(n.z, vmz));
        const v128_t n2 = wasm_f32x4_add(wasm_f32x4_add(wasm_f32x4_mul(n.x, n.x), wasm_f32x4_mul(n.y, n.y)),
                                         wasm_f32x4_mul(n.z, n.z));
        const v128_t lengths = wasm_f32x4_mul(n2, vm2);
        const v128_t low = wasm_f64x2_div(wasm_f64x2_mul(factor, lanes::low_half(dot)),
                                          wasm_f64x2_sqrt(lanes::low_half(lengths)));
        const v128_t high = wasm_f64x2_div(wasm_f64x2_mul(factor, lanes::high_half(dot)),
                                           wasm_f64x2_sqrt(lanes::high_half(lengths)));
        v128_t intensity = lanes::join_halves(low, high);
        // Negative and NaN (a zero-length normal) both become 0.
        intensity = wasm_v128_and(intensity, wasm_f32x4_ge(intensity, wasm_f32x4_splat(0.0f)));
        const v128_t lit4 = lanes::join_halves(wasm_f64x2_add(lanes::low_half(intensity), ambient),
                                               wasm_f64x2_add(lanes::high_half(intensity), ambient));
        wasm_v128_store(out + i, lit4);
    }
    for (; i < end; ++i) out[i] = vertex_intensity(light, normals[i]);
}

#endif

void vertex_intensities(const Float3& light, const Float3* normals, float* out, int32_t begin, int32_t end) {
#if OMBIX_WIDE
    if (use_wide_paths()) return vertex_intensities_wide(light, normals, out, begin, end);
#endif
    vertex_intensities_portable(light, normals, out, begin, end);
}
