// Reading a GIF animation back with giflib and showing it as a viewer does:
// each frame drawn over what the previous ones left, through its own colour
// table or the global one, its transparent pixels leaving the picture below.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace rtool {

struct GifFrameInfo {
    int left, top, width, height;
    int transparent;  // the transparent index, or -1
    bool own_colours;
    int delay;        // hundredths of a second
    int disposal;
};

struct ShownGif {
    std::string error;  // empty when the file decoded and composed cleanly
    int width = 0;
    int height = 0;
    std::vector<GifFrameInfo> frames;
    // Every frame as shown: 0xRRGGBB per pixel, row-major.
    std::vector<std::vector<uint32_t>> pictures;
};

// Only "leave in place" (and unspecified) disposal is composed; any other
// mode is reported as an error, as is a frame outside the screen or an index
// outside its colour table.
ShownGif show_gif(const std::string& path);

}  // namespace rtool
