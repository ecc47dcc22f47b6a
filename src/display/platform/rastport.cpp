// The drawing-port operations on memory bitmaps, shared by both backends.
#include <cstring>

#include "display/platform/font8x8.h"
#include "display/platform/platform.h"

namespace os {

void InitRastPort(RastPort* port) {
    *port = RastPort{};
    port->FgPen = 1;
    port->BgPen = 0;
    port->DrawMode = JAM2;
}

void SetAPen(RastPort* port, uint8_t pen) { port->FgPen = pen; }
void SetBPen(RastPort* port, uint8_t pen) { port->BgPen = pen; }
void SetDrMd(RastPort* port, uint8_t mode) { port->DrawMode = mode; }

void Move(RastPort* port, int32_t x, int32_t y) {
    port->cp_x = x;
    port->cp_y = y;
}

void Text(RastPort* port, const char* text, int32_t count) {
    BitMap* bitmap = port->BitMap;
    if (!bitmap || !bitmap->pixels || count <= 0) return;
    const int64_t top = int64_t{port->cp_y} - font_baseline;
    // Rows and columns of the text that lie inside the bitmap; everything
    // outside is clipped here, once per text, not per pixel.
    const int64_t row_begin = top < 0 ? 0 : top;
    const int64_t row_end = top + font_height > bitmap->height ? bitmap->height : top + font_height;
    const bool fill_background = port->DrawMode == JAM2;
    int64_t cell_x = port->cp_x;
    for (int32_t c = 0; c < count; ++c, cell_x += font_width) {
        if (cell_x >= bitmap->width || cell_x + font_width <= 0) continue;
        const uint8_t* glyph = font_glyph(static_cast<unsigned char>(text[c]));
        int col_begin = cell_x < 0 ? static_cast<int>(-cell_x) : 0;
        int col_end = cell_x + font_width > bitmap->width ? static_cast<int>(bitmap->width - cell_x)
                                                           : font_width;
        for (int64_t row = row_begin; row < row_end; ++row) {
            uint8_t bits = glyph[row - top];
            // Indexed from the row's start: a cell cut at the left edge must
            // not form an address before the bitmap.
            uint8_t* line = bitmap->pixels + row * bitmap->width;
            for (int col = col_begin; col < col_end; ++col) {
                if (bits & (0x80 >> col)) line[cell_x + col] = port->FgPen;
                else if (fill_background) line[cell_x + col] = port->BgPen;
            }
        }
    }
    port->cp_x = static_cast<int32_t>(int64_t{port->cp_x} + int64_t{count} * font_width);
}

void WriteChunkyPixels(RastPort* port, int32_t x0, int32_t y0, int32_t x1, int32_t y1,
                       const uint8_t* array, int32_t bytes_per_row) {
    BitMap* bitmap = port->BitMap;
    if (!bitmap || !bitmap->pixels || !array) return;
    // The rectangle is clipped to the bitmap; source rows keep their pitch.
    int32_t left = x0 < 0 ? 0 : x0;
    int32_t top = y0 < 0 ? 0 : y0;
    int32_t right = x1 >= bitmap->width ? bitmap->width - 1 : x1;
    int32_t bottom = y1 >= bitmap->height ? bitmap->height - 1 : y1;
    if (left > right || top > bottom) return;
    std::size_t span = static_cast<std::size_t>(right - left + 1);
    for (int32_t y = top; y <= bottom; ++y) {
        const uint8_t* source = array + int64_t{y - y0} * bytes_per_row + (left - x0);
        std::memcpy(bitmap->pixels + int64_t{y} * bitmap->width + left, source, span);
    }
}

}  // namespace os
