// SDL backend: the screen (an SDL window with a streaming texture), its
// window record, the screen buffers, presentation, colours and the
// vertical-blank wait.
#include <algorithm>
#include <new>
#include <thread>
#include <type_traits>

#include "display/platform/platform_sdl_internal.h"

namespace sdl_backend {

namespace {

ScreenImpl* the_screen = nullptr;
WindowImpl* the_window = nullptr;

// Standard layout, so that the record handed out converts back to its owner.
struct BufferImpl {
    os::ScreenBuffer buffer{};
    os::BitMap bitmap{};
    uint8_t* pixels = nullptr;  // own pixels; null when it uses the screen's bitmap
};
static_assert(std::is_standard_layout_v<BufferImpl>);

ScreenImpl* impl_of(os::Screen* screen) {
    return (the_screen && screen == &the_screen->screen) ? the_screen : nullptr;
}

BufferImpl* impl_of(os::ScreenBuffer* buffer) {
    // The record handed out is the first member of its BufferImpl.
    return reinterpret_cast<BufferImpl*>(buffer);
}

// How a mode identifier is shown: base scale (0 = best), full screen, and the
// pacing rate. An identifier made of anything else opens like mode 0.
struct ModeShape {
    int scale = 0;
    bool fullscreen = false;
    int pace_hz = 0;
};

ModeShape decode_mode(uint32_t mode_id) {
    ModeShape shape;
    uint32_t base = mode_id & ~(os::MODE_PACE_50 | os::MODE_PACE_60);
    uint32_t flags = mode_id & (os::MODE_PACE_50 | os::MODE_PACE_60);
    if (base == os::MODE_FULLSCREEN) {
        shape.fullscreen = true;
    } else if (base <= 8) {
        shape.scale = static_cast<int>(base);
    } else {
        return shape;  // unknown: mode 0, not paced
    }
    if (flags & os::MODE_PACE_50) {
        shape.pace_hz = 50;
    } else if (flags & os::MODE_PACE_60) {
        shape.pace_hz = 60;
    }
    return shape;
}

// The window's size for a frame: a fixed scale, or the largest whole scale
// that fits the desktop (a frame larger than the desktop is shrunk to fit).
void window_size(const ModeShape& shape, int32_t width, int32_t height, int* out_w, int* out_h) {
    if (shape.scale > 0) {
        *out_w = width * shape.scale;
        *out_h = height * shape.scale;
        return;
    }
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0 || usable.w <= 0 || usable.h <= 0) {
        *out_w = width;
        *out_h = height;
        return;
    }
    int scale = std::min(usable.w / width, usable.h / height);
    if (scale >= 1) {
        *out_w = width * scale;
        *out_h = height * scale;
        return;
    }
    double fit = std::min(static_cast<double>(usable.w) / width,
                          static_cast<double>(usable.h) / height);
    *out_w = std::max(1, static_cast<int>(width * fit));
    *out_h = std::max(1, static_cast<int>(height * fit));
}

void destroy_screen(ScreenImpl* impl) {
    if (impl->texture) SDL_DestroyTexture(impl->texture);
    if (impl->renderer) SDL_DestroyRenderer(impl->renderer);
    if (impl->window) SDL_DestroyWindow(impl->window);
    delete impl;
}

void sleep_until(Clock::time_point when) {
    if (Clock::now() < when) std::this_thread::sleep_until(when);
}

}  // namespace

ScreenImpl* open_screen() { return the_screen; }
WindowImpl* open_window() { return the_window; }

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

Clock::time_point slot_start(int64_t slot, Clock::duration period) {
    return Clock::time_point(period * slot);
}

void present_bitmap(SDL_Renderer* renderer, SDL_Texture* texture, const os::BitMap& bitmap,
                    const uint32_t* argb) {
    void* target = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(texture, nullptr, &target, &pitch) == 0) {
        const int width = bitmap.width;
        for (int y = 0; y < bitmap.height; ++y) {
            const uint8_t* in = bitmap.pixels + static_cast<std::ptrdiff_t>(y) * width;
            uint32_t* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(target) +
                                                        static_cast<std::ptrdiff_t>(y) * pitch);
            for (int x = 0; x < width; ++x) out[x] = argb[in[x]];
        }
        SDL_UnlockTexture(texture);
    }
    SDL_SetRenderDrawColor(renderer, 0, 0, 0, 255);
    SDL_RenderClear(renderer);
    SDL_RenderCopy(renderer, texture, nullptr, nullptr);
    SDL_RenderPresent(renderer);
}

}  // namespace sdl_backend

