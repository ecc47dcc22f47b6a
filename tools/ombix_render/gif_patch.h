// What an animation frame has to write over the frame shown before it: the
// smallest rectangle holding every pixel whose colour changes, with a
// transparent index for the pixels inside it that keep theirs.
#pragma once
#include <cstdint>
#include <vector>

#include "image_files.h"

struct GifPatch {
    int32_t left = 0;
    int32_t top = 0;
    int32_t width = 0;
    int32_t height = 0;
    // The index standing for "keep the pixel below", or -1 when every one of
    // the 256 values is written as itself and none is left over.
    int transparent = -1;
    // The written pixels need the frame's colour table: some of them show a
    // colour other than the global table's for their index.
    bool own_colours = false;
    std::vector<uint8_t> pixels;  // width x height, row-major
};

// Pixels are compared by the colour they show (the 24 bits of the table
// entries), not by index, so a frame whose table differs from the previous
// one rewrites exactly the pixels that look different. A frame that shows
// no change still gets a rectangle: one transparent pixel at the origin.
// shown and frame have the same size; global_rgb is the animation's table.
void find_gif_patch(const FrameView& shown, const FrameView& frame, const uint32_t* global_rgb, GifPatch& patch);
