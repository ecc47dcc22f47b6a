#include "render/dots.h"

#include <algorithm>
#include <cmath>
#include <type_traits>

#include "base/cpu_features.h"
#include "render/context.h"

#if OMBIX_WASM_WIDE
#include <wasm_simd128.h>
#endif
#if OMBIX_X86_WIDE
#include <immintrin.h>
#endif

namespace {

constexpr int64_t sprite_end = static_cast<int64_t>(dot_sprite_side) << 16;  // 16.16

// Double to 32-bit integer, truncating toward zero and saturating (NaN gives
// the lowest value), so that no value makes the conversion undefined.
int32_t trunc_sat(double value) {
    if (value >= 2147483648.0) return INT32_MAX;
    if (value > -2147483649.0) return static_cast<int32_t>(value);
    return INT32_MIN;
}

// Sine table entry for an index taken modulo 4096 (its low 12 bits).
inline float table_sine(const float* sine_table, uint32_t index) { return sine_table[index & 4095u]; }

// The sprite position of a dot's first pixel or row, step * (1 - fraction)
// rounded once and cut toward zero: std::fma(-fraction, step, step) cut,
// for a step of 1 .. 2^31 - 1 and a fraction within -1 .. 1. Where the
// processor's fused multiply-add is not in the build (the portable forms,
// WebAssembly), std::fma is a library call or a slow emulation: there the
// product and the difference rounded each on its own, which lie within
// 2^-19 of the value rounded once (both are below 2^32 in magnitude), give
// the same cut where no integer lies within 2^-18 of them, and only near an
// integer (rarely) is the fused one needed. The wide forms (fused) have the
// instruction.
template <bool fused>
inline int64_t sprite_start(double fraction, double step) {
    if constexpr (!fused) {
        const double near = step - fraction * step;
        const double low = near - 0x1p-18;
        const double high = near + 0x1p-18;
        if (low >= 0.0 && static_cast<int64_t>(low) == static_cast<int64_t>(high)) return static_cast<int64_t>(near);
    }
    return static_cast<int64_t>(std::fma(-fraction, step, step));
}

// Whether the portable forms have the fused multiply-add as one instruction.
#if defined(__FMA__)
constexpr bool portable_fma = true;
#else
constexpr bool portable_fma = false;
#endif

// Loops that the wide forms compile for their instructions are taken in line
// into them: the loops themselves, and (flattened) what the loops call,
// which for the wide rows is built for the wide instructions.
#define DOTS_INLINE inline __attribute__((always_inline))
#define DOTS_FORM __attribute__((flatten))

// set_up_dot and draw_dot_run, here where splat_dot and the loops of one
// band take them in line.
template <bool fused>
DOTS_INLINE bool dot_set_up(int32_t frame_width, int32_t frame_height, double x, double y, double r, DotRun& run) {
    // A dot needs a positive, finite size and a finite place; its first pixel
    // must lie within the 32-bit range (anything further off cannot reach the
    // frame).
    if (!(r > 0.0) || !std::isfinite(r) || !std::isfinite(x) || !std::isfinite(y)) return false;
    const double left = x - r;
    const double top = y - r;
    if (!(std::fabs(left) < 2147483648.0) || !(std::fabs(top) < 2147483648.0)) return false;

    const int32_t x0 = static_cast<int32_t>(left);
    const int32_t y0 = static_cast<int32_t>(top);
    const int64_t step = trunc_sat((static_cast<double>(1 << dot_size_exp) / r) * 65536.0);
    if (step <= 0) return false;  // a dot so large that the stepping would not advance

    // Start one step in from the sprite's edge, less the sub-pixel position
    // (within 0 .. 2 steps, since the column and row are cut toward zero).
    const double fx = left - x0;
    const double fy = top - y0;
    const double step_d = static_cast<double>(step);
    const int64_t u_start = sprite_start<fused>(fx, step_d);
    int64_t v = sprite_start<fused>(fy, step_d);
    if (u_start >= sprite_end) return false;
    // Pixels per row: the u values u_start, u_start + step, ... below the end
    // (u_start lies within 0 .. 2 steps and below the end, so the sum fits 32
    // bits unsigned, whose division is the quicker).
    const int64_t count = static_cast<uint32_t>(sprite_end - u_start + step - 1) / static_cast<uint32_t>(step);

    // Rows 0 .. 5 and the last five are never written: skip the sprite rows
    // that fall on them.
    const int64_t last_row = static_cast<int64_t>(frame_height) - 6;
    int64_t row = y0;
    if (row < 6) {
        v += (6 - row) * step;
        row = 6;
    }
    if (v >= sprite_end || row > last_row) return false;
    // Its rows: those of the sprite rows v, v + step, ... below the end, down
    // to the last row written.
    const int64_t sprite_rows = static_cast<uint32_t>(sprite_end - v + step - 1) / static_cast<uint32_t>(step);
    const int64_t rows = std::min(sprite_rows, last_row - row + 1);
    run = DotRun{row * frame_width + x0, static_cast<int32_t>(rows), static_cast<int32_t>(count),
                 static_cast<int32_t>(step), static_cast<int32_t>(u_start), static_cast<int32_t>(v),
                 static_cast<int32_t>(row)};
    return true;
}

// Where the drawing takes a sprite pixel's addition from: the sprite
// multiplied by the luminance for each pixel, or a LitDotSprite's table.
struct ScaledSprite {
    const uint8_t* sprite;
    int64_t lum;
    int64_t at(int64_t index) const { return (sprite[index] * lum) >> 16; }
};
struct TabledSprite {
    const uint8_t* table;
    int64_t at(int64_t index) const { return table[index]; }
};

// Adds pixels first .. end - 1 of a dot's row, whose first pixel is
// row_start and whose sprite row begins at sprite index srow.
template <typename Sprite>
inline void dot_row(uint8_t* row_start, Sprite sprite, int64_t srow, int64_t u_start, int64_t step, int64_t first,
                    int64_t end) {
    uint8_t* dst = row_start + first;
    int64_t u = u_start + first * step;
    for (int64_t c = first; c < end; ++c) {
        const int64_t t = *dst + sprite.at(srow + (u >> 16));
        *dst = static_cast<uint8_t>(t > 254 ? 255 : t);
        ++dst;
        u += step;
    }
}

#if OMBIX_WASM_WIDE
// A dot of at most 16 pixels a row from a LitDotSprite's table, 16 bytes of
// each row at a time: the sprite columns of a row's pixels are the same in
// every row, so they are worked out once, as byte indices into the 64 bytes
// of a sprite row, which four swizzles of its four 16-byte parts gather (an
// index outside a part gives 0 there; the lanes past the dot's pixels index
// none, and add 0). The saturating addition of bytes is the portable loop's
// addition capped at 255. Only where the 16 bytes of every row lie within the
// band's (the bytes past the dot are this band's and are written unchanged);
// false, having drawn nothing, for any other dot.
inline bool wide_dot_rows(uint8_t* chunky, int64_t width, const uint8_t* table, const DotRun& run, int64_t band_first,
                          int64_t band_end) {
    constexpr int64_t lanes = 16;
    const int64_t rows = run.rows;
    if (run.count > lanes || run.start < band_first || run.start + (rows - 1) * width + lanes > band_end) return false;
    // Columns u_start + c * step for the lanes c, in 16.16 (the lanes past
    // the dot's pixels may wrap: they are masked).
    const v128_t step = wasm_i32x4_splat(run.step);
    const v128_t four_steps = wasm_i32x4_shl(step, 2);
    const v128_t u0 = wasm_i32x4_add(wasm_i32x4_splat(run.u_start), wasm_i32x4_mul(wasm_i32x4_make(0, 1, 2, 3), step));
    const v128_t u1 = wasm_i32x4_add(u0, four_steps);
    const v128_t u2 = wasm_i32x4_add(u1, four_steps);
    const v128_t u3 = wasm_i32x4_add(u2, four_steps);
    // The sprite column of each lane, 0 .. 63 where it is one of the dot's.
    const v128_t low = wasm_u16x8_narrow_i32x4(wasm_u32x4_shr(u0, 16), wasm_u32x4_shr(u1, 16));
    const v128_t high = wasm_u16x8_narrow_i32x4(wasm_u32x4_shr(u2, 16), wasm_u32x4_shr(u3, 16));
    const v128_t outside = wasm_i8x16_ge(wasm_i8x16_make(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                         wasm_i8x16_splat(static_cast<int8_t>(run.count)));
    const v128_t index0 = wasm_v128_or(wasm_u8x16_narrow_i16x8(low, high), outside);
    const v128_t index1 = wasm_i8x16_sub(index0, wasm_i8x16_splat(16));
    const v128_t index2 = wasm_i8x16_sub(index0, wasm_i8x16_splat(32));
    const v128_t index3 = wasm_i8x16_sub(index0, wasm_i8x16_splat(48));
    const int64_t row_step = run.step;
    int64_t v = run.v;
    uint8_t* dst = chunky + run.start;
    for (int64_t k = 0; k < rows; ++k, v += row_step, dst += width) {
        const uint8_t* const row = table + (v >> 16) * dot_sprite_side;
        const v128_t add = wasm_v128_or(
            wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(row), index0),
                         wasm_i8x16_swizzle(wasm_v128_load(row + 16), index1)),
            wasm_v128_or(wasm_i8x16_swizzle(wasm_v128_load(row + 32), index2),
                         wasm_i8x16_swizzle(wasm_v128_load(row + 48), index3)));
        wasm_v128_store(dst, wasm_u8x16_add_sat(wasm_v128_load(dst), add));
    }
    return true;
}
#endif

