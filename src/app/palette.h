// The 256-grey gamma palette.
#pragma once
#include <cstdint>

#include "base/bitmap.h"
#include "base/vars.h"

struct Settings;

// One channel of colour i (0..255) for gamma g, clamped to 0..255 (NaN -> 0).
uint32_t palette_channel(int i, double gamma);

// The grey ramp bent by the three gammas of the settings.
void make_palette(const ViewerVars& vars, Palette& palette);

// Makes the palette the display shows from the settings' gammas and
// announces them on the status line.
void load_palette(Settings& settings, Palette& palette);
