// What the parts of the SDL backend share. Only src/host/sdl/ sees SDL; the
// rest of the viewer knows the interface of host.h alone.
#pragma once
#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <memory>
#include <string>

#include "host/host.h"
#include "host/screen_display.h"

namespace host {

using Clock = std::chrono::steady_clock;

// Set by SIGINT, SIGTERM and a window-manager close, turned into one quit
// event by next_event. A requester that sees it closes as cancelled and leaves
// it for the viewer. A signal handler can set nothing but such a flag.
extern volatile std::sig_atomic_t sdl_quit_requested;

// Sets the hints the backend relies on, before any SDL part starts (setting
// them again changes nothing).
void set_sdl_hints();

// Time of one display refresh for a window (60 Hz when the display does not
// say, as under Xvfb).
Clock::duration refresh_period(SDL_Window* window);
// The index of the time slot of length period that when falls in, and its start.
int64_t slot_of(Clock::time_point when, Clock::duration period);
Clock::time_point slot_start(int64_t slot, Clock::duration period);
void sleep_until(Clock::time_point when);

// Copies an 8-bit bitmap through the colours (0x00RRGGBB) into a streaming
// texture and shows it scaled to the window with square pixels, black bars
// around.
void present_bitmap(SDL_Renderer* renderer, SDL_Texture* texture, const Bitmap& bitmap, const uint32_t* rgb);

// SDL events of the viewer's window (by its id) into the viewer's events;
// events of other windows are dropped.
void map_sdl_event(uint32_t window_id, const SDL_Event& event, std::deque<InputEvent>& out);
// Whether an event ends the viewer: a quit, Esc, q or x, the left button.
bool ends_viewer(const InputEvent& event);
// Whether SDL's queue holds such an input for the viewer's window (or a
// quit request), looked at without taking anything out. The left button ends
// the viewer only while the pointer is held (a click on a window whose
// pointer was let go takes it back).
bool quit_waiting(uint32_t window_id, bool pointer_held);

class SdlHost;

// The viewer's window with its renderer, streaming texture and three screen
// buffers.
class SdlDisplay final : public ScreenDisplay {
public:
    SdlDisplay(SdlHost& owner, int32_t width, int32_t height) : ScreenDisplay(width, height), owner_(owner) {}
    ~SdlDisplay() override;
    // The screen step of opening: the window, its renderer and texture.
    Status open_screen(const DisplayMode& mode, const std::string& title);
    void take_input();
    // Holds the pointer (relative movement, hidden, kept inside) or lets it go.
    void hold_pointer(bool hold);
    bool pointer_held() const { return pointer_held_; }

    bool show(int index, const Palette& palette) override;

    SDL_Window* window() const { return window_; }
    uint32_t window_id() const { return window_ ? SDL_GetWindowID(window_) : 0; }
    Clock::duration refresh() const { return refresh_; }
    // Gives the window the input focus again, after a requester.
    void regain_input();
    // The user resized the window: the frame keeps square pixels,
    // letterboxed, at a whole-number scale where one fits.
    void window_resized();

private:
    SdlHost& owner_;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    bool input_taken_ = false;
    bool pointer_held_ = false;
    Clock::duration refresh_{};  // one display refresh
    Clock::duration pace_{};     // one paced slot; zero when the mode is not paced
    int64_t last_slot_ = -1;     // slot of the last accepted change
};

}  // namespace host