#if OMBIX_X86_WIDE
// The x86 forms of the dots from a LitDotSprite's table. As in the
// WebAssembly form, the sprite columns of a row's pixels are the same in
// every row: they are worked out once for a dot, as byte indices into the 64
// bytes of a sprite row, and each row gathers its additions with byte
// shuffles. The saturating addition of bytes is the portable loop's addition
// capped at 255.

// AVX2: a dot of at most 16 pixels a row, 16 bytes of each row at a time,
// gathered by four shuffles of the sprite row's four 16-byte parts (each
// lane indexes the part that holds its column and gives 0 in the others;
// the lanes past the dot's pixels give 0 everywhere, and add 0). Only where
// the 16 bytes of every row lie within the band's (the bytes past the dot
// are this band's and are written unchanged); false, having drawn nothing,
// for any other dot.
OMBIX_WIDE_TARGET inline bool x86_wide_dot_rows(uint8_t* chunky, int64_t width, const uint8_t* table,
                                                     const DotRun& run, int64_t band_first, int64_t band_end) {
    constexpr int64_t lanes = 16;
    const int64_t rows = run.rows;
    if (run.count > lanes || run.start < band_first || run.start + (rows - 1) * width + lanes > band_end) return false;
    // Columns u_start + c * step for the lanes c, in 16.16 (the lanes past
    // the dot's pixels may wrap: they are masked).
    const __m256i step = _mm256_set1_epi32(run.step);
    const __m256i u0 = _mm256_add_epi32(_mm256_set1_epi32(run.u_start),
                                        _mm256_mullo_epi32(_mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7), step));
    const __m256i u1 = _mm256_add_epi32(u0, _mm256_slli_epi32(step, 3));
    // The sprite column of each lane in bytes, in lane order (the packs
    // work within 128-bit halves: the permute puts the halves in order).
    const __m256i words = _mm256_permute4x64_epi64(_mm256_packus_epi32(_mm256_srli_epi32(u0, 16), _mm256_srli_epi32(u1, 16)),
                                                   0xD8);
    const __m128i columns = _mm_packus_epi16(_mm256_castsi256_si128(words), _mm256_extracti128_si256(words, 1));
    const __m128i outside = _mm_cmpgt_epi8(_mm_setr_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15),
                                           _mm_set1_epi8(static_cast<char>(run.count - 1)));
    // Lane c's index into part k: its column's low four bits where the
    // column lies in that part and the lane is one of the dot's, else the
    // top bit (which shuffles in 0).
    const __m128i low = _mm_and_si128(columns, _mm_set1_epi8(0x0F));
    const __m128i part = _mm_or_si128(_mm_and_si128(columns, _mm_set1_epi8(0x30)), outside);
    const __m128i top = _mm_set1_epi8(static_cast<char>(0x80));
    const __m128i index0 = _mm_or_si128(low, _mm_andnot_si128(_mm_cmpeq_epi8(part, _mm_set1_epi8(0x00)), top));
    const __m128i index1 = _mm_or_si128(low, _mm_andnot_si128(_mm_cmpeq_epi8(part, _mm_set1_epi8(0x10)), top));
    const __m128i index2 = _mm_or_si128(low, _mm_andnot_si128(_mm_cmpeq_epi8(part, _mm_set1_epi8(0x20)), top));
    const __m128i index3 = _mm_or_si128(low, _mm_andnot_si128(_mm_cmpeq_epi8(part, _mm_set1_epi8(0x30)), top));
    const int64_t row_step = run.step;
    int64_t v = run.v;
    uint8_t* dst = chunky + run.start;
    for (int64_t k = 0; k < rows; ++k, v += row_step, dst += width) {
        const uint8_t* const row = table + (v >> 16) * dot_sprite_side;
        const __m128i add = _mm_or_si128(
            _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row)), index0),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 16)), index1)),
            _mm_or_si128(_mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 32)), index2),
                         _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row + 48)), index3)));
        __m128i* const out = reinterpret_cast<__m128i*>(dst);
        _mm_storeu_si128(out, _mm_adds_epu8(_mm_loadu_si128(out), add));
    }
    return true;
}

