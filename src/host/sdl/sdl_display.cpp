// SDL backend: the viewer's window (or full screen) with a streaming texture,
// its three screen buffers, presentation and its pacing.
#include <algorithm>
#include <thread>

#include "host/display_mode.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_internal.h"

namespace host {

namespace {

// The window's size for a frame: a fixed scale, or the largest whole scale
// that fits the desktop. A fixed scale whose window would not fit the desktop
// opens at the largest whole scale that fits; a frame larger than the desktop
// is shown scaled down to fit.
void window_size(const ModeShape& shape, int32_t width, int32_t height, int* out_w, int* out_h) {
    SDL_Rect usable{0, 0, 0, 0};
    const bool known = SDL_GetDisplayUsableBounds(0, &usable) == 0 && usable.w > 0 && usable.h > 0;
    if (!known) {
        const int scale = shape.scale > 0 ? shape.scale : 1;
        *out_w = width * scale;
        *out_h = height * scale;
        return;
    }
    int scale = std::min(usable.w / width, usable.h / height);
    if (shape.scale > 0 && shape.scale < scale) scale = shape.scale;
    if (scale >= 1) {
        *out_w = width * scale;
        *out_h = height * scale;
        return;
    }
    double fit = std::min(static_cast<double>(usable.w) / width, static_cast<double>(usable.h) / height);
    *out_w = std::max(1, static_cast<int>(width * fit));
    *out_h = std::max(1, static_cast<int>(height * fit));
}

}  // namespace

Clock::duration refresh_period(SDL_Window* window) {
    int hz = 0;
    SDL_DisplayMode mode;
    int display = window ? SDL_GetWindowDisplayIndex(window) : 0;
    if (display >= 0 && SDL_GetCurrentDisplayMode(display, &mode) == 0) hz = mode.refresh_rate;
    if (hz <= 0) hz = 60;
    return std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1000000000LL / hz));
}

int64_t slot_of(Clock::time_point when, Clock::duration period) {
    return when.time_since_epoch().count() / period.count();
}

Clock::time_point slot_start(int64_t slot, Clock::duration period) { return Clock::time_point(period * slot); }

void sleep_until(Clock::time_point when) {
    if (Clock::now() < when) std::this_thread::sleep_until(when);
}

void present_bitmap(SDL_Renderer* renderer, SDL_Texture* texture, const Bitmap& bitmap, const uint32_t* rgb) {
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &target, &pitch) == 0) {
        uint32_t argb[256];
        for (int i = 0; i < 256; ++i) argb[i] = 0xFF000000u | rgb[i];
        const int width = bitmap.width;
        for (int y = 0; y < bitmap.height; ++y) {
            const uint8_t* in = bitmap.pixels + static_cast<std::ptrdiff_t>(y) * width;
            uint32_t* out =
                reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) + static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < width; ++x) out[x] = argb[in[x]];
        }
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

SdlDisplay::~SdlDisplay() {
    if (input_taken_) {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        if (window_) SDL_SetWindowGrab(window_, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
    if (texture_) SDL_DestroyTexture(texture_);
    if (renderer_) SDL_DestroyRenderer(renderer_);
    if (window_) SDL_DestroyWindow(window_);
    owner_.display_closed(this);
}

Status SdlDisplay::open_screen(const DisplayMode& mode, const std::string& title) {
    const ModeShape shape = decode_mode(mode.mode_id);
    int window_w = 0;
    int window_h = 0;
    window_size(shape, width(), height(), &window_w, &window_h);
    Uint32 flags = SDL_WINDOW_SHOWN | SDL_WINDOW_RESIZABLE;
    int window_x = SDL_WINDOWPOS_CENTERED;
    int window_y = SDL_WINDOWPOS_CENTERED;
    if (shape.fullscreen) {
        flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
        // Full screen is the window manager's to grant; where there is none to
        // ask (a bare X server, a kiosk) the window itself covers the
        // desktop, so it is made at the desktop's place and size.
        SDL_Rect desktop{0, 0, 0, 0};
        if (SDL_GetDisplayBounds(0, &desktop) == 0 && desktop.w > 0 && desktop.h > 0) {
            window_x = desktop.x;
            window_y = desktop.y;
            window_w = desktop.w;
            window_h = desktop.h;
        }
    }
    window_ = SDL_CreateWindow(title.c_str(), window_x, window_y, window_w, window_h, flags);
    if (!window_) return Status::failure(std::string("the window could not be made: ") + SDL_GetError());
    // No vsync: a change request must return at once, the frame loop never
    // waits for the display.
    renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    if (!renderer_) return Status::failure(std::string("no renderer for the window: ") + SDL_GetError());
    // Scaled to fit with square pixels; the rest of the window stays black.
    SDL_RenderSetLogicalSize(renderer_, width(), height());
    window_resized();
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width(), height());
    if (!texture_) return Status::failure(std::string("no texture for the frame: ") + SDL_GetError());
    refresh_ = refresh_period(window_);
    if (shape.pace_hz > 0) {
        pace_ = std::chrono::duration_cast<Clock::duration>(std::chrono::nanoseconds(1000000000LL / shape.pace_hz));
    }
    // Black until the first frame.
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderPresent(renderer_);
    return Status{};
}

void SdlDisplay::take_input() {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    hold_pointer(true);
    SDL_StartTextInput();
    // Input meant for whatever was on screen before (a requester) stays there.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    input_taken_ = true;
}

void SdlDisplay::hold_pointer(bool hold) {
    if (hold) {
        // Mouse movements arrive as deltas, the pointer stays inside and hidden.
        if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) SDL_SetWindowGrab(window_, SDL_TRUE);
        SDL_ShowCursor(SDL_DISABLE);
    } else {
        SDL_SetRelativeMouseMode(SDL_FALSE);
        SDL_SetWindowGrab(window_, SDL_FALSE);
        SDL_ShowCursor(SDL_ENABLE);
    }
    pointer_held_ = hold;
}

void SdlDisplay::window_resized() {
    // A whole-number scale keeps the 8x8 text crisp; only a window smaller
    // than the frame shows it scaled down.
    int output_w = 0;
    int output_h = 0;
    if (SDL_GetRendererOutputSize(renderer_, &output_w, &output_h) != 0) return;
    const bool whole = output_w >= width() && output_h >= height();
    SDL_RenderSetIntegerScale(renderer_, whole ? SDL_TRUE : SDL_FALSE);
}

void SdlDisplay::regain_input() {
    SDL_RaiseWindow(window_);
    SDL_SetWindowInputFocus(window_);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
}

bool SdlDisplay::show(int index, const Palette& palette) {
    Bitmap* frame = buffer(index);
    if (!frame) return false;
    Clock::time_point now = Clock::now();
    if (pace_.count() > 0) {
        // Paced: wait for the next slot of the chosen rate, then show.
        int64_t slot = slot_of(now, pace_);
        if (slot <= last_slot_) {
            slot = last_slot_ + 1;
            sleep_until(slot_start(slot, pace_));
        }
        last_slot_ = slot;
    } else {
        // At most one change per display refresh; the rest are refused at once.
        int64_t slot = slot_of(now, refresh_);
        if (slot <= last_slot_) return false;
        last_slot_ = slot;
    }
    present_bitmap(renderer_, texture_, *frame, palette.rgb);
    return true;
}

}  // namespace host
