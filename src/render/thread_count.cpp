/*
 * Reads decimal digits into out, left untouched on failure.
 */
#include "render/thread_count.h"

#include "render/band_pool.h"

bool parse_thread_count(const char* text, int32_t& out) {
    if (!text || !*text) return false;
    int32_t value = 0;
    for (const char* at = text; *at; ++at) {
        if (*at < '0' || *at > '9') return false;
        value = value * 10 + (*at - '0');
        // Testing at each digit ends a long text early, before value grows further.
        if (value > max_band_threads) return false;
    }
    if (value < 1) return false;
    out = value;
    return true;
}
