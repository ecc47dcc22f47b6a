// Drawing of the requesters into an 8-bit bitmap: filled rectangles, bevelled
// frames and text in the 8x8 font, all clipped to the bitmap. The pens index
// a small grey palette that the host shows the bitmap through.
#pragma once
#include <cstdint>
#include <string_view>
#include "base/bitmap.h"

namespace requester {

enum Pen : uint8_t {
    pen_background = 0,  // window background
    pen_text = 1,        // black: text, focus frames
    pen_shine = 2,       // white: lit edges, text on dark fills
    pen_shadow = 3,      // dark grey: shaded edges, title bar
    pen_fill = 4,        // light grey: inside of lists and fields
    pen_select = 5,      // mid-dark grey: the selected list row
};
constexpr int pen_count = 6;

// 0x00RRGGBB of each pen.
const uint32_t* palette();

struct Rect {
    int x;
    int y;
    int w;
    int h;
    bool contains(int px, int py) const { return px >= x && px < x + w && py >= y && py < y + h; }
};

void fill_rect(Bitmap& bitmap, const Rect& r, uint8_t pen);
// A one-pixel frame: top and left edges in `top_left`, bottom and right in
// `bottom_right` (raised when light over dark, recessed the other way round).
void draw_frame(Bitmap& bitmap, const Rect& r, uint8_t top_left, uint8_t bottom_right);
// Text with its cell tops at y; only the glyphs' pixels are set (the
// background stays). At most max_chars characters when max_chars >= 0.
void draw_text(Bitmap& bitmap, int x, int y, std::string_view text, uint8_t pen,
               int max_chars = -1);
// A requester's window: the background, and the title bar with its text.
void draw_window(Bitmap& bitmap, const Rect& title_bar, std::string_view title);
// A push button: raised frame, label centred.
void draw_button(Bitmap& bitmap, const Rect& r, std::string_view label);

}  // namespace requester
