// The page's conversion of four floats to 16.16 form at once (WebAssembly
// SIMD) gives what the one-value conversion gives, lane by lane: truncation
// toward zero, the nearest end of the range for values beyond it, and the
// lowest value for NaN, on the awkward values and on random bit patterns.
// Built with Emscripten and run in node by wide_paths.sh; the exit code says
// whether every lane matched.
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <vector>

#include "render/raster_scan.h"

int main() {
    const float inf = std::numeric_limits<float>::infinity();
    std::vector<float> values = {0.0f, -0.0f, 0.5f, -0.5f, 1.0f, -1.0f, 1.9999999f, -1.9999999f, 65535.99f,
                                 1e-40f, -1e-40f, 2147483520.0f, -2147483520.0f, 2147483648.0f, -2147483648.0f,
                                 2147483904.0f, -2147483904.0f, 3e38f, -3e38f, inf, -inf,
                                 std::numeric_limits<float>::quiet_NaN(), -std::numeric_limits<float>::quiet_NaN()};
    std::mt19937 random(17);
    std::uniform_int_distribution<uint32_t> bits;
    for (int i = 0; i < 100000; ++i) {
        const uint32_t pattern = bits(random);
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        values.push_back(value);
    }
    // NaNs with other payloads and signs.
    for (uint32_t pattern : {0x7F800001u, 0xFF800001u, 0x7FFFFFFFu, 0xFFC00000u}) {
        float value;
        std::memcpy(&value, &pattern, sizeof value);
        values.push_back(value);
    }
    int failures = 0;
    // Every value in every lane, beside others, and scaled as fixed() scales it.
    for (std::size_t i = 0; i < values.size(); ++i) {
        const raster_detail::Lanes lanes{values[i], values[(i + 1) % values.size()], values[(i + 7) % values.size()],
                                         values[(i + 13) % values.size()]};
        const raster_detail::FixedLanes converted = raster_detail::to_fixed_sat(lanes);
        const raster_detail::FixedLanes scaled = raster_detail::fixed(lanes);
        for (int k = 0; k < 4; ++k) {
            const uint32_t expected = static_cast<uint32_t>(::to_fixed_sat(lanes[k]));
            const uint32_t expected_scaled = raster_detail::fixed(lanes[k]);
            if (converted[k] != expected || scaled[k] != expected_scaled) {
                if (++failures <= 10)
                    std::printf("lane %d of %a: %08x, one at a time %08x (scaled %08x against %08x)\n", k,
                                static_cast<double>(lanes[k]), converted[k], expected, scaled[k], expected_scaled);
            }
        }
    }
    std::printf("%s: %zu values in 16.16 form, %d lanes differ\n", failures ? "FAIL" : "ok", values.size(), failures);
    return failures ? 1 : 0;
}
