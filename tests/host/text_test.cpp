// Overlay text: pen 255 on pen 0 in whole 8x8 cells, placed by its baseline
// and clipped to the bitmap at every edge.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "host/font8x8.h"
#include "host/text.h"

namespace {

constexpr uint8_t untouched = 7;
constexpr std::size_t guard = 64;

// A bitmap with guard bytes before and after its pixels, all set to
// `untouched`, so that a stray write shows even without a sanitizer.
struct GuardedBitmap {
    GuardedBitmap(int32_t w, int32_t h)
        : bytes(guard + static_cast<std::size_t>(w) * h + guard, untouched), bitmap{w, h, bytes.data() + guard} {}
    std::vector<uint8_t> bytes;
    Bitmap bitmap;
    uint8_t at(int x, int y) const { return bitmap.pixels[y * bitmap.width + x]; }
    bool guards_intact() const {
        for (std::size_t i = 0; i < guard; ++i)
            if (bytes[i] != untouched || bytes[bytes.size() - 1 - i] != untouched) return false;
        return true;
    }
};

// What a pixel must hold after drawing text with its first cell at x and its
// cells' top row at top: the glyph's bit as pen 255 or 0 inside a cell,
// untouched elsewhere.
uint8_t expected_pixel(int px, int py, int64_t x, int64_t top, const std::string& text) {
    for (std::size_t c = 0; c < text.size(); ++c) {
        int64_t cell_x = x + static_cast<int64_t>(c) * font_width;
        if (px < cell_x || px >= cell_x + font_width || py < top || py >= top + font_height) continue;
        uint8_t bits = font_glyph(static_cast<unsigned char>(text[c]))[py - top];
        return (bits & (0x80 >> (px - cell_x))) ? 255 : 0;
    }
    return untouched;
}

TEST(DrawText, CellsStandSixRowsAboveTheBaselineInPen255OnPen0) {
    GuardedBitmap b(40, 20);
    host::draw_text(b.bitmap, 3, 10, "Wg", 2);
    // Baseline 10: the cells cover rows 4..11 and columns 3..18; the blank
    // parts of each cell are cleared to pen 0.
    for (int y = 0; y < 20; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(b.at(x, y), expected_pixel(x, y, 3, 4, "Wg")) << x << "," << y;
    EXPECT_EQ(b.at(2, 4), untouched);
    EXPECT_EQ(b.at(3, 3), untouched);
    EXPECT_EQ(b.at(3, 12), untouched);
    EXPECT_EQ(b.at(19, 4), untouched);
    // The descender of 'g' reaches the row below the baseline.
    int descender = 0;
    for (int x = 11; x < 19; ++x) descender += b.at(x, 11) == 255;
    EXPECT_GT(descender, 0);
}

TEST(DrawText, CountLimitsTheCellsAndBlanksClearTheirCells) {
    GuardedBitmap b(40, 10);
    host::draw_text(b.bitmap, 0, 6, "ABCD", 2);
    for (int y = 0; y < 10; ++y)
        for (int x = 0; x < 40; ++x) ASSERT_EQ(b.at(x, y), expected_pixel(x, y, 0, 0, "AB")) << x << "," << y;
    // A space and a character outside the font leave cleared cells.
    host::draw_text(b.bitmap, 0, 6, " \x80", 2);
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 16; ++x) ASSERT_EQ(b.at(x, y), 0) << x << "," << y;
    // Nothing for a count of zero or less.
    GuardedBitmap none(16, 8);
    host::draw_text(none.bitmap, 0, 6, "AB", 0);
    host::draw_text(none.bitmap, 0, 6, "AB", -1);
    for (uint8_t p : none.bytes) ASSERT_EQ(p, untouched);
}

TEST(DrawText, ClipsAtEveryEdge) {
    const std::string text = "WM@#";
    // Positions cut by the left, right, top and bottom edges, the corners,
    // and positions wholly outside.
    for (int x : {-40, -12, -3, 0, 5, 15, 19, 20, 25}) {
        for (int baseline : {-10, -5, 0, 2, 6, 9, 12, 15, 20}) {
            GuardedBitmap b(20, 10);
            host::draw_text(b.bitmap, x, baseline, text.c_str(), static_cast<int32_t>(text.size()));
            ASSERT_TRUE(b.guards_intact()) << x << "," << baseline;
            for (int py = 0; py < 10; ++py)
                for (int px = 0; px < 20; ++px)
                    ASSERT_EQ(b.at(px, py), expected_pixel(px, py, x, baseline - font_baseline, text))
                        << "text at " << x << "," << baseline << " pixel " << px << "," << py;
        }
    }
}

TEST(DrawText, ExtremePositionsDrawNothing) {
    struct Position {
        int32_t x, baseline;
    } positions[] = {{INT32_MIN, 6}, {INT32_MAX, 6}, {INT32_MAX - 8, 6}, {0, INT32_MIN},
                     {0, INT32_MAX}, {INT32_MIN, INT32_MIN}, {INT32_MAX, INT32_MAX}};
    for (const Position& p : positions) {
        GuardedBitmap b(16, 8);
        host::draw_text(b.bitmap, p.x, p.baseline, "WWWW", 4);
        for (uint8_t byte : b.bytes) ASSERT_EQ(byte, untouched) << p.x << "," << p.baseline;
    }
    Bitmap no_pixels{16, 8, nullptr};
    host::draw_text(no_pixels, 0, 6, "W", 1);  // must simply return
}

}  // namespace
