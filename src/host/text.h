// Text in the project's 8x8 font, drawn into a frame the way the viewer's
// overlay wants it: pen 255 on pen 0, each character cell's background filled.
#pragma once
#include <cstdint>

#include "base/bitmap.h"

namespace host {

// Draws count characters with the cell's top 6 rows above the baseline y
// (so a baseline of 10 puts the cells on rows 4 to 11), cell by cell from x,
// clipped to the bitmap.
void draw_text(Bitmap& bitmap, int32_t x, int32_t baseline, const char* text, int32_t count);

}  // namespace host
