#include "render/background.h"

#include <cstring>

#include "base/cpu_features.h"

#if OMBIX_X86_WIDE
#include <immintrin.h>
#endif

#include "render/pixel_lanes.h"
#include "render/target.h"

namespace {

// Clamps at 0 without a branch: a negative v has all bits set in v >> 31.
inline int32_t clamp_low(int32_t v) { return v & ~(v >> 31); }

// The fade on count bytes: p - (p >> 4) - 1, at least 0. The lanes compute
// t = p - (p >> 4), which is never negative, and then t - 1 where t > 0.
// Inlined into each form, which gives the lanes that form's instructions.
inline __attribute__((always_inline)) void fade_loop(const uint8_t* __restrict src, uint8_t* __restrict dst,
                                                     int64_t count) {
    int64_t k = 0;
    for (; count - k >= lanes::pixel_lanes; k += lanes::pixel_lanes) {
        lanes::Bytes p;
        lanes::load(p, src + k);
        lanes::Bytes faded = p - (p >> 4);
        lanes::less_one_to_zero(faded);
        lanes::store(dst + k, faded);
    }
    for (; k < count; ++k) {
        const int32_t p = src[k];
        dst[k] = static_cast<uint8_t>(clamp_low(p - (p >> 4) - 1));
    }
}

// The blur on count bytes: from the four neighbours of each source byte
// (taken by address: the left neighbour of a row's first column is the last
// byte of the row above), s = left + right + up + down, then
// (s >> 2) - (s >> 6) - 1, at least 0. The lanes do the even and the odd bytes
// in the low and high halves of 16-bit lanes, where the sum (at most 1020)
// fits; (s >> 2) - (s >> 6) is never negative.
inline __attribute__((always_inline)) void blur_loop(const uint8_t* __restrict src, uint8_t* __restrict dst,
                                                     int64_t count, int32_t width) {
    int64_t k = 0;
    const lanes::Words low_byte = lanes::Words{} + 0x00FF;
    for (; count - k >= lanes::pixel_lanes; k += lanes::pixel_lanes) {
        lanes::Words left, right, up, down;
        lanes::load(left, src + k - 1);
        lanes::load(right, src + k + 1);
        lanes::load(up, src + k - width);
        lanes::load(down, src + k + width);
        const lanes::Words even = (left & low_byte) + (right & low_byte) + (up & low_byte) + (down & low_byte);
        const lanes::Words odd = (left >> 8) + (right >> 8) + (up >> 8) + (down >> 8);
        lanes::Words even_out = (even >> 2) - (even >> 6);
        lanes::Words odd_out = (odd >> 2) - (odd >> 6);
        lanes::less_one_to_zero(even_out);
        lanes::less_one_to_zero(odd_out);
        lanes::store(dst + k, even_out | (odd_out << 8));
    }
    for (; k < count; ++k) {
        const int32_t s = src[k - 1] + src[k + 1] + src[k - width] + src[k + width];
        dst[k] = static_cast<uint8_t>(clamp_low((s >> 2) - (s >> 6) - 1));
    }
}

}  // namespace

void fade_bytes_portable(const uint8_t* src, uint8_t* dst, int64_t count) { fade_loop(src, dst, count); }

void blur_bytes_portable(const uint8_t* src, uint8_t* dst, int64_t count, int32_t width) {
    blur_loop(src, dst, count, width);
}

