// Frames as the host shows them: 8-bit pixel values and the colours they
// stand for.
#pragma once
#include <cstdint>

// width x height bytes, row-major with a row pitch of width. The memory
// belongs to whoever made the bitmap.
struct Bitmap {
    int32_t width;
    int32_t height;
    uint8_t* pixels;
};

// The colour of each of the 256 pixel values, as 0x00RRGGBB.
struct Palette {
    uint32_t rgb[256];
};
