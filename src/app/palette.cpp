#include "app/palette.h"

#include <cmath>

#include "app/viewer.h"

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

void make_palette(const ViewerVars& v, Palette& palette) {
    for (int i = 0; i < 256; ++i) {
        palette.rgb[i] = palette_channel(i, v.gamma_r) << 16 | palette_channel(i, v.gamma_g) << 8 |
                         palette_channel(i, v.gamma_b);
    }
}

void load_palette(Settings& settings, Palette& palette) {
    const ViewerVars& v = settings.vars;
    make_palette(v, palette);
    set_status(settings.status, "R-gamma:%1.2f G-gamma:%1.2f B-gamma:%1.2f", v.gamma_r, v.gamma_g, v.gamma_b);
}