// The lanes first .. end - 1 of 64 (0 <= first <= end <= 64).
inline uint64_t lane_range(int64_t first, int64_t end) {
    const uint64_t below_end = end >= 64 ? ~uint64_t{0} : (uint64_t{1} << end) - 1;
    return below_end & ~((uint64_t{1} << first) - 1);
}

// AVX-512 with its byte instructions: a dot of at most 64 pixels a row, a
// row at a time, gathered by one permute of the 64 bytes of its sprite row,
// and read and written through a mask of the dot's pixels within the band's
// bytes (a row cut by the band's edge too). False, having drawn nothing, for
// a wider dot.
OMBIX_WIDEST_TARGET inline bool widest_dot_rows(uint8_t* chunky, int64_t width, const uint8_t* table,
                                                    const DotRun& run, int64_t band_first, int64_t band_end) {
    constexpr int64_t lanes = 64;
    const int64_t count = run.count;
    if (count > lanes) return false;
    // Columns u_start + c * step for the lanes c, in 16.16, 16 lanes at a
    // time (the lanes past the dot's pixels may wrap: they are masked), each
    // lane's column cut to a byte.
    // (The zero-masked forms of the instructions, all lanes set: GCC 12
    // warns of the unmasked ones' undefined inputs.)
    constexpr __mmask16 all16 = 0xFFFF;
    const __m512i step = _mm512_set1_epi32(run.step);
    const __m512i sixteen_steps = _mm512_maskz_slli_epi32(all16, step, 4);
    __m512i u = _mm512_add_epi32(_mm512_set1_epi32(run.u_start),
                                 _mm512_mullo_epi32(_mm512_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13,
                                                                      14, 15),
                                                    step));
    __m512i columns = _mm512_zextsi128_si512(_mm512_maskz_cvtepi32_epi8(all16, _mm512_maskz_srli_epi32(all16, u, 16)));
    if (count > 16) {
        u = _mm512_add_epi32(u, sixteen_steps);
        columns = _mm512_inserti32x4(columns, _mm512_maskz_cvtepi32_epi8(all16, _mm512_maskz_srli_epi32(all16, u, 16)), 1);
        u = _mm512_add_epi32(u, sixteen_steps);
        columns = _mm512_inserti32x4(columns, _mm512_maskz_cvtepi32_epi8(all16, _mm512_maskz_srli_epi32(all16, u, 16)), 2);
        u = _mm512_add_epi32(u, sixteen_steps);
        columns = _mm512_inserti32x4(columns, _mm512_maskz_cvtepi32_epi8(all16, _mm512_maskz_srli_epi32(all16, u, 16)), 3);
    }
    const __mmask64 whole = lane_range(0, count);
    const int64_t rows = run.rows;
    const int64_t row_step = run.step;
    int64_t v = run.v;
    int64_t start = run.start;
    const bool within = start >= band_first && start + (rows - 1) * width + count <= band_end;
    for (int64_t k = 0; k < rows; ++k, v += row_step, start += width) {
        __mmask64 mask = whole;
        if (!within) {
            // A row's pixels run on from its first column through the
            // buffer, cut to the band's bytes.
            const int64_t first = start < band_first ? band_first - start : 0;
            const int64_t end = start + count > band_end ? band_end - start : count;
            if (first >= end) continue;
            mask = lane_range(first, end);
        }
        const __m512i add =
            _mm512_maskz_permutexvar_epi8(whole, columns, _mm512_loadu_si512(table + (v >> 16) * dot_sprite_side));
        uint8_t* const dst = chunky + start;
        _mm512_mask_storeu_epi8(dst, mask, _mm512_adds_epu8(_mm512_maskz_loadu_epi8(mask, dst), add));
    }
    return true;
}
#endif