#if OMBIX_X86_WIDE
namespace {

// The fade of 32 bytes: p - (p >> 4), never negative, then one less where it
// is not 0, as a saturating subtraction.
OMBIX_WIDE_TARGET inline __m256i fade32(__m256i p) {
    const __m256i sixteenth = _mm256_and_si256(_mm256_srli_epi16(p, 4), _mm256_set1_epi8(0x0F));
    return _mm256_subs_epu8(_mm256_sub_epi8(p, sixteenth), _mm256_set1_epi8(1));
}

// The blur with AVX2 byte averages, 32 pixels at a time and the same values
// as blur_loop. With s = a + b + c + d, (s >> 2) - (s >> 6) - 1 is the fade
// of f = floor(s / 4), since s >> 6 = f >> 4. And f comes from the rounding-up
// byte average avg(x, y) = (x + y + 1) >> 1: with p = avg(a, b),
// q = avg(c, d) and r = avg(p, q), r is f or f + 1, and it is f exactly when
// a + b and c + d are both even and so is p + q:
//     f = r - ((a ^ b | c ^ d | p ^ q) & 1)
// (checked for all 2^32 values of a, b, c and d).
//
// Each neighbour is used twice (an average and an xor), and the compiler
// would fold its load into both instructions, loading it twice; the left and
// right ones, one byte off, cross a cache line every other step, and those
// doubled loads cost a third of the loop's time (measured). in_register()
// keeps each loaded value in a register for its two uses.
OMBIX_WIDE_TARGET inline void in_register(__m256i& v) { asm("" : "+x"(v)); }

OMBIX_WIDE_TARGET inline __m256i blur32(const uint8_t* p, int32_t width) {
    const __m256i one = _mm256_set1_epi8(1);
    __m256i a = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - 1));
    __m256i b = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + 1));
    __m256i c = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p - width));
    __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p + width));
    in_register(a);
    in_register(b);
    in_register(c);
    in_register(d);
    const __m256i ab = _mm256_avg_epu8(a, b);
    const __m256i cd = _mm256_avg_epu8(c, d);
    const __m256i odd = _mm256_or_si256(_mm256_or_si256(_mm256_xor_si256(a, b), _mm256_xor_si256(c, d)),
                                        _mm256_xor_si256(ab, cd));
    const __m256i quarter = _mm256_sub_epi8(_mm256_avg_epu8(ab, cd), _mm256_and_si256(odd, one));
    return fade32(quarter);
}

}  // namespace

OMBIX_WIDE_TARGET void fade_bytes_wide(const uint8_t* src, uint8_t* dst, int64_t count) {
    int64_t k = 0;
    for (; count - k >= 32; k += 32)
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k),
                            fade32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + k))));
    fade_loop(src + k, dst + k, count - k);
}

// Each result is stored only after the next one's bytes are loaded: the two
// frames' buffers often lie at the same offset within a 4 KiB page, and a load
// of the byte left of a pixel right after the store of that pixel's
// neighbour in the other buffer would wait on it (the processor compares only
// the low 12 bits of the addresses).

OMBIX_WIDE_TARGET void blur_bytes_wide(const uint8_t* src, uint8_t* dst, int64_t count, int32_t width) {
    int64_t k = 0;
    if (count >= 32) {
        __m256i done = blur32(src, width);
        for (k = 32; count - k >= 32; k += 32) {
            const __m256i next = blur32(src + k, width);
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k - 32), done);
            done = next;
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + k - 32), done);
    }
    blur_loop(src + k, dst + k, count - k, width);
}

namespace {

// The blur with AVX-512, 64 pixels at a time, by blur32's identity (so the
// same values as blur_loop): its three xors and two ors in one xor and two
// ternary-logic steps, and the correction subtracted under a mask. The left
// and right neighbours are the centre bytes already loaded, moved by one byte
// across the two registers that hold them: a 64-byte load one byte off a
// line spans two cache lines, and with two such loads per step the loads, not
// the arithmetic, set the pace (the 32-byte form's case too).
struct Blur64 {
    __m512i one, low_nibbles, left_of, right_of;
};

OMBIX_WIDEST_TARGET inline Blur64 blur64_constants() {
    alignas(64) uint8_t left[64], right[64];
    for (int i = 0; i < 64; ++i) {
        left[i] = static_cast<uint8_t>(63 + i);  // byte 63 of the lower register, then bytes 0 .. 62 of the upper
        right[i] = static_cast<uint8_t>(i + 1);  // bytes 1 .. 63 of the lower register, then byte 0 of the upper
    }
    return Blur64{_mm512_set1_epi8(1), _mm512_set1_epi8(0x0F), _mm512_load_si512(left), _mm512_load_si512(right)};
}

OMBIX_WIDEST_TARGET inline void in_register(__m512i& v) { asm("" : "+v"(v)); }

// The blur of 64 pixels from their left, right, up and down neighbours (each
// loaded once, as in blur32).
OMBIX_WIDEST_TARGET inline __m512i blur64(const Blur64& k, __m512i a, __m512i b, __m512i c, __m512i d) {
    in_register(a);
    in_register(b);
    in_register(c);
    in_register(d);
    const __m512i ab = _mm512_avg_epu8(a, b);
    const __m512i cd = _mm512_avg_epu8(c, d);
    // (a ^ b) | (c ^ d) | (ab ^ cd): x | (y ^ z) is ternary logic 0xF6.
    const __m512i odd = _mm512_ternarylogic_epi32(_mm512_ternarylogic_epi32(_mm512_xor_si512(a, b), c, d, 0xF6), ab,
                                                  cd, 0xF6);
    const __m512i average = _mm512_avg_epu8(ab, cd);
    const __m512i quarter = _mm512_mask_sub_epi8(average, _mm512_test_epi8_mask(odd, k.one), average, k.one);
    const __m512i sixteenth = _mm512_and_si512(_mm512_srli_epi16(quarter, 4), k.low_nibbles);
    return _mm512_subs_epu8(_mm512_sub_epi8(quarter, sixteenth), k.one);
}

// The 64 pixels at p, every neighbour loaded.
OMBIX_WIDEST_TARGET inline __m512i blur64_at(const Blur64& k, const uint8_t* p, int32_t width) {
    return blur64(k, _mm512_loadu_si512(p - 1), _mm512_loadu_si512(p + 1), _mm512_loadu_si512(p - width),
                  _mm512_loadu_si512(p + width));
}

}  // namespace

