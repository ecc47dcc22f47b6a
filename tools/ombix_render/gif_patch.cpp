/*
 * The first pass finds the rectangle around the changed pixels, the second collects the index
 * values those pixels use, and the third fills the patch, putting an unused index wherever the old
 * pixel can stay. The set of used values also decides whether the frame needs its own colour
 * table.
 */
#include "gif_patch.h"

#include <array>

namespace {

using Colours = std::array<uint32_t, 256>;

// The top byte is masked off so that entries differing only there count as the same colour.
Colours colours_of(const uint32_t* rgb) {
    Colours c{};
    for (int i = 0; i < 256; ++i) c[i] = rgb[i] & 0xFFFFFFu;
    return c;
}

}  // namespace

void find_gif_patch(const FrameView& shown, const FrameView& frame, const uint32_t* global_rgb, GifPatch& patch) {
    const Colours before = colours_of(shown.rgb);
    const Colours now = colours_of(frame.rgb);
    const std::size_t width = static_cast<std::size_t>(frame.width);
    auto changed = [&](std::size_t at) { return now[frame.pixels[at]] != before[shown.pixels[at]]; };

    // The bounds start inside out, so the first changed pixel sets all four. Changes at (3,2) and
    // (5,4) give left 3, top 2, width 3 and height 3.
    int32_t left = frame.width, right = -1, top = frame.height, bottom = -1;
    for (int32_t y = 0; y < frame.height; ++y) {
        const std::size_t row = static_cast<std::size_t>(y) * width;
        for (int32_t x = 0; x < frame.width; ++x) {
            if (!changed(row + static_cast<std::size_t>(x))) continue;
            if (x < left) left = x;
            if (x > right) right = x;
            if (y < top) top = y;
            // Rows are visited downwards, so the latest changed one is the lowest.
            bottom = y;
        }
    }
    // With no change right is still -1. The single pixel at the origin then marks no value as
    // written, so index 0 becomes transparent and no own table is needed.
    if (right < 0) left = right = top = bottom = 0;
    patch.left = left;
    patch.top = top;
    patch.width = right - left + 1;
    patch.height = bottom - top + 1;

    // The values the changed pixels need; any other one can be transparent.
    std::array<bool, 256> written{};
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
            if (changed(at)) written[frame.pixels[at]] = true;
        }
    patch.transparent = -1;
    // The lowest free value wins: with 0, 1 and 3 written it is 2.
    for (int i = 0; i < 256 && patch.transparent < 0; ++i)
        if (!written[i]) patch.transparent = i;

    // Without a transparent index the unchanged pixels are written too; they
    // show their colour whatever it was, and all 256 values are written
    // already, so the set of written values stays the same.
    patch.pixels.resize(static_cast<std::size_t>(patch.width) * static_cast<std::size_t>(patch.height));
    uint8_t* out = patch.pixels.data();
    for (int32_t y = top; y <= bottom; ++y)
        for (int32_t x = left; x <= right; ++x) {
            const std::size_t at = static_cast<std::size_t>(y) * width + static_cast<std::size_t>(x);
            *out++ = patch.transparent < 0 || changed(at) ? frame.pixels[at] : static_cast<uint8_t>(patch.transparent);
        }

    const Colours global = colours_of(global_rgb);
    patch.own_colours = false;
    // Only written values count; a differing colour at an unused index, the transparent one
    // included, is never shown.
    for (int i = 0; i < 256 && !patch.own_colours; ++i) patch.own_colours = written[i] && now[i] != global[i];
}