template <typename Sprite>
DOTS_INLINE void portable_dot_rows(const RenderTarget& target, Sprite sprite, const DotRun& run, int64_t band_first,
                     int64_t band_end) {
    const int64_t width = target.width;
    const int64_t step = run.step;
    const int64_t count = run.count;
    const int64_t u_start = run.u_start;
    uint8_t* const chunky = target.chunkybuf1;
    int64_t v = run.v;
    int64_t start = run.start;
    const int32_t rows = run.rows;
    if (start >= band_first && start + (rows - 1) * width + count <= band_end) {
        // Every byte of the dot within the band's: no row is cut.
        for (int32_t k = 0; k < rows; ++k, v += step, start += width)
            dot_row(chunky + start, sprite, (v >> 16) * dot_sprite_side, u_start, step, 0, count);
        return;
    }
    for (int32_t k = 0; k < rows; ++k, v += step, start += width) {
        // A row's pixels run on from its first column through the buffer, so
        // a dot past the left or right edge continues on the neighbouring
        // row; the run is cut to the band's bytes (at most the buffer itself).
        const int64_t first = start < band_first ? band_first - start : 0;
        const int64_t end = start + count > band_end ? band_end - start : count;
        if (first >= end) continue;
        dot_row(chunky + start, sprite, (v >> 16) * dot_sprite_side, u_start, step, first, end);
    }
}

// A dot's rows in the form of level: the wide forms for the tabled sprite
// where they take the dot, else the portable loop.
template <WideLevel level, typename Sprite>
DOTS_INLINE void dot_rows(const RenderTarget& target, Sprite sprite, const DotRun& run, int64_t band_first,
                          int64_t band_end) {
    if constexpr (std::is_same_v<Sprite, TabledSprite>) {
#if OMBIX_WASM_WIDE
        if (wide_dot_rows(target.chunkybuf1, target.width, sprite.table, run, band_first, band_end)) return;
#elif OMBIX_X86_WIDE
        if constexpr (level == WideLevel::widest) {
            if (widest_dot_rows(target.chunkybuf1, target.width, sprite.table, run, band_first, band_end)) return;
        } else if constexpr (level == WideLevel::wide) {
            if (x86_wide_dot_rows(target.chunkybuf1, target.width, sprite.table, run, band_first, band_end)) return;
        }
#endif
    }
    portable_dot_rows(target, sprite, run, band_first, band_end);
}

// The bytes of the frame a band owns: its rows, end to end.
struct BandBytes {
    int64_t first;
    int64_t end;
};
BandBytes band_bytes(const RenderTarget& target, RowBand band) {
    const int64_t width = target.width;
    const int64_t frame = width * target.height;
    return BandBytes{std::clamp<int64_t>(band.begin * width, 0, frame), std::clamp<int64_t>(band.end * width, 0, frame)};
}

// Dots placed, set up and splatted a few at a time, while their places stay
// in the cache.
constexpr int32_t splat_batch = 64;

// Whether the set-up of a form has the fused multiply-add as an instruction.
template <WideLevel level>
constexpr bool fused_in = portable_fma || (OMBIX_X86_WIDE && level != WideLevel::portable);

// splat_dot for the band of bytes band_first .. band_end - 1, in the form of
// level.
template <WideLevel level, typename Sprite>
DOTS_INLINE void splat_within(const RenderTarget& target, Sprite sprite, double x, double y, double r,
                              int64_t band_first, int64_t band_end) {
    const int64_t width = target.width;
    // A dot of half-size r covers at most 2r + 2 rows and columns from
    // (x - r, y - r) less one: a dot whose bytes all lie outside the band's
    // is passed over before its set-up. (Beyond r = 1024 the bound is not
    // worked out; such a dot is set up and cut like any other. A dot that
    // is not finite fails no test here and is refused by the set-up.)
    if (r <= 1024.0) {
        const double first_byte = (y - r - 1.0) * static_cast<double>(width) + (x - r - 1.0);
        const double end_byte = (y + r + 3.0) * static_cast<double>(width) + (x + r + 3.0);
        if (end_byte <= static_cast<double>(band_first) || first_byte >= static_cast<double>(band_end)) return;
    }
    DotRun run;
    if (dot_set_up<fused_in<level>>(target.width, target.height, x, y, r, run))
        dot_rows<level>(target, sprite, run, band_first, band_end);
}

// The loops of each form, taken in line into the functions of each form.
template <WideLevel level>
DOTS_INLINE void runs_in(const RenderTarget& target, const LitDotSprite& sprite, const DotRun* runs, int64_t count,
                         int64_t band_first, int64_t band_end) {
    if (sprite.tabled) {
        for (int64_t i = 0; i < count; ++i)
            dot_rows<level>(target, TabledSprite{sprite.table}, runs[i], band_first, band_end);
    } else {
        for (int64_t i = 0; i < count; ++i)
            dot_rows<level>(target, ScaledSprite{sprite.sprite, sprite.lum}, runs[i], band_first, band_end);
    }
}

