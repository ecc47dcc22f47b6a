// The screen, its window, the screen-buffer ring and the frame buffers.
#pragma once
#include <cstdint>
#include "display/platform/platform.h"

struct DisplayState {
    os::Screen* screen;
    os::Window* window;
    os::RastPort rport;
    os::ScreenBuffer* scrbuf[3];        // display order; [0] is drawn into next
    os::ScreenBuffer* scrbuf_alloc[3];  // allocation order, for release
    uint8_t* planarbuf1;
    uint8_t* planarbuf2;
};

extern DisplayState display_state;

void display_subsystem_reset();

void open_display();
void close_display();
void choose_display();

// Rotates the ring after an accepted change: [0] <- [1] <- [2] <- old [0].
void rotate_scrbuf();

// Frame-buffer allocation in 64 bits: nullptr for a side of zero or below, or
// a frame of more than 4096 x 4096 pixels, or when memory runs out.
void* alloc_frame_buffer(int64_t width, int64_t height, int64_t bytes_per_pixel);
