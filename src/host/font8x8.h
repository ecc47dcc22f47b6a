// The project's 8x8 bitmap font for printable ASCII (32..126).
#pragma once
#include <cstdint>

// Eight rows per glyph, top row first; bit 7 is the leftmost pixel.
// Characters outside 32..126 draw as a blank cell.
const uint8_t* font_glyph(unsigned char c);

constexpr int font_width = 8;
constexpr int font_height = 8;
constexpr int font_baseline = 6;  // rows of the cell above the baseline