#if OMBIX_X86_WIDE
// The set-up of four dots at a time in AVX2's lanes of doubles: dot_set_up's
// steps, each exact where it is exact in dot_set_up, for dots of ordinary
// sizes and places (a half-size of 1/64 .. 1024, so that the step lies
// within 2^11 .. 2^27, and a centre within 2^24 of the frame's corner, so
// that every value is an integer below 2^53 in magnitude or the same
// rounded double). The cuts toward zero are rounding to whole doubles; the
// counts of pixels and rows, quotients of integers below 2^30, are the
// quotients rounded once and cut, which no integer below can round up to.
// False, having set up nothing, when a dot of the four is not ordinary.
OMBIX_WIDE_TARGET inline bool set_up_four(int32_t frame_width, int32_t frame_height, const PlacedDot* places,
                                          DotRun* runs, uint8_t* drawn) {
    const __m256d x = _mm256_setr_pd(places[0].x, places[1].x, places[2].x, places[3].x);
    const __m256d y = _mm256_setr_pd(places[0].y, places[1].y, places[2].y, places[3].y);
    const __m256d r = _mm256_setr_pd(places[0].r, places[1].r, places[2].r, places[3].r);
    const __m256d magnitude = _mm256_castsi256_pd(_mm256_set1_epi64x(INT64_MAX));
    const __m256d far = _mm256_set1_pd(0x1p24);
    const __m256d ordinary =
        _mm256_and_pd(_mm256_and_pd(_mm256_cmp_pd(r, _mm256_set1_pd(0x1p-6), _CMP_GE_OQ),
                                    _mm256_cmp_pd(r, _mm256_set1_pd(1024.0), _CMP_LE_OQ)),
                      _mm256_and_pd(_mm256_cmp_pd(_mm256_and_pd(x, magnitude), far, _CMP_LT_OQ),
                                    _mm256_cmp_pd(_mm256_and_pd(y, magnitude), far, _CMP_LT_OQ)));
    if (_mm256_movemask_pd(ordinary) != 0xF) return false;
    constexpr int toward_zero = _MM_FROUND_TO_ZERO | _MM_FROUND_NO_EXC;
    const __m256d left = _mm256_sub_pd(x, r);
    const __m256d top = _mm256_sub_pd(y, r);
    const __m256d x0 = _mm256_round_pd(left, toward_zero);
    const __m256d y0 = _mm256_round_pd(top, toward_zero);
    const __m256d step = _mm256_round_pd(
        _mm256_mul_pd(_mm256_div_pd(_mm256_set1_pd(static_cast<double>(1 << dot_size_exp)), r), _mm256_set1_pd(65536.0)),
        toward_zero);
    const __m256d u_start = _mm256_round_pd(_mm256_fnmadd_pd(_mm256_sub_pd(left, x0), step, step), toward_zero);
    __m256d v = _mm256_round_pd(_mm256_fnmadd_pd(_mm256_sub_pd(top, y0), step, step), toward_zero);
    // Rows 0 .. 5 and the last five are never written: the sprite rows
    // that fall on them are passed over.
    const __m256d six = _mm256_set1_pd(6.0);
    const __m256d last_row = _mm256_set1_pd(static_cast<double>(frame_height) - 6.0);
    v = _mm256_add_pd(v, _mm256_mul_pd(_mm256_max_pd(_mm256_sub_pd(six, y0), _mm256_setzero_pd()), step));
    const __m256d row = _mm256_max_pd(y0, six);
    const __m256d end = _mm256_set1_pd(static_cast<double>(sprite_end));
    const __m256d end_less_one = _mm256_sub_pd(_mm256_add_pd(end, step), _mm256_set1_pd(1.0));
    const __m256d count = _mm256_round_pd(_mm256_div_pd(_mm256_sub_pd(end_less_one, u_start), step), toward_zero);
    const __m256d sprite_rows = _mm256_round_pd(_mm256_div_pd(_mm256_sub_pd(end_less_one, v), step), toward_zero);
    const __m256d rows =
        _mm256_min_pd(sprite_rows, _mm256_add_pd(_mm256_sub_pd(last_row, row), _mm256_set1_pd(1.0)));
    const int writes = _mm256_movemask_pd(_mm256_and_pd(
        _mm256_and_pd(_mm256_cmp_pd(u_start, end, _CMP_LT_OQ), _mm256_cmp_pd(v, end, _CMP_LT_OQ)),
        _mm256_cmp_pd(row, last_row, _CMP_LE_OQ)));
    // Each value of a dot that writes is a whole number within 32 bits.
    alignas(16) int32_t field[7][4];
    _mm_store_si128(reinterpret_cast<__m128i*>(field[0]), _mm256_cvttpd_epi32(x0));
    _mm_store_si128(reinterpret_cast<__m128i*>(field[1]), _mm256_cvttpd_epi32(row));
    _mm_store_si128(reinterpret_cast<__m128i*>(field[2]), _mm256_cvttpd_epi32(rows));
    _mm_store_si128(reinterpret_cast<__m128i*>(field[3]), _mm256_cvttpd_epi32(count));
    _mm_store_si128(reinterpret_cast<__m128i*>(field[4]), _mm256_cvttpd_epi32(step));
    _mm_store_si128(reinterpret_cast<__m128i*>(field[5]), _mm256_cvttpd_epi32(u_start));
    _mm_store_si128(reinterpret_cast<__m128i*>(field[6]), _mm256_cvttpd_epi32(v));
    for (int i = 0; i < 4; ++i) {
        drawn[i] = (writes >> i) & 1;
        if (!drawn[i]) continue;
        runs[i] = DotRun{static_cast<int64_t>(field[1][i]) * frame_width + field[0][i], field[2][i], field[3][i],
                         field[4][i], field[5][i], field[6][i], field[1][i]};
    }
    return true;
}
#endif

