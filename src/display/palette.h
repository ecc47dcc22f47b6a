// The 256-grey gamma palette.
#pragma once
#include <cstdint>

constexpr int palette_words = 770;
extern uint32_t palette_table[palette_words];

// One channel of colour i (0..255) for gamma g, clamped to 0..255 (NaN -> 0).
uint32_t palette_channel(int i, double gamma);

void load_palette();
