// What a display mode identifier and a frame size mean, the same for every
// backend that shows frames.
#pragma once
#include <cstdint>
#include <string>

#include "host/host.h"

namespace host {

// How a mode identifier is shown: the window's scale (0: the largest whole
// scale that fits the desktop), full screen, and the pacing rate (0: flat
// out). An identifier made of anything else opens like mode 0.
struct ModeShape {
    int32_t scale = 0;
    bool fullscreen = false;
    int32_t pace_hz = 0;
};
ModeShape decode_mode(uint32_t mode_id);

// Whether a frame of the mode's size can be shown (16 .. 4096 pixels each
// way); a failure says why in the user's terms.
Status check_frame_size(const DisplayMode& mode);

}  // namespace host
