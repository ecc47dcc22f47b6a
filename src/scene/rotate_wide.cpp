#include "scene/rotate_wide.h"

#include "base/float3_lanes.h"

#if OMBIX_X86_WIDE

namespace wide {

namespace {

using lanes::negate;
using lanes::Xyz8;

struct Turn8 {
    __m256 sx, sy, sz, cx, cy, cz;
};

OMBIX_WIDE_TARGET Turn8 broadcast(const Rotation& r) {
    return Turn8{_mm256_set1_ps(r.sines[0]),   _mm256_set1_ps(r.sines[1]),   _mm256_set1_ps(r.sines[2]),
                 _mm256_set1_ps(r.cosines[0]), _mm256_set1_ps(r.cosines[1]), _mm256_set1_ps(r.cosines[2])};
}

// rotate_vec on eight vectors: about z, then x, then y; in each component the
// first product rounded on its own, the second fused into it.
OMBIX_WIDE_TARGET Xyz8 turn(const Turn8& t, const Xyz8& v) {
    const __m256 x1 = _mm256_fmadd_ps(negate(v.y), t.sz, _mm256_mul_ps(v.x, t.cz));
    const __m256 y1 = _mm256_fmadd_ps(v.y, t.cz, _mm256_mul_ps(v.x, t.sz));
    const __m256 y2 = _mm256_fmadd_ps(v.z, t.sx, _mm256_mul_ps(y1, t.cx));
    const __m256 z2 = _mm256_fmadd_ps(negate(y1), t.sx, _mm256_mul_ps(v.z, t.cx));
    const __m256 x3 = _mm256_fmadd_ps(negate(z2), t.sy, _mm256_mul_ps(x1, t.cy));
    const __m256 z3 = _mm256_fmadd_ps(z2, t.cy, _mm256_mul_ps(x1, t.sy));
    return Xyz8{x3, y2, z3};
}

// cut_thousandths on eight values: v * 1000 + 0.5 truncated to a 32-bit
// integer (NaN giving 0, values beyond the range the nearest end), back to
// float, times 0.001. The conversion instruction gives the lowest integer for
// NaN and for every value out of range, so NaN and the high end are put right
// afterwards; the low end is already what saturation gives.
OMBIX_WIDE_TARGET __m256 cut_thousandths(__m256 v) {
    const __m256 scaled = _mm256_add_ps(_mm256_mul_ps(v, _mm256_set1_ps(1000.0f)), _mm256_set1_ps(0.5f));
    __m256 whole = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(scaled));
    const __m256 two31 = _mm256_set1_ps(2147483648.0f);
    whole = _mm256_blendv_ps(whole, two31, _mm256_cmp_ps(scaled, two31, _CMP_GE_OQ));
    whole = _mm256_andnot_ps(_mm256_cmp_ps(scaled, scaled, _CMP_UNORD_Q), whole);
    return _mm256_mul_ps(whole, _mm256_set1_ps(0.001f));
}

OMBIX_WIDE_TARGET __m256d depth_of(__m256d z) {
    return _mm256_add_pd(_mm256_mul_pd(z, _mm256_set1_pd(-0.9)), _mm256_set1_pd(128.0));
}

}  // namespace

OMBIX_WIDE_TARGET void rotate_project_range(const Rotation& rotation, const Projection& frame,
                                            const Float3* source, Float3* destination, int32_t begin,
                                            int32_t end) {
    const Turn8 t = broadcast(rotation);
    const __m256 x_scale = _mm256_set1_ps(frame.x_scale), x_centre = _mm256_set1_ps(frame.x_centre);
    const __m256 y_scale = _mm256_set1_ps(frame.y_scale), y_centre = _mm256_set1_ps(frame.y_centre);
    const __m256 eye = _mm256_set1_ps(250.0f);
    int32_t i = begin;
    for (; end - i >= 8; i += 8) {
        const Xyz8 p = turn(t, lanes::load8(source + i));
        // project(): the perspective divide by z + 250, the frame's scale and
        // centre, the depth value in double precision, each cut to thousandths.
        const __m256 w = _mm256_add_ps(p.z, eye);
        const __m256 sx = _mm256_add_ps(_mm256_mul_ps(_mm256_div_ps(_mm256_mul_ps(eye, p.x), w), x_scale), x_centre);
        const __m256 sy = _mm256_add_ps(_mm256_mul_ps(_mm256_div_ps(_mm256_mul_ps(eye, p.y), w), y_scale), y_centre);
        const __m256 depth = lanes::join_ps(depth_of(lanes::low_pd(p.z)), depth_of(lanes::high_pd(p.z)));
        lanes::store8(destination + i, Xyz8{cut_thousandths(sx), cut_thousandths(sy), cut_thousandths(depth)});
    }
    // The last few vertices one at a time, built for this processor too.
    for (; i < end; ++i) {
        Float3 rotated;
        rotate_vec(rotation, source[i], rotated);
        destination[i] = project(rotated, frame);
    }
}

OMBIX_WIDE_TARGET void rotate_normal_range(const Rotation& rotation, const Float3* source, Float3* destination,
                                           int32_t begin, int32_t end) {
    const Turn8 t = broadcast(rotation);
    int32_t i = begin;
    for (; end - i >= 8; i += 8) lanes::store8(destination + i, turn(t, lanes::load8(source + i)));
    for (; i < end; ++i) rotate_vec(rotation, source[i], destination[i]);
}

}  // namespace wide

#endif
