// The viewer's keys and mouse commands as the user reads them: one table for
// the help shown over the frame and the help text of ombix --help.
#pragma once
#include <cstddef>
#include <string>

#include "base/bitmap.h"

struct KeyHelp {
    const char* keys;    // short, at most 11 characters
    const char* effect;  // short, at most 27 characters, so a line fits 320 pixels
};

extern const KeyHelp key_help[];
extern const std::size_t key_help_count;

// The table as text lines "keys  effect", padded to one column.
std::string key_help_text();

// The table over the frame, below the status line, clipped to the frame.
void draw_key_help(Bitmap& frame);
