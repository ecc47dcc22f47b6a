#include "host/text.h"

#include "host/font8x8.h"

namespace host {

namespace {
constexpr uint8_t text_pen = 255;
constexpr uint8_t background_pen = 0;
}  // namespace

void draw_text(Bitmap& bitmap, int32_t x, int32_t baseline, const char* text, int32_t count) {
    if (!bitmap.pixels || count <= 0) return;
    const int64_t top = int64_t{baseline} - font_baseline;
    // Rows and columns of the text that lie inside the bitmap; everything
    // outside is clipped here, once per text, not per pixel.
    const int64_t row_begin = top < 0 ? 0 : top;
    const int64_t row_end = top + font_height > bitmap.height ? bitmap.height : top + font_height;
    int64_t cell_x = x;
    for (int32_t c = 0; c < count; ++c, cell_x += font_width) {
        if (cell_x >= bitmap.width || cell_x + font_width <= 0) continue;
        const uint8_t* glyph = font_glyph(static_cast<unsigned char>(text[c]));
        int col_begin = cell_x < 0 ? static_cast<int>(-cell_x) : 0;
        int col_end = cell_x + font_width > bitmap.width ? static_cast<int>(bitmap.width - cell_x) : font_width;
        for (int64_t row = row_begin; row < row_end; ++row) {
            uint8_t bits = glyph[row - top];
            // Indexed from the row's start: a cell cut at the left edge must
            // not form an address before the bitmap.
            uint8_t* line = bitmap.pixels + row * bitmap.width;
            for (int col = col_begin; col < col_end; ++col)
                line[cell_x + col] = (bits & (0x80 >> col)) ? text_pen : background_pen;
        }
    }
}

}  // namespace host
