// The display (the host's window or screen with its screen buffers), the
// frame buffers whose size follows it, and the display choice.
#pragma once
#include <cstdint>
#include <cstdlib>
#include <memory>

#include "base/bitmap.h"
#include "base/failure.h"
#include "base/owned.h"
#include "host/host.h"

struct RenderTarget;
struct Viewer;

using FrameBuffer = Allocation<uint8_t>;

struct DisplayState {
    std::unique_ptr<host::Display> display;  // absent while closed
    // The screen buffers in display order: [0] is drawn into and shown next.
    int scrbuf[host::screen_buffer_count] = {0, 1, 2};
    int last_shown = 0;  // the screen buffer the display shows now
    Palette palette{};  // the colours frames are shown through
    // The frame buffers: the two chunky frames and the depth buffer that the
    // render target points into, and two reserved planar buffers.
    FrameBuffer chunky_a, chunky_b, depth, planarbuf1, planarbuf2;

    bool is_open() const { return display != nullptr; }
    // The bitmap the next frame is written into, or nullptr while closed.
    Bitmap* drawing_bitmap() const { return display ? display->buffer(scrbuf[0]) : nullptr; }
};

// Opens the display with the mode and size of the settings: the frame buffers
// first, then the host's display, then the palette. Requires the display to
// be closed. A failure leaves what was acquired for close_display.
Status open_display(Viewer& viewer);
// Releases whatever exists, printing the progress lines; safe to call with
// nothing open.
void close_display(Viewer& viewer);
// Closes the display, lets the user pick a mode and size with the screen-mode
// requester, and opens the display again.
Status choose_display(Viewer& viewer);

// Frame buffers back to black and the depth buffer empty, so that a run
// repeats exactly.
void zero_frame_buffers(const RenderTarget& target);

// Rotates the ring after an accepted change: [0] <- [1] <- [2] <- old [0].
void rotate_scrbuf(DisplayState& display);

// Frame-buffer allocation in 64 bits, zeroed: nullptr for a side of zero or below, or
// a frame of more than 4096 x 4096 pixels, or when memory runs out.
void* alloc_frame_buffer(int64_t width, int64_t height, int64_t bytes_per_pixel);