// The first 64 pixels with every neighbour loaded; then from the first pixel
// whose source lies on a 64-byte boundary (some pixels of the first step are
// worked out twice, to the same bytes), so the loads are aligned whenever the
// rows are a multiple of 64 bytes long, each step loading the centre bytes of
// the next; the last full step with every neighbour loaded, and the tail
// under a mask. Only the bytes the portable loop reads are read (a masked load
// reads no byte outside its mask).
OMBIX_WIDEST_TARGET void blur_bytes_widest(const uint8_t* src, uint8_t* dst, int64_t count, int32_t width) {
    const Blur64 k = blur64_constants();
    int64_t at = 0;
    if (count >= 64) {
        _mm512_storeu_si512(dst, blur64_at(k, src, width));
        at = 64 - static_cast<int64_t>(reinterpret_cast<uintptr_t>(src) & 63);
        if (count - at >= 128) {
            __m512i left = _mm512_loadu_si512(src + at - 1);
            __m512i centre = _mm512_loadu_si512(src + at);
            for (; count - at >= 128; at += 64) {
                const uint8_t* p = src + at;
                // The down row is the first to reach new source lines; asked
                // for 16 steps ahead, they are in the cache when this loop
                // reaches them. With the processor's own prefetching alone
                // the loop took a third longer (measured at 1920 x 1080). A
                // prefetch never faults, past the frame's end too.
                _mm_prefetch(reinterpret_cast<const char*>(p + width + 1024), _MM_HINT_T0);
                const __m512i next = _mm512_loadu_si512(p + 64);
                const __m512i right = _mm512_permutex2var_epi8(centre, k.right_of, next);
                _mm512_storeu_si512(dst + at, blur64(k, left, right, _mm512_loadu_si512(p - width),
                                                     _mm512_loadu_si512(p + width)));
                left = _mm512_permutex2var_epi8(centre, k.left_of, next);
                centre = next;
            }
        }
        if (count - at >= 64) {
            _mm512_storeu_si512(dst + at, blur64_at(k, src + at, width));
            at += 64;
        }
    }
    if (at < count) {
        const __mmask64 tail = (uint64_t{1} << (count - at)) - 1;
        const uint8_t* p = src + at;
        const __m512i out = blur64(k, _mm512_maskz_loadu_epi8(tail, p - 1), _mm512_maskz_loadu_epi8(tail, p + 1),
                                   _mm512_maskz_loadu_epi8(tail, p - width), _mm512_maskz_loadu_epi8(tail, p + width));
        _mm512_mask_storeu_epi8(dst + at, tail, out);
    }
}
#endif

