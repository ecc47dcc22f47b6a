// What the parts of the SDL backend share. Only src/display/platform/ sees
// SDL; the rest of the viewer knows the interface of platform.h alone.
#pragma once
#include <SDL.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <deque>
#include <list>
#include <memory>

#include "display/platform/platform.h"

namespace os {

struct ViewPort {
    uint32_t argb[256];  // the colour table as the texture wants it
};

struct MsgPort {
    std::deque<IntuiMessage> pending;  // mapped, not yet taken
    std::list<IntuiMessage> taken;     // handed out by GetMsg, awaiting ReplyMsg
};

struct Library {
    int kind;
};

}  // namespace os

namespace sdl_backend {

using Clock = std::chrono::steady_clock;

struct ScreenImpl {
    os::Screen screen{};
    os::ViewPort viewport{};
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    std::unique_ptr<uint8_t[]> pixels;  // the screen's own bitmap
    os::BitMap bitmap{};
    Clock::duration refresh{};  // one display refresh
    Clock::duration pace{};     // one paced slot; zero when the mode is not paced
    int64_t last_slot = -1;     // slot of the last accepted change
};

struct WindowImpl {
    os::Window window{};
    os::MsgPort port;
    ScreenImpl* screen = nullptr;
    uint32_t sdl_window_id = 0;
};

// Initialises SDL's video part on first use; false when no display can be
// reached. Sets the hints the backend relies on before that.
bool ensure_video();
// Hints that must be in force before any SDL part starts.
void set_hints();

// Set by SIGINT, SIGTERM and a window-manager close; turned into one quit
// message by GetMsg. A requester that sees it closes as cancelled and leaves
// it for the viewer.
extern volatile std::sig_atomic_t quit_requested;

// The open screen and window (the viewer has one of each at most).
ScreenImpl* open_screen();
WindowImpl* open_window();

// Time of one display refresh for a window (60 Hz when the display does not
// say, as under Xvfb).
Clock::duration refresh_period(SDL_Window* window);
// The index of the time slot of length `period` that `when` falls in.
int64_t slot_of(Clock::time_point when, Clock::duration period);
Clock::time_point slot_start(int64_t slot, Clock::duration period);

// Copies an 8-bit bitmap through a colour table into a streaming texture and
// shows it scaled to the window with square pixels, black bars around.
void present_bitmap(SDL_Renderer* renderer, SDL_Texture* texture, const os::BitMap& bitmap,
                    const uint32_t* argb);

}  // namespace sdl_backend
