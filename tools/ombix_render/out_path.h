// The --out path: its image format and, for a numbered pattern, the name of
// each frame's file.
#pragma once
#include <cstdint>
#include <string>

#include "base/failure.h"

enum class ImageFormat { png, pgm, gif };

struct OutPath {
    ImageFormat format = ImageFormat::png;
    bool numbered = false;   // one file per frame
    std::string prefix;      // text before the number, "%%" already undone
    std::string suffix;      // text after the number
    bool left_align = false; // "%-5d"
    bool zero_pad = false;   // "%05d"
    int width = 0;           // minimum digits or field width, 0..64

    // The file for frame n (from 1) of a numbered pattern; the path itself
    // otherwise.
    std::string file_for(uint32_t frame) const;
};

// Reads the path: the format from its extension (.png, .pgm, .gif, any case),
// and at most one integer conversion: "%" with the flags "0" or "-", an
// optional width and "d" or "i"; "%%" stands for a "%". Anything else is
// refused with a one-line reason.
Status parse_out_path(const std::string& path, OutPath& out);
