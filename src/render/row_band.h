// A band of a frame's rows, and the even cut of a run of items into parts:
// what the fillers, the backgrounds and the dots draw within, without the
// threads that draw the bands.
#pragma once
#include <cstdint>

// Rows begin .. end - 1 of the frame.
struct RowBand {
    int32_t begin;
    int32_t end;
};

// Part band of count of the items 0 .. total - 1, the parts as equal as whole
// items allow and in order: together they hold every item once.
inline int32_t band_start(int64_t total, int32_t band, int32_t count) {
    return static_cast<int32_t>(total * band / count);
}