namespace os {

using namespace sdl_backend;

Screen* OpenScreenTags(const ScreenTags& tags) {
    if (the_screen) return nullptr;  // one screen at a time
    if (tags.SA_Width < min_frame_side || tags.SA_Width > max_frame_side ||
        tags.SA_Height < min_frame_side || tags.SA_Height > max_frame_side) {
        return nullptr;
    }
    if (!ensure_video()) return nullptr;

    auto* impl = new (std::nothrow) ScreenImpl;
    if (!impl) return nullptr;
    impl->width = tags.SA_Width;
    impl->height = tags.SA_Height;
    const std::size_t pixel_count = static_cast<std::size_t>(impl->width) * impl->height;
    impl->pixels.reset(new (std::nothrow) uint8_t[pixel_count]());
    if (!impl->pixels) {
        destroy_screen(impl);
        return nullptr;
    }
    impl->bitmap = {impl->width, impl->height, impl->pixels.get()};
    for (uint32_t& colour : impl->viewport.argb) colour = 0xFF000000u;
    impl->screen.ViewPort = &impl->viewport;

    ModeShape shape = decode_mode(tags.SA_DisplayID);
    int window_w = 0;
    int window_h = 0;
    window_size(shape, impl->width, impl->height, &window_w, &window_h);
    Uint32 flags = SDL_WINDOW_SHOWN;
    if (shape.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    impl->window = SDL_CreateWindow("Ombix", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    window_w, window_h, flags);
    if (!impl->window) {
        destroy_screen(impl);
        return nullptr;
    }
    // No vsync: a change request must return at once, the frame loop never
    // waits for the display.
    impl->renderer = SDL_CreateRenderer(impl->window, -1, 0);
    if (!impl->renderer) impl->renderer = SDL_CreateRenderer(impl->window, -1, SDL_RENDERER_SOFTWARE);
    if (!impl->renderer) {
        destroy_screen(impl);
        return nullptr;
    }
    // Scaled to fit with square pixels; the rest of the window stays black.
    SDL_RenderSetLogicalSize(impl->renderer, impl->width, impl->height);
    impl->texture = SDL_CreateTexture(impl->renderer, SDL_PIXELFORMAT_ARGB8888,
                                      SDL_TEXTUREACCESS_STREAMING, impl->width, impl->height);
    if (!impl->texture) {
        destroy_screen(impl);
        return nullptr;
    }
    impl->refresh = refresh_period(impl->window);
    if (shape.pace_hz > 0) {
        impl->pace = std::chrono::duration_cast<Clock::duration>(
            std::chrono::nanoseconds(1000000000LL / shape.pace_hz));
    }
    present_bitmap(impl->renderer, impl->texture, impl->bitmap, impl->viewport.argb);
    the_screen = impl;
    return &impl->screen;
}

void CloseScreen(Screen* screen) {
    ScreenImpl* impl = impl_of(screen);
    if (!impl) return;
    if (the_window && the_window->screen == impl) CloseWindow(&the_window->window);
    the_screen = nullptr;
    destroy_screen(impl);
}

Window* OpenWindowTags(const WindowTags& tags) {
    ScreenImpl* screen = impl_of(tags.WA_CustomScreen);
    if (!screen || the_window) return nullptr;
    auto* impl = new (std::nothrow) WindowImpl;
    if (!impl) return nullptr;
    impl->screen = screen;
    impl->sdl_window_id = SDL_GetWindowID(screen->window);
    impl->window.UserPort = &impl->port;
    SDL_RaiseWindow(screen->window);
    SDL_SetWindowInputFocus(screen->window);
    // Mouse movements arrive as deltas, the pointer stays inside and hidden.
    if (SDL_SetRelativeMouseMode(SDL_TRUE) != 0) SDL_SetWindowGrab(screen->window, SDL_TRUE);
    SDL_StartTextInput();
    // Input meant for whatever was on screen before (a requester) stays there.
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    the_window = impl;
    return &impl->window;
}

void CloseWindow(Window* window) {
    if (!the_window || window != &the_window->window) return;
    SDL_SetRelativeMouseMode(SDL_FALSE);
    if (the_window->screen && the_window->screen->window) {
        SDL_SetWindowGrab(the_window->screen->window, SDL_FALSE);
    }
    SDL_ShowCursor(SDL_ENABLE);
    delete the_window;
    the_window = nullptr;
}

ScreenBuffer* AllocScreenBuffer(Screen* screen, BitMap* bitmap, uint32_t flags) {
    ScreenImpl* impl = impl_of(screen);
    if (!impl) return nullptr;
    auto* buffer = new (std::nothrow) BufferImpl;
    if (!buffer) return nullptr;
    if (flags & SB_SCREEN_BITMAP) {
        buffer->buffer.sb_BitMap = &impl->bitmap;
    } else if (bitmap) {
        buffer->buffer.sb_BitMap = bitmap;
    } else {
        const std::size_t pixel_count = static_cast<std::size_t>(impl->width) * impl->height;
        buffer->pixels = new (std::nothrow) uint8_t[pixel_count]();
        if (!buffer->pixels) {
            delete buffer;
            return nullptr;
        }
        buffer->bitmap = {impl->width, impl->height, buffer->pixels};
        buffer->buffer.sb_BitMap = &buffer->bitmap;
    }
    return &buffer->buffer;
}

void FreeScreenBuffer(Screen*, ScreenBuffer* buffer) {
    if (!buffer) return;
    BufferImpl* impl = impl_of(buffer);
    delete[] impl->pixels;
    delete impl;
}

int32_t ChangeScreenBuffer(Screen* screen, ScreenBuffer* buffer) {
    ScreenImpl* impl = impl_of(screen);
    if (!impl || !buffer || !buffer->sb_BitMap) return 0;
    const BitMap& frame = *buffer->sb_BitMap;
    if (frame.width != impl->width || frame.height != impl->height || !frame.pixels) return 0;
    Clock::time_point now = Clock::now();
    if (impl->pace.count() > 0) {
        // Paced: wait for the next slot of the chosen rate, then show.
        int64_t slot = slot_of(now, impl->pace);
        if (slot <= impl->last_slot) {
            slot = impl->last_slot + 1;
            sleep_until(slot_start(slot, impl->pace));
        }
        impl->last_slot = slot;
    } else {
        // At most one change per display refresh; the rest are refused at once.
        int64_t slot = slot_of(now, impl->refresh);
        if (slot <= impl->last_slot) return 0;
        impl->last_slot = slot;
    }
    present_bitmap(impl->renderer, impl->texture, frame, impl->viewport.argb);
    return 1;
}

void SetPointer(Window* window, const uint16_t* data, int32_t height, int32_t width, int32_t,
                int32_t) {
    if (!the_window || window != &the_window->window) return;
    // The viewer only ever sets an empty image: the pointer disappears. No
    // image at all brings the usual pointer back.
    bool blank = data != nullptr;
    if (data) {
        // Sprite layout: two control words, two words per row, two closing words.
        int32_t words = 2 + 2 * std::max(height, 0) + 2;
        for (int32_t i = 0; i < words && blank; ++i) blank = data[i] == 0;
    }
    (void)width;
    SDL_ShowCursor(blank ? SDL_DISABLE : SDL_ENABLE);
}

void LoadRGB32(ViewPort* viewport, const uint32_t* table) {
    if (!viewport || !table) return;
    const uint32_t* word = table;
    while (*word != 0) {
        uint32_t count = *word >> 16;
        uint32_t first = *word & 0xFFFFu;
        ++word;
        for (uint32_t i = 0; i < count; ++i, word += 3) {
            uint32_t reg = first + i;
            if (reg >= 256) continue;
            viewport->argb[reg] = 0xFF000000u | ((word[0] >> 24) << 16) | ((word[1] >> 24) << 8) |
                                  (word[2] >> 24);
        }
    }
}

void WaitTOF() {
    Clock::duration period = the_screen ? the_screen->refresh : refresh_period(nullptr);
    int64_t slot = slot_of(Clock::now(), period);
    sleep_until(slot_start(slot + 1, period));
}

}  // namespace os
