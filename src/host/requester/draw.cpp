/*
 * Paints the requesters' parts as pen numbers into an 8-bit bitmap whose rows are bitmap.width
 * bytes apart. Windows and buttons are composed from fill_rect, draw_frame and draw_text, and
 * later calls paint over earlier ones. Clipping happens in fill_rect and draw_text, so the
 * composing functions may pass coordinates outside the bitmap.
 */
#include "host/requester/draw.h"

#include <algorithm>

#include "host/font8x8.h"

namespace requester {

namespace {
// Indexed by Pen, so the order must follow that enum.
constexpr uint32_t pen_rgb[pen_count] = {
    0x00A8A8A8,  // background
    0x00000000,  // text
    0x00FFFFFF,  // shine
    0x00585858,  // shadow
    0x00D8D8D8,  // fill
    0x00707070,  // select
};
}  // namespace

const uint32_t* palette() { return pen_rgb; }

// Clips by intersecting with the bitmap: x = -3 with w = 10 fills columns 0 to 6. An empty or
// wholly outside rectangle leaves the loops nothing to do.
void fill_rect(Bitmap& bitmap, const Rect& r, uint8_t pen) {
    int x0 = std::max(r.x, 0);
    int y0 = std::max(r.y, 0);
    int x1 = std::min(r.x + r.w, bitmap.width);
    int y1 = std::min(r.y + r.h, bitmap.height);
    for (int y = y0; y < y1; ++y) {
        uint8_t* row = bitmap.pixels + static_cast<std::ptrdiff_t>(y) * bitmap.width;
        for (int x = x0; x < x1; ++x) row[x] = pen;
    }
}

// The order decides the corners: the bottom and right strips come last, so the top right and
// bottom left pixels take bottom_right.
void draw_frame(Bitmap& bitmap, const Rect& r, uint8_t top_left, uint8_t bottom_right) {
    fill_rect(bitmap, {r.x, r.y, r.w, 1}, top_left);
    fill_rect(bitmap, {r.x, r.y, 1, r.h}, top_left);
    fill_rect(bitmap, {r.x, r.y + r.h - 1, r.w, 1}, bottom_right);
    fill_rect(bitmap, {r.x + r.w - 1, r.y, 1, r.h}, bottom_right);
}

void draw_text(Bitmap& bitmap, int x, int y, std::string_view text, uint8_t pen,
               int max_chars) {
    std::size_t count = text.size();
    if (max_chars >= 0) count = std::min(count, static_cast<std::size_t>(max_chars));
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t* glyph = font_glyph(static_cast<unsigned char>(text[i]));
        int cell_x = x + static_cast<int>(i) * font_width;
        // Later cells lie further right still, so the rest of the text can be dropped.
        if (cell_x >= bitmap.width) break;
        for (int row = 0; row < font_height; ++row) {
            int py = y + row;
            if (py < 0 || py >= bitmap.height) continue;
            uint8_t bits = glyph[row];
            uint8_t* line = bitmap.pixels + static_cast<std::ptrdiff_t>(py) * bitmap.width;
            for (int col = 0; col < font_width; ++col) {
                int px = cell_x + col;
                // The highest bit is the leftmost pixel. The column is checked per pixel, so a
                // glyph cut by either edge is drawn in part.
                if ((bits & (0x80u >> col)) && px >= 0 && px < bitmap.width) line[px] = pen;
            }
        }
    }
}

void draw_window(Bitmap& bitmap, const Rect& title_bar, std::string_view title) {
    fill_rect(bitmap, {0, 0, bitmap.width, bitmap.height}, pen_background);
    fill_rect(bitmap, title_bar, pen_shadow);
    // Leaves 6 pixels free at each side: a bar 320 wide has room for 308 / 8 = 38 characters.
    draw_text(bitmap, 6, 4, title, pen_shine, (title_bar.w - 12) / font_width);
}

void draw_button(Bitmap& bitmap, const Rect& r, std::string_view label) {
    fill_rect(bitmap, r, pen_background);
    draw_frame(bitmap, r, pen_shine, pen_shadow);
    // Centres the label: "Cancel" is 48 pixels wide, so in an 80 pixel button it starts 16 from
    // the left. It is clipped to the bitmap, not to the button, so the label has to fit.
    int text_w = static_cast<int>(label.size()) * font_width;
    draw_text(bitmap, r.x + (r.w - text_w) / 2, r.y + (r.h - font_height) / 2 + 1, label, pen_text);
}

}  // namespace requester