namespace {

// The fade and the blur in the form wide_level() picks.
void fade_bytes(const uint8_t* src, uint8_t* dst, int64_t count) {
#if OMBIX_X86_WIDE
    if (use_wide_paths()) return fade_bytes_wide(src, dst, count);
#endif
    fade_bytes_portable(src, dst, count);
}

void blur(const uint8_t* src, uint8_t* dst, int64_t count, int32_t width) {
#if OMBIX_X86_WIDE
    if (use_widest_paths()) return blur_bytes_widest(src, dst, count, width);
    if (use_wide_paths()) return blur_bytes_wide(src, dst, count, width);
#endif
    blur_bytes_portable(src, dst, count, width);
}

// Rows first .. end - 1 of the band's rows that lie in first .. end - 1.
RowBand within(RowBand band, int32_t first, int32_t end) {
    return RowBand{band.begin > first ? band.begin : first, band.end < end ? band.end : end};
}

// Zero bytes begin .. end - 1 of the buffer, cut to the whole 16-byte blocks
// of length bytes from its start: clear_blocks, a band at a time.
void clear_byte_range(void* buffer, int32_t length, int64_t begin, int64_t end) {
    const int64_t blocks_end = static_cast<int64_t>(length >> 4) << 4;
    if (end > blocks_end) end = blocks_end;
    if (begin < 0) begin = 0;
    if (begin < end) std::memset(static_cast<uint8_t*>(buffer) + begin, 0, static_cast<std::size_t>(end - begin));
}

void clear_rows(RenderTarget& target, RowBand band) {
    const int64_t width = target.width;
    clear_byte_range(target.chunkybuf1, target.width * target.height, band.begin * width, band.end * width);
}

// Rows 0 .. height - 2.
void fade_rows(RenderTarget& target, RowBand band) {
    const RowBand rows = within(band, 0, target.height - 1);
    if (rows.begin >= rows.end) return;
    const int64_t start = static_cast<int64_t>(rows.begin) * target.width;
    fade_bytes(target.chunkybuf2 + start, target.chunkybuf1 + start,
               static_cast<int64_t>(rows.end - rows.begin) * target.width);
}

// Rows 2 .. height - 3, each from the same row of the previous frame.
void blur_rows(RenderTarget& target, RowBand band) {
    const RowBand rows = within(band, 2, target.height - 2);
    if (rows.begin >= rows.end) return;
    const int64_t start = static_cast<int64_t>(rows.begin) * target.width;
    blur(target.chunkybuf2 + start, target.chunkybuf1 + start,
               static_cast<int64_t>(rows.end - rows.begin) * target.width, target.width);
}

// The rising blur: destination row d (1 .. height - 4) gets the blur centred
// on source row d + 2, so the picture rises by two rows a frame. Only rows of
// the buffers are addressed: source rows 2 .. height - 1, destination rows
// 1 .. height - 4.
void rising_blur_rows(RenderTarget& target, RowBand band) {
    const RowBand rows = within(band, 1, target.height - 3);
    if (rows.begin >= rows.end) return;
    const int64_t width = target.width;
    blur(target.chunkybuf2 + (rows.begin + 2) * width, target.chunkybuf1 + rows.begin * width,
         (rows.end - rows.begin) * width, target.width);
}

void whole(RenderTarget& target, void (*rows)(RenderTarget&, RowBand)) { rows(target, RowBand{0, target.height}); }

void clear_frame(RenderTarget& target) { whole(target, clear_rows); }
void fade_previous(RenderTarget& target) { whole(target, fade_rows); }
void blur_previous(RenderTarget& target) { whole(target, blur_rows); }
void rising_blur_previous(RenderTarget& target) { whole(target, rising_blur_rows); }

}  // namespace

const Background backgrounds[background_count] = {
    {0, "clear", clear_frame, clear_rows},
    {1, "fade", fade_previous, fade_rows},
    {2, "blur", blur_previous, blur_rows},
    {3, "rising blur", rising_blur_previous, rising_blur_rows},
};

const Background* find_background(int32_t number) {
    if (number < 0 || number >= background_count) return nullptr;
    return &backgrounds[number];
}

void prepare_background(int32_t clear_style, RenderTarget& target) {
    if (const Background* background = find_background(clear_style)) background->prepare(target);
}

void prepare_background(int32_t clear_style, RenderTarget& target, RowBand band) {
    if (const Background* background = find_background(clear_style)) background->prepare_rows(target, band);
}

void clear_zbuf(RenderTarget& target) { clear_zbuf(target, RowBand{0, target.height}); }

void clear_zbuf(RenderTarget& target, RowBand band) {
    const int64_t row_bytes = 2 * static_cast<int64_t>(target.width);
    clear_byte_range(target.zbuf, target.width * target.height * 2, band.begin * row_bytes, band.end * row_bytes);
}

void clear_blocks(void* buffer, int32_t length) { clear_byte_range(buffer, length, 0, length); }

void fade_frame(const RenderTarget& target, const uint8_t* source, uint8_t* destination) {
    if (target.height <= 1) return;
    fade_bytes(source, destination, static_cast<int64_t>(target.height - 1) * target.width);
}

void blur_frame(const RenderTarget& target, const uint8_t* source, uint8_t* destination) {
    if (target.height <= 4) return;
    const int64_t two_rows = 2 * static_cast<int64_t>(target.width);
    blur(source + two_rows, destination + two_rows, static_cast<int64_t>(target.height - 4) * target.width,
         target.width);
}
