// The host layer: what the viewer needs of the system it runs on.
//
// One interface with a backend per host: sdl/ (a real window), headless/ (no
// display; scripted input, captured frames, scripted requester answers, a
// simulated clock and failures on demand) and web/ (a browser canvas). The
// viewer holds a Host and calls nothing of the system's display, input or
// clock but through it. Text drawing into a frame (text.h) and the
// requesters' logic (requester/) are shared by the backends.
#pragma once
#include <cstdint>
#include <memory>
#include <string>

#include "base/bitmap.h"
#include "base/failure.h"

namespace host {

// The host's parts, checked in this order at start-up and held until the exit.
// Opening one checks that the part is present and usable; it never connects to
// the display (the first display or requester does), so the usage text and the
// object file's messages appear without one.
//   graphics   drawing and presenting frames
//   intuition  windows, input events and the clock
//   lowlevel   required, otherwise unused
//   asl        the requesters
enum class Library : uint8_t { graphics, intuition, lowlevel, asl };

// A display mode identifier names how frames are presented; width and height
// are the frame size in pixels.
//   0            window at the largest whole-number scale that fits the desktop
//   1 .. 8       window at that fixed scale
//   0x00010000   full screen, letterboxed
// or-ed flags: 0x00100000 paces presentation to 50 Hz, 0x00200000 to 60 Hz.
// Any other identifier opens like 0.
struct DisplayMode {
    uint32_t mode_id;
    int32_t width;
    int32_t height;
};
constexpr uint32_t mode_fullscreen = 0x00010000;
constexpr uint32_t mode_pace_50 = 0x00100000;
constexpr uint32_t mode_pace_60 = 0x00200000;
constexpr int32_t min_frame_side = 16;
constexpr int32_t max_frame_side = 4096;

// A display holds this many screen buffers; frames go into them in turn.
constexpr int screen_buffer_count = 3;

// What opening a display reached. The steps are made in this order and fail
// separately, each with its own report; the buffers are all attempted.
struct DisplayOpening {
    bool screen = false;  // a surface of exactly width x height 8-bit pixels
    bool window = false;  // the window on it that takes the input
    bool buffers[screen_buffer_count] = {};
    std::string reason;   // why the first failed step failed, in the user's terms
};

class Display {
public:
    virtual ~Display() = default;
    // The bitmap of screen buffer index (width x height), or nullptr when that
    // buffer was not made.
    virtual Bitmap* buffer(int index) = 0;
    // Asks to show screen buffer index through the palette. False when the
    // request is refused because the previous one has not reached the display
    // yet (at most one is accepted per display refresh); nothing changes then.
    virtual bool show(int index, const Palette& palette) = 0;
};

// Input, in the viewer's terms.
enum class InputKind : uint8_t {
    mouse_move,    // dx, dy: relative movement
    mouse_button,  // button, pressed
    raw_key,       // code: raw key code, bit 7 set on release (cursor keys 0x4C..0x4F)
    character,     // code: the character of a key that yields one (Esc is 27)
    quit,          // the window was closed, or the program was asked to end
    file_drop,     // path: a file dropped on the window
};
enum class MouseButton : uint8_t { left, right, middle };

struct InputEvent {
    InputKind kind = InputKind::character;
    MouseButton button = MouseButton::left;
    bool pressed = false;
    uint16_t code = 0;
    int32_t dx = 0;
    int32_t dy = 0;
    std::string path;
};

constexpr uint16_t raw_cursor_up = 0x4C;
constexpr uint16_t raw_cursor_down = 0x4D;
constexpr uint16_t raw_cursor_right = 0x4E;
constexpr uint16_t raw_cursor_left = 0x4F;
constexpr uint16_t raw_f1 = 0x50;
constexpr uint16_t raw_help = 0x5F;
// The Print Screen key (and F12): a code no key of the old keyboards had.
constexpr uint16_t raw_print = 0x6D;
// Browsing the object's folder: Page Up / Page Down, Home / End (codes of
// no key the viewer had).
constexpr uint16_t raw_page_up = 0x6E;
constexpr uint16_t raw_page_down = 0x6F;
constexpr uint16_t raw_home = 0x70;
constexpr uint16_t raw_end = 0x71;
constexpr uint16_t raw_release = 0x80;

struct TimeOfDay {
    uint32_t secs;
    uint32_t micros;
};

// How a requester was closed; unavailable when none could be shown (no
// display), in which case nothing was changed.
enum class Answer : uint8_t { unavailable, ok, cancel };

// What the file requester shows first, and what it holds when it closes.
struct FileRequest {
    std::string title;
    std::string drawer;
    std::string file;
};

class Host {
public:
    virtual ~Host() = default;

    virtual bool open_library(Library library) = 0;
    virtual void close_library(Library library) = 0;

    // Opens a display showing frames of mode.width x mode.height in the mode's
    // presentation. The display is returned whenever its screen opened, also
    // when a later step failed, so that closing it releases what was made;
    // opening says how far it got. One display is open at a time.
    virtual std::unique_ptr<Display> open_display(const DisplayMode& mode, DisplayOpening& opening) = 0;

    // The next pending input event of the open display; false when there is
    // none (or no display is open).
    virtual bool next_event(InputEvent& event) = 0;
    // Whether an input that ends the program is waiting (a quit request or
    // signal, a window close, Esc, q or x, a press of the left button),
    // without taking anything from the queue: next_event still delivers it.
    // A long frame asks this every few hundredths of a second, on the thread
    // that runs the frame loop, so that such an input ends it. A backend that
    // cannot tell says no.
    virtual bool quit_pending() { return false; }

    // The time of day that frame timing runs on: the status line's countdown
    // and the frame-rate text.
    virtual TimeOfDay time_of_day() = 0;
    // The time of day the printed statistics are measured with; the real time
    // also where time_of_day is simulated.
    virtual TimeOfDay statistics_time() = 0;
    // Returns after the next display refresh.
    virtual void wait_refresh() = 0;

    // The file requester: shows request and fills it with what the user chose
    // (after OK) or what it held (after Cancel).
    virtual Answer choose_file(FileRequest& request) = 0;
    // The screen-mode requester: shows mode and fills it with the choice
    // (after OK) or leaves what it showed (after Cancel).
    virtual Answer choose_display_mode(DisplayMode& mode) = 0;

    // The pointer: a display that takes it holds it from its opening (its
    // movements arrive as deltas, it is hidden and kept in the window), until
    // hold_pointer(false) lets it go; hold_pointer(true) takes it again. The
    // result, and pointer_held, say whether it is held now. A host without a
    // pointer to hold (headless, a browser page) says false.
    virtual bool hold_pointer(bool hold) {
        (void)hold;
        return false;
    }
    virtual bool pointer_held() const { return false; }

    // The title of the display's window from now on (hosts without one
    // ignore it).
    virtual void set_window_title(const std::string& title) { (void)title; }

    // The failure a run ends with (its message, and why in the user's terms)
    // shown to a user who may not see the program's output, where the host
    // has a way: called after everything is released and the message
    // printed; returns once the user has closed it. The SDL backend shows a
    // message box when standard output is not a terminal (as when started
    // from the desktop); the others show nothing.
    virtual void report_failure(const std::string& message, const std::string& detail) {
        (void)message, (void)detail;
    }

    // Keeps a picture of a frame as the user would expect on this host (a
    // file called name in the user's pictures folder, a download in a
    // browser), and says where it went in where; a failure says why.
    virtual Status save_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                                   std::string& where) = 0;
};

}  // namespace host
