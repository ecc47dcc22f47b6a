/*
 * Decodes a mode identifier into scale, full screen and pacing rate, and checks a frame's size;
 * both functions depend on their argument alone and touch no display.
 */
#include "host/display_mode.h"

namespace host {

ModeShape decode_mode(uint32_t mode_id) {
    ModeShape shape;
    // With the pacing bits masked off, a base of 3 plus the 50 bit becomes scale 3 at 50 Hz; with
    // both bits set, 50 wins.
    const uint32_t base = mode_id & ~(mode_pace_50 | mode_pace_60);
    const uint32_t flags = mode_id & (mode_pace_50 | mode_pace_60);
    if (base == mode_fullscreen) {
        shape.fullscreen = true;
    } else if (base <= 8) {
        shape.scale = static_cast<int32_t>(base);
    } else {
        return shape;  // unknown: mode 0, not paced
    }
    if (flags & mode_pace_50) {
        shape.pace_hz = 50;
    } else if (flags & mode_pace_60) {
        shape.pace_hz = 60;
    }
    return shape;
}

Status check_frame_size(const DisplayMode& mode) {
    if (mode.width >= min_frame_side && mode.width <= max_frame_side && mode.height >= min_frame_side &&
        mode.height <= max_frame_side)
        return Status{};
    return Status::failure("a frame of " + std::to_string(mode.width) + " x " + std::to_string(mode.height) +
                           " pixels is outside 16 .. 4096 in each direction");
}

}  // namespace host
