// What every backend's display does the same way: its three screen buffers in
// memory, and opening in stages (the screen, the window that takes the input,
// the buffers) with the report of how far it got. A backend fills in only the
// steps that differ, through a DisplayDriver; the headless backend's driver
// is the smallest one to start from.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/failure.h"
#include "host/host.h"

namespace host {

// A display whose screen buffers are the core's: frames are drawn into them
// and the backend shows them (Display::show stays the backend's).
class ScreenDisplay : public Display {
public:
    ScreenDisplay(int32_t width, int32_t height) : width_(width), height_(height) {}
    ScreenDisplay(const ScreenDisplay&) = delete;
    ScreenDisplay& operator=(const ScreenDisplay&) = delete;

    // The bitmap of screen buffer index, or nullptr when it was not made.
    Bitmap* buffer(int index) override;
    // Makes screen buffer index (width x height pixels, all 0); false when
    // there is no memory for it.
    bool make_buffer(int index);

    int32_t width() const { return width_; }
    int32_t height() const { return height_; }

private:
    int32_t width_;
    int32_t height_;
    std::unique_ptr<uint8_t[]> pixels_[screen_buffer_count];
    Bitmap bitmaps_[screen_buffer_count]{};
};

// How a backend makes each step of opening a display. A failing step says
// why, in the user's terms.
class DisplayDriver {
public:
    virtual ~DisplayDriver() = default;
    // Whether a display can be reached at all (a video system, a page with a
    // canvas), before the frame size is looked at.
    virtual Status reach_display() = 0;
    // The screen: a surface of exactly mode.width x mode.height pixels shown
    // in the mode's presentation, into display.
    virtual Status open_screen(const DisplayMode& mode, std::unique_ptr<ScreenDisplay>& display) = 0;
    // The window on the screen that takes the input.
    virtual Status open_window(ScreenDisplay& display) = 0;
    // Screen buffer index of the display.
    virtual bool make_buffer(ScreenDisplay& display, int index) { return display.make_buffer(index); }
};

// Opens a display through the driver, step by step as Host::open_display
// describes: refused while open_now is a display (one is open at a time),
// then the display reached, the frame size checked, the screen, the window
// and every buffer. The display is returned whenever its screen opened.
std::unique_ptr<Display> open_in_stages(DisplayDriver& driver, const Display* open_now, const DisplayMode& mode,
                                        DisplayOpening& opening);

}  // namespace host
