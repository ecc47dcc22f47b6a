// ombix-render --thumbnail SIZE INPUT OUTPUT.png: a square picture of the
// object for file managers and contact sheets.
#pragma once
#include <cstdint>
#include <string>

#include "base/failure.h"

// Sides a thumbnail may have, in pixels (the freedesktop sizes are 128, 256,
// 512 and 1024).
constexpr int32_t min_thumbnail_size = 16;
constexpr int32_t max_thumbnail_size = 1024;

struct ThumbnailRequest {
    int32_t size = 0;
    std::string input;
    std::string output;
    int32_t threads = 1;
    // Print the object's points, polygons, format and surfaces on standard
    // output once the thumbnail is written.
    bool info = false;
};

// Whether the command line asks for a thumbnail (a --thumbnail option before
// any "--").
bool wants_thumbnail(int argc, char** argv);

// Parses "--thumbnail SIZE [--threads N] [--info] INPUT OUTPUT"; fails with
// exit_usage and a one-line reason (no program name, no line feed).
Status parse_thumbnail(int argc, char** argv, ThumbnailRequest& request);

// Draws and writes the thumbnail. 0 when written; otherwise one line on
// standard error, no output file, and the exit code: 20 an object that
// cannot be read, 1 an output that cannot be written.
int run_thumbnail(const ThumbnailRequest& request);
