/*
 * Turns a frame and its depth buffer into a small RGBA square, using depth alone to tell object
 * from background. The box found by covered_box feeds fit_square, whose square and whole-number
 * factor then drive reduce_square. Box and square are in frame coordinates, and the square may
 * start at negative ones, so the reduction clips to the frame. No state is kept between the calls.
 */
#include "thumbnail_image.h"

#include <algorithm>


bool covered_box(const CoveredFrame& frame, PixelBox& box) {
    int32_t left = frame.width, right = -1, top = -1, bottom = -1;
    for (int32_t y = 0; y < frame.height; ++y) {
        const uint16_t* row = frame.depth + static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
        int32_t first = 0;
        while (first < frame.width && row[first] == 0) ++first;
        if (first == frame.width) continue;
        // Needs no lower bound: the scan from the left already found a covered pixel in this row.
        int32_t last = frame.width - 1;
        while (row[last] == 0) --last;
        if (top < 0) top = y;
        bottom = y;
        left = std::min(left, first);
        right = std::max(right, last);
    }
    // With nothing covered, box keeps the caller's values.
    if (top < 0) return false;
    box = PixelBox{left, top, right + 1, bottom + 1};
    return true;
}

ThumbnailSquare fit_square(const PixelBox& box, int32_t size, int32_t pad) {
    const int64_t side = std::max(box.width(), box.height());
    // factor * (size - 2 * pad) >= side; a size too small for the padding
    // keeps at least one pixel for the object.
    const int64_t inner = std::max<int64_t>(1, size - 2 * pad);
    // Division rounded up: a side of 1000 with size 256 and pad 8 has inner 240, so the factor is
    // 5 and the span 1280.
    const int64_t factor = std::max<int64_t>(1, (side + inner - 1) / inner);
    const int64_t span = factor * size;
    // Centred on the box, a half pixel rounded down on either axis.
    const auto half_down = [](int64_t twice) { return twice >= 0 ? twice / 2 : -((1 - twice) / 2); };
    const int64_t left = half_down(static_cast<int64_t>(box.left) + box.right - span);
    const int64_t top = half_down(static_cast<int64_t>(box.top) + box.bottom - span);
    return ThumbnailSquare{static_cast<int32_t>(left), static_cast<int32_t>(top), static_cast<int32_t>(factor)};
}

std::vector<uint8_t> reduce_square(const CoveredFrame& frame, const ThumbnailSquare& square, int32_t size,
                                   const uint32_t* rgb) {
    std::vector<uint8_t> out(static_cast<std::size_t>(size) * static_cast<std::size_t>(size) * 4, 0);
    const int32_t f = square.factor;
    // The 32-bit arithmetic below holds for factors up to 4100, the limit set by covered * 255 +
    // block / 2.
    const uint32_t block = static_cast<uint32_t>(f) * static_cast<uint32_t>(f);
    // Per output pixel of the row: covered count and the sums of the channels.
    struct Sum {
        uint32_t covered, r, g, b;
    };
    std::vector<Sum> sums(static_cast<std::size_t>(size));
    for (int32_t oy = 0; oy < size; ++oy) {
        std::fill(sums.begin(), sums.end(), Sum{0, 0, 0, 0});
        const int64_t y0 = static_cast<int64_t>(square.top) + static_cast<int64_t>(oy) * f;
        for (int64_t y = std::max<int64_t>(y0, 0); y < std::min<int64_t>(y0 + f, frame.height); ++y) {
            const std::size_t row = static_cast<std::size_t>(y) * static_cast<std::size_t>(frame.width);
            const uint8_t* pixels = frame.pixels + row;
            const uint16_t* depth = frame.depth + row;
            // The frame columns inside the square, each added to its output pixel.
            const int64_t x_begin = std::max<int64_t>(square.left, 0);
            const int64_t x_end = std::min<int64_t>(static_cast<int64_t>(square.left) + static_cast<int64_t>(size) * f,
                                                    frame.width);
            for (int64_t x = x_begin; x < x_end; ++x) {
                if (depth[x] == 0) continue;
                // Clipping keeps x at or right of square.left, so the quotient is a valid index:
                // with left -40 and factor 5, column 0 goes to output pixel 8.
                Sum& s = sums[static_cast<std::size_t>((x - square.left) / f)];
                const uint32_t colour = rgb[pixels[x]];
                ++s.covered;
                s.r += (colour >> 16) & 0xFF;
                s.g += (colour >> 8) & 0xFF;
                s.b += colour & 0xFF;
            }
        }
        uint8_t* o = out.data() + static_cast<std::size_t>(oy) * static_cast<std::size_t>(size) * 4;
        for (const Sum& s : sums) {
            // Skipping empty blocks avoids a division by zero and leaves their bytes at the
            // initial transparent zero.
            if (s.covered != 0) {
                const uint32_t half = s.covered / 2;
                o[0] = static_cast<uint8_t>((s.r + half) / s.covered);
                o[1] = static_cast<uint8_t>((s.g + half) / s.covered);
                o[2] = static_cast<uint8_t>((s.b + half) / s.covered);
                // Divides by the whole block, unlike the colours, which therefore don't darken at
                // the edges: 10 covered of 25 gives alpha 102.
                o[3] = static_cast<uint8_t>((s.covered * 255 + block / 2) / block);
            }
            o += 4;
        }
    }
    return out;
}
