// The four backgrounds a frame is composed over: each prepares chunkybuf1
// from the previous frame (chunkybuf2) before the style draws.
#pragma once
#include <cstdint>

#include "base/cpu_features.h"
#include "render/row_band.h"

struct RenderTarget;

using BackgroundHandler = void (*)(RenderTarget& target);
// The same for the rows of one band: the rows of a frame can be prepared in
// bands at the same time, since each reads only the previous frame.
using BackgroundRowsHandler = void (*)(RenderTarget& target, RowBand rows);

struct Background {
    int32_t number;        // clear style, "blurmode" in messages
    const char* name;
    BackgroundHandler prepare;
    BackgroundRowsHandler prepare_rows;
};

constexpr int32_t background_count = 4;
// Indexed by number: 0 clear, 1 fade, 2 blur, 3 rising blur.
extern const Background backgrounds[background_count];
// nullptr for any other number (an edited vars file): no background step.
const Background* find_background(int32_t number);

// The background step of a frame for the clear style in use.
void prepare_background(int32_t clear_style, RenderTarget& target);
void clear_zbuf(RenderTarget& target);
// The same for the rows of band; together the bands of a frame do exactly
// what the whole step does.
void prepare_background(int32_t clear_style, RenderTarget& target, RowBand band);
void clear_zbuf(RenderTarget& target, RowBand band);

// Zero in 16-byte blocks; a tail shorter than a block stays as it was.
void clear_blocks(void* buffer, int32_t length);
// Every pixel of rows 0 .. height - 2 dimmed by 1/16 and one step.
void fade_frame(const RenderTarget& target, const uint8_t* source, uint8_t* destination);
// Each pixel of rows 2 .. height - 3 from its four neighbours, dimmed.
void blur_frame(const RenderTarget& target, const uint8_t* source, uint8_t* destination);

// The byte loops of the fade (count bytes) and the blur (count bytes from
// rows width bytes long, their neighbours read around them) in the portable
// form and, where the build has them, the wide ones (the blur also the widest,
// for AVX-512); the backgrounds take the form wide_level() picks. The tests
// compare them.
void fade_bytes_portable(const uint8_t* src, uint8_t* dst, int64_t count);
void blur_bytes_portable(const uint8_t* src, uint8_t* dst, int64_t count, int32_t width);
#if OMBIX_X86_WIDE
void fade_bytes_wide(const uint8_t* src, uint8_t* dst, int64_t count);
void blur_bytes_wide(const uint8_t* src, uint8_t* dst, int64_t count, int32_t width);
void blur_bytes_widest(const uint8_t* src, uint8_t* dst, int64_t count, int32_t width);
#endif
