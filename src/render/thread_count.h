// The one reading of a thread count given by the user (the --threads option,
// the OMBIX_THREADS variable), so that both take the same texts.
#pragma once
#include <cstdint>

// True with the count in out when text is a plain decimal number (digits
// only: no sign, blank or other character) from 1 to max_band_threads.
bool parse_thread_count(const char* text, int32_t& out);