#if OMBIX_WASM_WIDE
// The set-up of two dots at a time in WebAssembly's lanes of doubles:
// dot_set_up's steps, each exact where it is exact in dot_set_up, for dots of
// ordinary sizes and places (a half-size of 1/64 .. 1024 and a centre within
// 2^24 of the frame's corner, as on x86: every value is then an integer below
// 2^53 in magnitude or the same rounded double). WebAssembly has no fused
// multiply-add: the first sprite column and row are sprite_start's product
// and difference rounded each on its own, which give the cut where they are
// not negative and no integer lies within 2^-18 of them. False, having set up
// nothing, when a dot of the two is not ordinary or lies that near an
// integer (dot_set_up then takes each).
inline bool set_up_two(int32_t frame_width, int32_t frame_height, const PlacedDot* places, DotRun* runs,
                       uint8_t* drawn) {
    const v128_t x = wasm_f64x2_make(places[0].x, places[1].x);
    const v128_t y = wasm_f64x2_make(places[0].y, places[1].y);
    const v128_t r = wasm_f64x2_make(places[0].r, places[1].r);
    const v128_t far = wasm_f64x2_splat(0x1p24);
    const v128_t ordinary = wasm_v128_and(
        wasm_v128_and(wasm_f64x2_ge(r, wasm_f64x2_splat(0x1p-6)), wasm_f64x2_le(r, wasm_f64x2_splat(1024.0))),
        wasm_v128_and(wasm_f64x2_lt(wasm_f64x2_abs(x), far), wasm_f64x2_lt(wasm_f64x2_abs(y), far)));
    if (!wasm_i64x2_all_true(ordinary)) return false;
    const v128_t left = wasm_f64x2_sub(x, r);
    const v128_t top = wasm_f64x2_sub(y, r);
    const v128_t x0 = wasm_f64x2_trunc(left);
    const v128_t y0 = wasm_f64x2_trunc(top);
    const v128_t step = wasm_f64x2_trunc(wasm_f64x2_mul(
        wasm_f64x2_div(wasm_f64x2_splat(static_cast<double>(1 << dot_size_exp)), r), wasm_f64x2_splat(65536.0)));
    const v128_t near_u = wasm_f64x2_sub(step, wasm_f64x2_mul(wasm_f64x2_sub(left, x0), step));
    const v128_t near_v = wasm_f64x2_sub(step, wasm_f64x2_mul(wasm_f64x2_sub(top, y0), step));
    const v128_t margin = wasm_f64x2_splat(0x1p-18);
    const auto clear = [&](v128_t near) {
        const v128_t low = wasm_f64x2_sub(near, margin);
        return wasm_v128_and(wasm_f64x2_ge(low, wasm_f64x2_splat(0.0)),
                             wasm_f64x2_eq(wasm_f64x2_trunc(low), wasm_f64x2_trunc(wasm_f64x2_add(near, margin))));
    };
    if (!wasm_i64x2_all_true(wasm_v128_and(clear(near_u), clear(near_v)))) return false;
    const v128_t u_start = wasm_f64x2_trunc(near_u);
    v128_t v = wasm_f64x2_trunc(near_v);
    // Rows 0 .. 5 and the last five are never written: the sprite rows
    // that fall on them are passed over.
    const v128_t six = wasm_f64x2_splat(6.0);
    const v128_t one = wasm_f64x2_splat(1.0);
    const v128_t last_row = wasm_f64x2_splat(static_cast<double>(frame_height) - 6.0);
    v = wasm_f64x2_add(v, wasm_f64x2_mul(wasm_f64x2_max(wasm_f64x2_sub(six, y0), wasm_f64x2_splat(0.0)), step));
    const v128_t row = wasm_f64x2_max(y0, six);
    const v128_t end = wasm_f64x2_splat(static_cast<double>(sprite_end));
    const v128_t end_less_one = wasm_f64x2_sub(wasm_f64x2_add(end, step), one);
    const v128_t count = wasm_f64x2_trunc(wasm_f64x2_div(wasm_f64x2_sub(end_less_one, u_start), step));
    const v128_t sprite_rows = wasm_f64x2_trunc(wasm_f64x2_div(wasm_f64x2_sub(end_less_one, v), step));
    const v128_t rows = wasm_f64x2_min(sprite_rows, wasm_f64x2_add(wasm_f64x2_sub(last_row, row), one));
    const uint32_t writes = wasm_i64x2_bitmask(
        wasm_v128_and(wasm_v128_and(wasm_f64x2_lt(u_start, end), wasm_f64x2_lt(v, end)), wasm_f64x2_le(row, last_row)));
    // Each value of a dot that writes is a whole number within 32 bits:
    // two of them to a vector, four vectors.
    const v128_t x0_row = wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(x0), wasm_i32x4_trunc_sat_f64x2_zero(row),
                                             0, 1, 4, 5);
    const v128_t rows_count = wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(rows),
                                                 wasm_i32x4_trunc_sat_f64x2_zero(count), 0, 1, 4, 5);
    const v128_t step_u = wasm_i32x4_shuffle(wasm_i32x4_trunc_sat_f64x2_zero(step),
                                             wasm_i32x4_trunc_sat_f64x2_zero(u_start), 0, 1, 4, 5);
    const v128_t v_lanes = wasm_i32x4_trunc_sat_f64x2_zero(v);
    alignas(16) int32_t field[4][4];
    wasm_v128_store(field[0], x0_row);
    wasm_v128_store(field[1], rows_count);
    wasm_v128_store(field[2], step_u);
    wasm_v128_store(field[3], v_lanes);
    for (int i = 0; i < 2; ++i) {
        drawn[i] = (writes >> i) & 1;
        if (!drawn[i]) continue;
        runs[i] = DotRun{static_cast<int64_t>(field[0][2 + i]) * frame_width + field[0][i], field[1][i],
                         field[1][2 + i], field[2][i], field[2][2 + i], field[3][i], field[0][2 + i]};
    }
    return true;
}
#endif

// set_up_dot for count placed dots in the form of level (runs[i] is set
// where drawn[i] is 1).
template <WideLevel level>
DOTS_INLINE void set_up_in(int32_t width, int32_t height, const PlacedDot* places, int32_t count, DotRun* runs,
                           uint8_t* drawn) {
    int32_t i = 0;
#if OMBIX_WASM_WIDE
    for (; i + 2 <= count; i += 2) {
        if (set_up_two(width, height, places + i, runs + i, drawn + i)) continue;
        for (int32_t k = i; k < i + 2; ++k)
            drawn[k] = dot_set_up<fused_in<level>>(width, height, places[k].x, places[k].y, places[k].r, runs[k]);
    }
#endif
#if OMBIX_X86_WIDE
    if constexpr (level != WideLevel::portable) {
        for (; i + 4 <= count; i += 4) {
            if (set_up_four(width, height, places + i, runs + i, drawn + i)) continue;
            for (int32_t k = i; k < i + 4; ++k)
                drawn[k] = dot_set_up<true>(width, height, places[k].x, places[k].y, places[k].r, runs[k]);
        }
    }
#endif
    for (; i < count; ++i)
        drawn[i] = dot_set_up<fused_in<level>>(width, height, places[i].x, places[i].y, places[i].r, runs[i]);
}

