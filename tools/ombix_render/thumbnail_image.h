// The picture of a thumbnail: the part of a large frame the object covers,
// reduced to a small square with an area filter, transparent where nothing
// was drawn.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>
#include <vector>

#include "base/failure.h"

// A composed frame: its pixel values and, at the same indices, the depth
// buffer, whose non-zero entries are the pixels the object covers.
struct CoveredFrame {
    int32_t width;
    int32_t height;
    const uint8_t* pixels;
    const uint16_t* depth;
};

// A rectangle of pixels, right and bottom exclusive.
struct PixelBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
    int32_t width() const { return right - left; }
    int32_t height() const { return bottom - top; }
};

// The smallest box around the covered pixels; false when none is covered.
bool covered_box(const CoveredFrame& frame, PixelBox& box);

// Where the thumbnail's square lies in the frame: factor x size frame pixels
// on each side from (left, top), each output pixel the mean of a factor x
// factor block. The square may reach past the frame's edges.
struct ThumbnailSquare {
    int32_t left;
    int32_t top;
    int32_t factor;
};

// The square of size output pixels centred on box with the box inside it and
// pad output pixels free around it: the smallest whole factor that holds them.
ThumbnailSquare fit_square(const PixelBox& box, int32_t size, int32_t pad);

// size x size pixels of RGBA (4 bytes each, row-major) reduced from the
// square: alpha is the share of the block's pixels that are covered, the
// colour the mean of the covered ones through rgb (256 entries of 0x00RRGGBB).
// Pixels of the square outside the frame count as not covered.
std::vector<uint8_t> reduce_square(const CoveredFrame& frame, const ThumbnailSquare& square, int32_t size,
                                   const uint32_t* rgb);

