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

// A frame's rows cut into count bands for drawing: the rows a pass can draw
// (6 .. height - 6) shared out evenly, or from starts when given (band b's
// drawn rows begin at starts[b], ascending, starts[0] = 6 and
// starts[count] = height - 5), the first band also taking the rows above
// them and the last those below. Band b holds the rows from rows(b).begin to
// rows(b + 1).begin.
struct DrawBands {
    int32_t height;
    int32_t count;
    const int32_t* starts = nullptr;

    int32_t drawn() const { return height > 11 ? height - 11 : 0; }
    RowBand rows(int32_t band) const {
        RowBand rows = starts ? RowBand{starts[band], starts[band + 1]}
                              : RowBand{6 + band_start(drawn(), band, count), 6 + band_start(drawn(), band + 1, count)};
        if (band == 0) rows.begin = 0;
        if (band == count - 1) rows.end = height;
        return rows;
    }
    // The band that holds row, a row from 6 to height - 6, with count at
    // most drawn(): the last b whose start 6 + drawn * b / count (rounded
    // down) is at most row; or, from starts, the last b with starts[b] at
    // most row.
    int32_t band_of(int32_t row) const {
        if (drawn() == 0) return 0;
        if (starts) {
            int32_t low = 0, high = count - 1;
            while (low < high) {
                const int32_t middle = (low + high + 1) / 2;
                if (starts[middle] <= row)
                    low = middle;
                else
                    high = middle - 1;
            }
            return low;
        }
        const int64_t b = (static_cast<int64_t>(row - 5) * count - 1) / drawn();
        return b < count - 1 ? static_cast<int32_t>(b) : count - 1;
    }
};
