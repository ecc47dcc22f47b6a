// The viewer's keys and mouse commands as the user reads them: one table for
// the help shown over the frame and the help text of ombix --help.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "base/bitmap.h"

struct KeyHelp {
    const char* keys;    // short, at most 11 characters
    const char* effect;  // short, at most 27 characters, so a line fits 320 pixels
    // Keys and effect in at most 18 characters, for frames narrower than a
    // line (160 pixels wide); without one the entry is folded there.
    const char* brief = nullptr;
};

extern const KeyHelp key_help[];
extern const std::size_t key_help_count;

// The table as text lines "keys  effect", padded to one column.
std::string key_help_text();

// The table laid out for a frame: lines of whole entries in columns below the
// status line, as many columns side by side as the width takes, and as many
// pages as the height needs (an entry too wide for the frame is folded, its
// effect below its keys).
struct KeyHelpLine {
    int32_t column;
    int32_t row;
    std::string text;
};
struct KeyHelpLayout {
    int32_t column_chars = 0;  // width of a column in characters
    int32_t columns = 0;       // columns side by side
    std::vector<std::vector<KeyHelpLine>> pages;  // none when not a line fits
};
KeyHelpLayout layout_key_help(int32_t width, int32_t height);
// How many pages the table takes in a frame of that size (at least 1).
int key_help_pages(int32_t width, int32_t height);

// One page of the table over the frame on a solid panel of pen 0, with the
// hint "F1: more 1/2" on its last row when there are more pages.
void draw_key_help(Bitmap& frame, int page);
