/*
 * Checks the built-in font glyph by glyph for blanks, duplicates and the rows and columns that
 * letters may use. A glyph is one byte per pixel row, so the tests compare whole glyphs as strings
 * or look at single rows.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "host/font8x8.h"

namespace {

std::string cell(unsigned char c) {
    const uint8_t* g = font_glyph(c);
    // The explicit length matters: empty rows are zero bytes, at which a plain C string would end.
    return std::string(reinterpret_cast<const char*>(g), font_height);
}

bool blank(unsigned char c) { return cell(c) == std::string(font_height, '\0'); }

TEST(Font, CharactersOutsidePrintableAsciiAreBlank) {
    for (int c : {0, 9, 10, 27, 31, 127, 128, 160, 200, 255}) {
        EXPECT_TRUE(blank(static_cast<unsigned char>(c))) << "character " << c;
    }
    EXPECT_TRUE(blank(' '));
}

TEST(Font, EveryPrintableGlyphIsDrawnDistinctAndKeepsItsSpacingColumn) {
    std::set<std::string> seen;
    for (int c = 33; c <= 126; ++c) {
        std::string g = cell(static_cast<unsigned char>(c));
        EXPECT_FALSE(blank(static_cast<unsigned char>(c))) << "'" << char(c) << "' is empty";
        EXPECT_TRUE(seen.insert(g).second) << "'" << char(c) << "' looks like another glyph";
        for (int row = 0; row < font_height; ++row) {
            // The lowest bit is the rightmost pixel. Keeping it clear leaves a gap between
            // characters drawn side by side.
            EXPECT_EQ(g[row] & 0x01, 0) << "'" << char(c) << "' row " << row << " uses column 7";
        }
    }
}

TEST(Font, OnlyDescendersReachTheLastRow) {
    // Both directions are checked: these must use row 7, and the other printable characters must
    // not.
    const std::string descenders = "gjpqy,_";
    for (int c = 32; c <= 126; ++c) {
        bool uses_row7 = font_glyph(static_cast<unsigned char>(c))[7] != 0;
        bool expected = descenders.find(static_cast<char>(c)) != std::string::npos;
        EXPECT_EQ(uses_row7, expected) << "'" << char(c) << "'";
    }
}

TEST(Font, CapitalsStandOnTheBaselineRow) {
    // Row 6 is the last row above the baseline: every capital and digit has
    // pixels there and in row 0.
    for (char c : std::string("ABCDEFGHIJKLMNOPRSTUVWXYZ0123456789")) {
        const uint8_t* g = font_glyph(static_cast<unsigned char>(c));
        EXPECT_NE(g[0], 0) << c;
        EXPECT_NE(g[6], 0) << c;
    }
}

}  // namespace
