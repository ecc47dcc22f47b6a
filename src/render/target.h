// The frame buffers the renderer draws into.
#pragma once
#include <cstdint>

struct RenderTarget {
    int32_t width;
    int32_t height;
    uint8_t* chunkybuf1;  // frame being composed
    uint8_t* chunkybuf2;  // frame composed in the previous iteration
    uint16_t* zbuf;       // depth, 0 = nothing drawn, larger = nearer
};

extern RenderTarget render_target;