// The placed dots (at most splat_batch) within the band's bytes: set up
// together, then those that write any of the band's bytes drawn.
template <WideLevel level>
DOTS_INLINE void splat_in(const RenderTarget& target, const LitDotSprite& sprite, const PlacedDot* places,
                          int32_t count, int64_t band_first, int64_t band_end) {
    DotRun runs[splat_batch];
    uint8_t drawn[splat_batch];
    set_up_in<level>(target.width, target.height, places, count, runs, drawn);
    const int64_t width = target.width;
    const auto meets = [&](const DotRun& run) {
        return run.start + (run.rows - 1) * width + run.count > band_first && run.start < band_end;
    };
    if (sprite.tabled) {
        for (int32_t i = 0; i < count; ++i)
            if (drawn[i] && meets(runs[i]))
                dot_rows<level>(target, TabledSprite{sprite.table}, runs[i], band_first, band_end);
    } else {
        for (int32_t i = 0; i < count; ++i)
            if (drawn[i] && meets(runs[i]))
                dot_rows<level>(target, ScaledSprite{sprite.sprite, sprite.lum}, runs[i], band_first, band_end);
    }
}

void splat_placed_portable(const RenderTarget& target, const LitDotSprite& sprite, const PlacedDot* places,
                           int32_t count, int64_t band_first, int64_t band_end) {
    splat_in<WideLevel::portable>(target, sprite, places, count, band_first, band_end);
}
#if OMBIX_X86_WIDE
OMBIX_WIDE_TARGET DOTS_FORM void splat_placed_wide(const RenderTarget& target, const LitDotSprite& sprite,
                                         const PlacedDot* places, int32_t count, int64_t band_first,
                                         int64_t band_end) {
    splat_in<WideLevel::wide>(target, sprite, places, count, band_first, band_end);
}
OMBIX_WIDEST_TARGET DOTS_FORM void splat_placed_widest(const RenderTarget& target, const LitDotSprite& sprite,
                                             const PlacedDot* places, int32_t count, int64_t band_first,
                                             int64_t band_end) {
    splat_in<WideLevel::widest>(target, sprite, places, count, band_first, band_end);
}
#endif

// The placed dots added within the bytes of a band, in the form the
// processor runs.
void splat_placed(const RenderTarget& target, const LitDotSprite& sprite, const PlacedDot* places, int32_t count,
                  int64_t band_first, int64_t band_end) {
#if OMBIX_X86_WIDE
    if (use_widest_paths()) return splat_placed_widest(target, sprite, places, count, band_first, band_end);
    if (use_wide_paths()) return splat_placed_wide(target, sprite, places, count, band_first, band_end);
#endif
    splat_placed_portable(target, sprite, places, count, band_first, band_end);
}

}  // namespace

void make_sine_table(float* sine_table) {
    for (int32_t i = 0; i < sine_table_size; ++i) {
        const float turns = static_cast<float>(static_cast<double>(i)) * 0.000244140625f;
        sine_table[i] = static_cast<float>(std::sin(static_cast<double>(turns) * 6.283185307179586));
    }
}

