// SDL backend: the file and screen-mode requesters. Each runs the
// requester's logic modally in a window of its own; what a requester showed
// is kept for its next use within the process.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_internal.h"

namespace host {

namespace {

using requester::Event;
using requester::Key;
using requester::Outcome;

std::optional<Key> key_of(SDL_Keycode sym) {
    switch (sym) {
        case SDLK_UP: return Key::up;
        case SDLK_DOWN: return Key::down;
        case SDLK_LEFT: return Key::left;
        case SDLK_RIGHT: return Key::right;
        case SDLK_TAB: return Key::tab;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return Key::enter;
        case SDLK_ESCAPE: return Key::escape;
        case SDLK_BACKSPACE: return Key::backspace;
        case SDLK_DELETE: return Key::del;
        case SDLK_HOME: return Key::home;
        case SDLK_END: return Key::end;
        case SDLK_PAGEUP: return Key::page_up;
        case SDLK_PAGEDOWN: return Key::page_down;
        default: return std::nullopt;
    }
}

int button_of(uint8_t sdl_button) {
    switch (sdl_button) {
        case SDL_BUTTON_LEFT: return 1;
        case SDL_BUTTON_MIDDLE: return 2;
        case SDL_BUTTON_RIGHT: return 3;
        default: return 0;
    }
}

// The whole-number scale (1 or 2) at which the requester fits the desktop.
int requester_scale(int width, int height) {
    SDL_Rect usable{0, 0, 0, 0};
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    return (usable.w >= 2 * width && usable.h >= 2 * height) ? 2 : 1;
}

}  // namespace

template <class State>
bool SdlHost::run_requester(const char* title, State& state) {
    const int width = State::width;
    const int height = State::height;
    SDL_bool relative = SDL_GetRelativeMouseMode();
    int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);

    int scale = requester_scale(width, height);
    // Above the viewer's window, which may cover the whole desktop.
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width * scale, height * scale,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    if (window) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer) {
        SDL_RenderSetLogicalSize(renderer, width, height);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, width, height);
    }

    if (texture) {
        uint32_t argb[256] = {};
        for (int pen = 0; pen < requester::pen_count; ++pen) argb[pen] = requester::palette()[pen];
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
        Bitmap bitmap{width, height, pixels.data()};
        const Uint32 id = SDL_GetWindowID(window);
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        SDL_StartTextInput();
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
        int mouse_x = 0;
        int mouse_y = 0;
        bool dirty = true;
        while (state.outcome() == Outcome::open) {
            if (sdl_quit_requested) {
                // The program is asked to end: the requester closes as
                // cancelled and the viewer sees the quit next.
                state.handle(Event::key_press(Key::escape));
                break;
            }
            if (dirty) {
                state.draw(bitmap);
                present_bitmap(renderer, texture, bitmap, argb);
                dirty = false;
            }
            SDL_Event event;
            if (!SDL_WaitEventTimeout(&event, 100)) continue;
            switch (event.type) {
                case SDL_QUIT:
                    sdl_quit_requested = 1;
                    break;
                case SDL_WINDOWEVENT:
                    if (event.window.windowID != id) break;
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                        state.handle(Event::key_press(Key::escape));
                    }
                    dirty = true;
                    break;
                case SDL_KEYDOWN:
                    if (event.key.windowID != id) break;
                    if (std::optional<Key> key = key_of(event.key.keysym.sym)) {
                        bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
                        dirty |= state.handle(Event::key_press(*key, shift));
                    }
                    break;
                case SDL_TEXTINPUT:
                    if (event.text.windowID != id) break;
                    for (const char* c = event.text.text; *c; ++c) {
                        if (*c >= 32 && *c <= 126) dirty |= state.handle(Event::character(*c));
                    }
                    break;
                case SDL_MOUSEMOTION:
                    if (event.motion.windowID != id) break;
                    mouse_x = event.motion.x;
                    mouse_y = event.motion.y;
                    break;
                case SDL_MOUSEBUTTONDOWN:
                case SDL_MOUSEBUTTONUP: {
                    if (event.button.windowID != id) break;
                    int which = button_of(event.button.button);
                    if (which == 0) break;
                    mouse_x = event.button.x;
                    mouse_y = event.button.y;
                    Event e = event.type == SDL_MOUSEBUTTONDOWN
                                  ? Event::mouse_press(mouse_x, mouse_y, event.button.clicks, which)
                                  : Event::mouse_release(mouse_x, mouse_y, which);
                    dirty |= state.handle(e);
                    break;
                }
                case SDL_DROPFILE:
                    SDL_free(event.drop.file);  // not for a requester
                    break;
                case SDL_MOUSEWHEEL:
                    if (event.wheel.windowID != id) break;
                    dirty |= state.handle(Event::mouse_wheel(mouse_x, mouse_y, event.wheel.y));
                    break;
                default:
                    break;
            }
        }
    } else if (state.outcome() == Outcome::open) {
        state.handle(Event::key_press(Key::escape));  // no window: as cancelled
    }

    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    if (display_) display_->regain_input();
    SDL_SetRelativeMouseMode(relative);
    SDL_ShowCursor(cursor);
    return state.outcome() == Outcome::ok;
}

Answer SdlHost::choose_file(FileRequest& request) {
    if (!ensure_video(nullptr)) return Answer::unavailable;
    if (!file_state_) file_state_.emplace(request.drawer, request.file);
    file_state_->set_fields(request.drawer, request.file);
    file_state_->set_title(request.title);
    file_state_->open();
    if (!run_requester(request.title.c_str(), *file_state_)) return Answer::cancel;
    request.drawer = file_state_->drawer();
    request.file = file_state_->file();
    return Answer::ok;
}

Answer SdlHost::choose_display_mode(DisplayMode& mode) {
    if (!ensure_video(nullptr)) return Answer::unavailable;
    if (!mode_state_) mode_state_.emplace();
    mode_state_->set_choice(mode.mode_id, mode.width, mode.height);
    mode_state_->open();
    if (!run_requester("Select screen mode", *mode_state_)) return Answer::cancel;
    mode = DisplayMode{mode_state_->mode_id(), mode_state_->frame_width(), mode_state_->frame_height()};
    return Answer::ok;
}

}  // namespace host
