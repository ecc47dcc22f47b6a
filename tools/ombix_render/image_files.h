// Image encoders onto an open stream. A frame is width x height 8-bit pixel
// values, row-major with a pitch of width, shown through a 256-colour table of
// 0x00RRGGBB entries.
#pragma once
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "base/failure.h"

struct FrameView {
    int32_t width;
    int32_t height;
    const uint8_t* pixels;
    const uint32_t* rgb;  // 256 entries
};

// Binary PGM (P5, maxval 255) of the raw pixel values.
Status write_pgm(std::FILE* file, const FrameView& frame);
// 8-bit palette PNG with the colour table as its palette.
Status write_png(std::FILE* file, const FrameView& frame);

// A GIF animation written frame by frame: a logical screen of the first
// frame's size with its colour table, looping forever. The first frame is
// whole; each later one holds only the rectangle of pixels whose colour
// changed, the unchanged ones inside it transparent, drawn over the previous
// frame left in place. A frame whose written pixels need another table than
// the global one carries its own.
class GifStream {
public:
    // The stream stays owned by the caller and must outlive this object.
    explicit GifStream(std::FILE* file);
    ~GifStream();
    GifStream(const GifStream&) = delete;
    GifStream& operator=(const GifStream&) = delete;

    Status add_frame(const FrameView& frame);
    // Writes the trailer; the stream holds a complete GIF afterwards.
    Status finish();

private:
    struct State;
    std::unique_ptr<State> state_;
};

// Delay between animation frames, in hundredths of a second.
constexpr int gif_frame_delay = 2;
