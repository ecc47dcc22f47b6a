#include "display/palette.h"

#include <cmath>

#include "core/status.h"
#include "core/vars.h"
#include "display/display.h"

uint32_t palette_table[palette_words];

uint32_t palette_channel(int i, double gamma) {
    double x = i / 255.0;
    double v = std::pow(x, 1.0 / gamma) * 255.0;
    // A gamma of zero or below (only an edited vars file brings one) gives
    // powers outside 0..1; clamping keeps every channel a valid value and the
    // conversion defined. NaN fails both tests and ends at 0.
    if (!(v >= 0.0)) return 0;
    if (v > 255.0) return 255;
    return static_cast<uint32_t>(static_cast<int32_t>(v));
}

void load_palette() {
    const ViewerVars& v = viewer_vars;
    for (int i = 0; i < 256; ++i) {
        palette_table[1 + 3 * i] = palette_channel(i, v.gamma_r) << 24;
        palette_table[2 + 3 * i] = palette_channel(i, v.gamma_g) << 24;
        palette_table[3 + 3 * i] = palette_channel(i, v.gamma_b) << 24;
    }
    palette_table[0] = 0x01000000;
    os::LoadRGB32(display_state.screen->ViewPort, palette_table);
    set_status("R-gamma:%1.2f G-gamma:%1.2f B-gamma:%1.2f", v.gamma_r, v.gamma_g, v.gamma_b);
}