void make_dot_sprite(uint8_t* dot_sprite) {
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

int32_t dot_luminance(const ViewerVars& vars) {
    return vars.clear_style != 0 ? vars.dot_lum_blur : vars.dot_lum;
}

void splat_dot(const RenderTarget& target, const uint8_t* sprite, int32_t lum, double x, double y, double r) {
    splat_dot(target, sprite, lum, x, y, r, RowBand{0, target.height});
}

void splat_dot(const RenderTarget& target, const uint8_t* sprite, int32_t lum, double x, double y, double r,
               RowBand band) {
    const BandBytes bytes = band_bytes(target, band);
    splat_within<WideLevel::portable>(target, ScaledSprite{sprite, lum}, x, y, r, bytes.first, bytes.end);
}

bool set_up_dot(int32_t width, int32_t height, double x, double y, double r, DotRun& run) {
    return dot_set_up<fused_in<WideLevel::portable>>(width, height, x, y, r, run);
}

void set_up_dots_portable(int32_t width, int32_t height, const PlacedDot* places, int32_t count, DotRun* runs,
                          uint8_t* drawn) {
    set_up_in<WideLevel::portable>(width, height, places, count, runs, drawn);
}
#if OMBIX_X86_WIDE
OMBIX_WIDE_TARGET DOTS_FORM void set_up_dots_wide(int32_t width, int32_t height, const PlacedDot* places, int32_t count,
                                        DotRun* runs, uint8_t* drawn) {
    set_up_in<WideLevel::wide>(width, height, places, count, runs, drawn);
}
#endif

void set_up_dots(int32_t width, int32_t height, const PlacedDot* places, int32_t count, DotRun* runs,
                 uint8_t* drawn) {
#if OMBIX_X86_WIDE
    if (use_wide_paths()) return set_up_dots_wide(width, height, places, count, runs, drawn);
#endif
    set_up_dots_portable(width, height, places, count, runs, drawn);
}

void light_dot_sprite(const uint8_t* sprite, int32_t lum, LitDotSprite& lit) {
    lit.sprite = sprite;
    lit.lum = lum;
    lit.tabled = lum >= 0;
    if (!lit.tabled) return;
    for (int32_t i = 0; i < dot_sprite_bytes; ++i) {
        const int64_t add = (sprite[i] * static_cast<int64_t>(lum)) >> 16;
        lit.table[i] = static_cast<uint8_t>(add < 255 ? add : 255);
    }
}

void draw_dot_run(const RenderTarget& target, const LitDotSprite& sprite, const DotRun& run, int64_t band_first,
                  int64_t band_end) {
    draw_dot_runs(target, sprite, &run, 1, band_first, band_end);
}

void draw_dot_runs_portable(const RenderTarget& target, const LitDotSprite& sprite, const DotRun* runs,
                            int64_t count, int64_t band_first, int64_t band_end) {
    runs_in<WideLevel::portable>(target, sprite, runs, count, band_first, band_end);
}
#if OMBIX_X86_WIDE
OMBIX_WIDE_TARGET DOTS_FORM void draw_dot_runs_wide(const RenderTarget& target, const LitDotSprite& sprite, const DotRun* runs,
                                          int64_t count, int64_t band_first, int64_t band_end) {
    runs_in<WideLevel::wide>(target, sprite, runs, count, band_first, band_end);
}
OMBIX_WIDEST_TARGET DOTS_FORM void draw_dot_runs_widest(const RenderTarget& target, const LitDotSprite& sprite,
                                              const DotRun* runs, int64_t count, int64_t band_first,
                                              int64_t band_end) {
    runs_in<WideLevel::widest>(target, sprite, runs, count, band_first, band_end);
}
#endif

void draw_dot_runs(const RenderTarget& target, const LitDotSprite& sprite, const DotRun* runs, int64_t count,
                   int64_t band_first, int64_t band_end) {
#if OMBIX_X86_WIDE
    if (use_widest_paths()) return draw_dot_runs_widest(target, sprite, runs, count, band_first, band_end);
    if (use_wide_paths()) return draw_dot_runs_wide(target, sprite, runs, count, band_first, band_end);
#endif
    draw_dot_runs_portable(target, sprite, runs, count, band_first, band_end);
}

void draw_vertex_dots(RenderContext& frame) { draw_vertex_dots(frame, RowBand{0, frame.target.height}); }

void place_vertex_dots(const Float3* points, int32_t first, int32_t end, PlacedDot* places) {
    for (int32_t i = first; i < end; ++i) places[i - first] = vertex_dot(points[i]);
}

void draw_vertex_dots(RenderContext& frame, RowBand band) {
    const Float3* const points = frame.scene.lwopoints3;
    const int32_t vertices = frame.scene.vertex_count();
    LitDotSprite lit;
    light_dot_sprite(frame.dots.dot_sprite, dot_luminance(frame.vars), lit);
    const BandBytes bytes = band_bytes(frame.target, band);
    PlacedDot places[splat_batch];
    for (int32_t first = 0; first < vertices; first += splat_batch) {
        const int32_t end = first + splat_batch < vertices ? first + splat_batch : vertices;
        place_vertex_dots(points, first, end, places);
        splat_placed(frame.target, lit, places, end - first, bytes.first, bytes.end);
    }
}

void make_effect_curve(DotTables& tables) {
    // The parameter steps by adding, as the figure was first drawn: the
    // points are where those sums fall.
    int32_t count = 0;
    for (double t = -40.0; t < 40.0 && count < effect_dot_room; t += 0.035) {
        const double scaled = t * 2048.0;
        const uint32_t a = static_cast<uint32_t>(trunc_sat(scaled));
        const uint32_t b = static_cast<uint32_t>(trunc_sat(scaled / 80.0));
        const float sa = table_sine(tables.sine_table, a);
        const float ca = table_sine(tables.sine_table, a + 1024u);
        const float cb = table_sine(tables.sine_table, b + 1024u);
        tables.effect_curve[count++] = EffectCurvePoint{sa * cb * 90.0f, ca * cb * 90.0f, scaled / 80.0};
    }
    tables.effect_dots = count;
}

EffectView effect_view(const ViewAngles& view, int32_t width, int32_t height) {
    const double mouse_x = view.mouse_x;
    const double mouse_y = view.mouse_y;
    const double turn = view.auto_angle;
    return EffectView{rotation_for(-(mouse_y / 80.0), mouse_x / 80.0, turn * 0.004), static_cast<double>(width),
                      static_cast<double>(height), turn * 0.0625};
}

void place_effect_dots(const EffectView& view, const DotTables& tables, int32_t first, int32_t end,
                       PlacedDot* places) {
    const double width = view.width;
    const double height = view.height;
    const double wave = view.wave;
    for (int32_t i = first; i < end; ++i) {
        const EffectCurvePoint& point = tables.effect_curve[i];
        const uint32_t k = static_cast<uint32_t>(trunc_sat(point.fold * wave));
        const float sk = table_sine(tables.sine_table, k);

        const double p[3] = {point.x, point.y, sk * 90.0f};
        double q[3];
        rotate_vec_d(view.rotation, p, q);

        const double d = q[2] + 250.0;
        const double x = (250.0 * q[0] / d) / 320.0 * width + width * 0.5;
        const double y = (250.0 * q[1] / d) * 0.00390625 * height + height * 0.5;
        const double r = 250.0 / d + 250.0 / d;
        places[i - first] = PlacedDot{x, y, r};
    }
}

void draw_dot_effect(RenderContext& frame) { draw_dot_effect(frame, RowBand{0, frame.target.height}); }

void draw_dot_effect(RenderContext& frame, RowBand band) {
    LitDotSprite lit;
    light_dot_sprite(frame.dots.dot_sprite, dot_luminance(frame.vars), lit);
    const EffectView view = effect_view(frame.view, frame.target.width, frame.target.height);
    const BandBytes bytes = band_bytes(frame.target, band);
    const int32_t dots = frame.dots.effect_dots;
    PlacedDot places[splat_batch];
    for (int32_t first = 0; first < dots; first += splat_batch) {
        const int32_t end = first + splat_batch < dots ? first + splat_batch : dots;
        place_effect_dots(view, frame.dots, first, end, places);
        splat_placed(frame.target, lit, places, end - first, bytes.first, bytes.end);
    }
}
