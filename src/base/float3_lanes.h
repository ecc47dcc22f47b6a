// Float3 as registers of x, y and z (and back), for the wide per-vertex
// loops: eight at a time in three AVX registers, for functions built for AVX2
// (OMBIX_WIDE_TARGET); four at a time in WebAssembly SIMD.
#pragma once
#include "base/cpu_features.h"

#if OMBIX_X86_WIDE
#include <immintrin.h>

#include "base/types.h"

namespace lanes {

struct Xyz8 {
    __m256 x, y, z;
};

// Vertices p[0..7]: each 128-bit half of the registers holds four of them
// (0-3 low, 4-7 high), so the shuffles work on four vertices per half.
OMBIX_WIDE_TARGET inline Xyz8 load8(const Float3* p) {
    const float* f = &p->x;
    const __m256 m03 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f)), _mm_loadu_ps(f + 12), 1);
    const __m256 m14 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 4)), _mm_loadu_ps(f + 16), 1);
    const __m256 m25 = _mm256_insertf128_ps(_mm256_castps128_ps256(_mm_loadu_ps(f + 8)), _mm_loadu_ps(f + 20), 1);
    // Per half: m03 = x0 y0 z0 x1, m14 = y1 z1 x2 y2, m25 = z2 x3 y3 z3.
    const __m256 xy = _mm256_shuffle_ps(m14, m25, _MM_SHUFFLE(2, 1, 3, 2));  // x2 y2 x3 y3
    const __m256 yz = _mm256_shuffle_ps(m03, m14, _MM_SHUFFLE(1, 0, 2, 1));  // y0 z0 y1 z1
    Xyz8 v;
    v.x = _mm256_shuffle_ps(m03, xy, _MM_SHUFFLE(2, 0, 3, 0));  // x0 x1 x2 x3
    v.y = _mm256_shuffle_ps(yz, xy, _MM_SHUFFLE(3, 1, 2, 0));   // y0 y1 y2 y3
    v.z = _mm256_shuffle_ps(yz, m25, _MM_SHUFFLE(3, 0, 3, 1));  // z0 z1 z2 z3
    return v;
}

OMBIX_WIDE_TARGET inline void store8(Float3* p, const Xyz8& v) {
    float* f = &p->x;
    const __m256 rxy = _mm256_shuffle_ps(v.x, v.y, _MM_SHUFFLE(2, 0, 2, 0));  // x0 x2 y0 y2
    const __m256 ryz = _mm256_shuffle_ps(v.y, v.z, _MM_SHUFFLE(3, 1, 3, 1));  // y1 y3 z1 z3
    const __m256 rzx = _mm256_shuffle_ps(v.z, v.x, _MM_SHUFFLE(3, 1, 2, 0));  // z0 z2 x1 x3
    const __m256 r03 = _mm256_shuffle_ps(rxy, rzx, _MM_SHUFFLE(2, 0, 2, 0));  // x0 y0 z0 x1
    const __m256 r14 = _mm256_shuffle_ps(ryz, rxy, _MM_SHUFFLE(3, 1, 2, 0));  // y1 z1 x2 y2
    const __m256 r25 = _mm256_shuffle_ps(rzx, ryz, _MM_SHUFFLE(3, 1, 3, 1));  // z2 x3 y3 z3
    _mm_storeu_ps(f, _mm256_castps256_ps128(r03));
    _mm_storeu_ps(f + 4, _mm256_castps256_ps128(r14));
    _mm_storeu_ps(f + 8, _mm256_castps256_ps128(r25));
    _mm_storeu_ps(f + 12, _mm256_extractf128_ps(r03, 1));
    _mm_storeu_ps(f + 16, _mm256_extractf128_ps(r14, 1));
    _mm_storeu_ps(f + 20, _mm256_extractf128_ps(r25, 1));
}

// -v, as the portable code's unary minus: the sign bit flipped.
OMBIX_WIDE_TARGET inline __m256 negate(__m256 v) { return _mm256_xor_ps(v, _mm256_set1_ps(-0.0f)); }

// The low and high four lanes widened to double, and two sets of four doubles
// rounded back into one register of floats.
OMBIX_WIDE_TARGET inline __m256d low_pd(__m256 v) { return _mm256_cvtps_pd(_mm256_castps256_ps128(v)); }
OMBIX_WIDE_TARGET inline __m256d high_pd(__m256 v) { return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1)); }
OMBIX_WIDE_TARGET inline __m256 join_ps(__m256d low, __m256d high) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(low)), _mm256_cvtpd_ps(high), 1);
}

}  // namespace lanes

#elif OMBIX_WASM_WIDE
#include <wasm_simd128.h>

#include "base/types.h"

namespace lanes {

struct Xyz4 {
    v128_t x, y, z;
};

// Vertices p[0..3] from and to their twelve floats.
inline Xyz4 load4(const Float3* p) {
    const float* f = &p->x;
    const v128_t m0 = wasm_v128_load(f);      // x0 y0 z0 x1
    const v128_t m1 = wasm_v128_load(f + 4);  // y1 z1 x2 y2
    const v128_t m2 = wasm_v128_load(f + 8);  // z2 x3 y3 z3
    const v128_t x = wasm_i32x4_shuffle(wasm_i32x4_shuffle(m0, m1, 0, 3, 6, 6), m2, 0, 1, 2, 5);
    const v128_t y = wasm_i32x4_shuffle(wasm_i32x4_shuffle(m0, m1, 1, 4, 7, 7), m2, 0, 1, 2, 6);
    const v128_t z = wasm_i32x4_shuffle(wasm_i32x4_shuffle(m0, m1, 2, 5, 5, 5), m2, 0, 1, 4, 7);
    return Xyz4{x, y, z};
}

inline void store4(Float3* p, const Xyz4& v) {
    float* f = &p->x;
    const v128_t m0 = wasm_i32x4_shuffle(wasm_i32x4_shuffle(v.x, v.y, 0, 4, 1, 5), v.z, 0, 1, 4, 2);
    const v128_t m1 = wasm_i32x4_shuffle(wasm_i32x4_shuffle(v.y, v.z, 1, 5, 2, 6), v.x, 0, 1, 6, 2);
    const v128_t m2 = wasm_i32x4_shuffle(wasm_i32x4_shuffle(v.z, v.x, 2, 7, 3, 3), v.y, 0, 1, 7, 2);
    wasm_v128_store(f, m0);
    wasm_v128_store(f + 4, m1);
    wasm_v128_store(f + 8, m2);
}

inline v128_t low_half(v128_t v) { return wasm_f64x2_promote_low_f32x4(v); }
inline v128_t high_half(v128_t v) { return wasm_f64x2_promote_low_f32x4(wasm_i32x4_shuffle(v, v, 2, 3, 2, 3)); }
inline v128_t join_halves(v128_t low, v128_t high) {
    return wasm_i32x4_shuffle(wasm_f32x4_demote_f64x2_zero(low), wasm_f32x4_demote_f64x2_zero(high), 0, 1, 4, 5);
}

}  // namespace lanes

#endif
