// PNG images: 8-bit palette frames for the native hosts and ombix-render, and
// RGBA pictures for the thumbnails.
#pragma once
#include <cstdint>
#include <cstdio>
#include <string>

#include "base/bitmap.h"
#include "base/failure.h"

namespace host {

// The frame (width x height pixel values, row pitch width) with the 256
// colours (0x00RRGGBB) as its palette, onto an open stream; a failure says
// why.
Status write_png(std::FILE* file, int32_t width, int32_t height, const uint8_t* pixels, const uint32_t* rgb);

// width x height pixels of 8-bit RGBA (4 bytes each, row-major) onto an open
// stream, compressed at zlib's compression_level (0 to 9; -1 the library's
// default); a failure says why.
Status write_rgba_png(std::FILE* file, int32_t width, int32_t height, const uint8_t* rgba, int compression_level);

// The same as a file, written as the file writer does.
Status write_png_file(const std::string& path, const Bitmap& frame, const Palette& palette);

}  // namespace host
