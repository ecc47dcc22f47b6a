#include "render/background.h"

#include "render/target.h"

namespace {

// A 32-bit word that may live in any buffer (the depth buffer is 16-bit).
using block_word = uint32_t __attribute__((may_alias));

// Clamps at 0 without a branch: a negative v has all bits set in v >> 31.
inline int32_t clamp_low(int32_t v) { return v & ~(v >> 31); }

// The blur proper, on addresses already advanced by two rows: rows 0 to
// height - 5 relative to them, neighbours taken by address (the left neighbour
// of column 0 is the last byte of the row above, the right neighbour of the
// last column the first byte of the row below).
void blur_rows(int32_t width, int32_t height, const uint8_t* __restrict src, uint8_t* __restrict dst) {
    if (height <= 4) return;
    const int64_t count = static_cast<int64_t>(height - 4) * width;
    for (int64_t k = 0; k < count; ++k) {
        const int32_t s = src[k - 1] + src[k + 1] + src[k - width] + src[k + width];
        dst[k] = static_cast<uint8_t>(clamp_low((s >> 2) - (s >> 6) - 1));
    }
}

void clear_frame(RenderTarget& target) { clear_blocks(target.chunkybuf1, target.width * target.height); }

void fade_previous(RenderTarget& target) { fade_frame(target, target.chunkybuf2, target.chunkybuf1); }

void blur_previous(RenderTarget& target) { blur_frame(target, target.chunkybuf2, target.chunkybuf1); }

// The rising blur: source one row later, destination one row earlier, so
// destination row d gets the blur centred on source row d + 2. Passed already
// advanced by the two rows blur_frame skips, so that no address before the
// destination buffer is ever formed.
void rising_blur_previous(RenderTarget& target) {
    if (target.height <= 4) return;
    blur_rows(target.width, target.height, target.chunkybuf2 + 3 * static_cast<int64_t>(target.width),
              target.chunkybuf1 + target.width);
}

}  // namespace

const Background backgrounds[background_count] = {
    {0, "clear", clear_frame},
    {1, "fade", fade_previous},
    {2, "blur", blur_previous},
    {3, "rising blur", rising_blur_previous},
};

const Background* find_background(int32_t number) {
    if (number < 0 || number >= background_count) return nullptr;
    return &backgrounds[number];
}

void prepare_background(int32_t clear_style, RenderTarget& target) {
    if (const Background* background = find_background(clear_style)) background->prepare(target);
}

void clear_zbuf(RenderTarget& target) { clear_blocks(target.zbuf, target.width * target.height * 2); }

void clear_blocks(void* buffer, int32_t length) {
    const int32_t blocks = length >> 4;
    block_word* word = static_cast<block_word*>(buffer);
    for (int32_t i = 0; i < blocks; ++i) {
        word[0] = 0;
        word[1] = 0;
        word[2] = 0;
        word[3] = 0;
        word += 4;
    }
}

void fade_frame(const RenderTarget& target, const uint8_t* source, uint8_t* destination) {
    const int32_t width = target.width;
    const int32_t height = target.height;
    if (height <= 1) return;
    const uint8_t* __restrict src = source;
    uint8_t* __restrict dst = destination;
    const int64_t count = static_cast<int64_t>(height - 1) * width;
    for (int64_t k = 0; k < count; ++k) {
        const int32_t p = src[k];
        dst[k] = static_cast<uint8_t>(clamp_low(p - (p >> 4) - 1));
    }
}

void blur_frame(const RenderTarget& target, const uint8_t* source, uint8_t* destination) {
    const int64_t two_rows = 2 * static_cast<int64_t>(target.width);
    if (target.height <= 4) return;
    blur_rows(target.width, target.height, source + two_rows, destination + two_rows);
}
