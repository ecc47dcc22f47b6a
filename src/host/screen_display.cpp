/*
 * Allocates a display's frame memory and takes a driver through the stages of opening, recording
 * each one reached. A failure up to the screen yields no display; a later one still returns it, so
 * the caller must read the report to learn what works.
 */
#include "host/screen_display.h"

#include <new>

#include "host/display_mode.h"

namespace host {

Bitmap* ScreenDisplay::buffer(int index) {
    if (index < 0 || index >= screen_buffer_count || !pixels_[index]) return nullptr;
    return &bitmaps_[index];
}

bool ScreenDisplay::make_buffer(int index) {
    const std::size_t pixel_count = static_cast<std::size_t>(width_) * static_cast<std::size_t>(height_);
    pixels_[index].reset(new (std::nothrow) uint8_t[pixel_count]());
    if (!pixels_[index]) return false;
    // The bitmap borrows the pixels; pixels_ owns them.
    bitmaps_[index] = Bitmap{width_, height_, pixels_[index].get()};
    return true;
}

std::unique_ptr<Display> open_in_stages(DisplayDriver& driver, const Display* open_now, const DisplayMode& mode,
                                        DisplayOpening& opening) {
    opening = DisplayOpening{};
    if (open_now) {
        opening.reason = "a display is already open";
        return nullptr;
    }
    Status step = driver.reach_display();
    if (!step.failed()) step = check_frame_size(mode);
    std::unique_ptr<ScreenDisplay> display;
    if (!step.failed()) step = driver.open_screen(mode, display);
    if (step.failed() || !display) {
        opening.reason = step.message();
        return nullptr;
    }
    opening.screen = true;
    step = driver.open_window(*display);
    if (step.failed()) {
        opening.reason = step.message();
        return display;
    }
    opening.window = true;
    // A buffer that fails does not stop the loop: the others are still tried, and each result is
    // recorded.
    for (int i = 0; i < screen_buffer_count; ++i) opening.buffers[i] = driver.make_buffer(*display, i);
    return display;
}

}  // namespace host
