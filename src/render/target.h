// The frame buffers the renderer draws into. They belong to the display,
// which allocates and releases them; the renderer only draws into them.
#pragma once
#include <cstdint>

struct RenderTarget {
    int32_t width = 0;
    int32_t height = 0;
    uint8_t* chunkybuf1 = nullptr;  // frame being composed
    uint8_t* chunkybuf2 = nullptr;  // frame composed in the previous iteration
    uint16_t* zbuf = nullptr;       // depth, 0 = nothing drawn, larger = nearer
};
