// SDL backend: the file and screen-mode requesters. Each runs the
// requester's logic modally in a window of its own; what a requester showed
// is kept for its next use within the process.
#include <filesystem>
#include <new>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "display/platform/platform_sdl_internal.h"
#include "display/requester/file_requester.h"
#include "display/requester/screenmode_requester.h"

namespace sdl_backend {

namespace {

using requester::Event;
using requester::Key;
using requester::Outcome;

// Runs the file and screen-mode requesters as modal SDL windows on top of two states that live as
// long as the process. Allocating a requester creates the matching state on first use and copies
// its values into a struct the caller must free. AslRequest reopens the state, lets run_modal feed
// it translated SDL events until it has an outcome, and then copies the values out again. As the
// state is shared, a new requester starts from what the previous one left behind.
std::optional<requester::FileRequesterState> file_state;
std::optional<requester::ScreenModeRequesterState> mode_state;

// pub must stay the first member, because AslRequest and FreeAslRequest cast its address back to
// the whole struct. Its pointers refer to the strings below, so an instance must not be copied or
// moved.
struct FileRequesterImpl {
    os::FileRequester pub{};
    std::string title;
    std::string drawer;
    std::string file;
};

struct ModeRequesterImpl {
    os::ScreenModeRequester pub{};
};

// Needs file_state to exist. Pointers the caller saved from an earlier publish may dangle
// afterwards, as the strings are assigned anew.
void publish(FileRequesterImpl& impl) {
    impl.drawer = file_state->drawer();
    impl.file = file_state->file();
    impl.pub.fr_Drawer = impl.drawer.c_str();
    impl.pub.fr_File = impl.file.c_str();
}

void publish(ModeRequesterImpl& impl) {
    impl.pub.sm_DisplayID = mode_state->mode_id();
    impl.pub.sm_DisplayWidth = mode_state->frame_width();
    impl.pub.sm_DisplayHeight = mode_state->frame_height();
}

// Keys without a value here are ignored by the caller; printable characters arrive separately as
// text input.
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

// 0 stands for a button the requesters do not use, and the event is then skipped.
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
    // Without known desktop bounds the small size is the choice that is likelier to fit.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // Both directions must fit twice: a 600 by 400 requester is doubled on a usable area of 1920
    // by 1040, but not on 1366 by 768, where 800 rows are too many.
    return (usable.w >= 2 * width && usable.h >= 2 * height) ? 2 : 1;
}

// Runs a requester in its own window until OK or Cancel; true for OK. The
// viewer's window, when one is open, gets its pointer state back afterwards.
template <class State>
bool run_modal(const char* title, State& state) {
    const int width = State::width;
    const int height = State::height;
    // The viewer may have hidden or captured the pointer; both settings are saved here, changed so
    // that the user can point at the requester, and put back at the end.
    SDL_bool relative = SDL_GetRelativeMouseMode();
    int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);

    int scale = requester_scale(width, height);
    // Above the viewer's window, which may cover the whole desktop.
    SDL_Window* window = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                          width * scale, height * scale,
                                          SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
    // These stay null from the first step that fails, so a texture implies a window and a
    // renderer, and the clean-up can test each one.
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    if (window) {
        renderer = SDL_CreateRenderer(window, -1, 0);
        if (!renderer) renderer = SDL_CreateRenderer(window, -1, SDL_RENDERER_SOFTWARE);
    }
    if (renderer) {
        // Drawing uses unscaled coordinates from here on, and SDL reports mouse positions in them
        // too, so the event code below never divides by the scale.
        SDL_RenderSetLogicalSize(renderer, width, height);
        texture = SDL_CreateTexture(renderer, SDL_PIXELFORMAT_ARGB8888,
                                    SDL_TEXTUREACCESS_STREAMING, width, height);
    }

    if (texture) {
        uint32_t argb[256];
        // Pens beyond the requester's own show as opaque black instead of uninitialised values.
        for (uint32_t& colour : argb) colour = 0xFF000000u;
        for (int pen = 0; pen < requester::pen_count; ++pen) {
            argb[pen] = 0xFF000000u | requester::palette()[pen];
        }
        std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * height);
        os::BitMap bitmap{width, height, pixels.data()};
        const Uint32 id = SDL_GetWindowID(window);
        SDL_RaiseWindow(window);
        SDL_SetWindowInputFocus(window);
        SDL_StartTextInput();
        // Input still queued from before the window opened is collected and dropped, so that the
        // key press that called up the requester does not also operate it. Quit and window events
        // lie outside the flushed range and survive.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
        // The last known position, kept because wheel events are passed on with a place but are
        // read here only for their amount.
        int mouse_x = 0;
        int mouse_y = 0;
        bool dirty = true;
        while (state.outcome() == Outcome::open) {
            // The flag stays set on purpose: GetMsg clears it later and turns it into the viewer's
            // quit message.
            if (quit_requested) {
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
            // The timeout bounds the wait to a tenth of a second, since a signal sets
            // quit_requested without queueing an SDL event.
            if (!SDL_WaitEventTimeout(&event, 100)) continue;
            switch (event.type) {
                case SDL_QUIT:
                    // Leaves only the switch; the test at the top of the loop then closes the
                    // requester.
                    quit_requested = 1;
                    break;
                case SDL_WINDOWEVENT:
                    // This loop takes events from the queue for the viewer's window as well; those
                    // are dropped, which keeps the requester modal.
                    if (event.window.windowID != id) break;
                    if (event.window.event == SDL_WINDOWEVENT_CLOSE) {
                        state.handle(Event::key_press(Key::escape));
                    }
                    // Any event of this window forces a redraw, which covers being uncovered or
                    // restored.
                    dirty = true;
                    break;
                case SDL_KEYDOWN:
                    if (event.key.windowID != id) break;
                    if (std::optional<Key> key = key_of(event.key.keysym.sym)) {
                        bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
                        // The compound assignment always calls handle, even when a redraw is
                        // already due; with a short-circuiting "or" the key would be lost.
                        dirty |= state.handle(Event::key_press(*key, shift));
                    }
                    break;
                case SDL_TEXTINPUT:
                    if (event.text.windowID != id) break;
                    for (const char* c = event.text.text; *c; ++c) {
                        // The bytes of a multi-byte UTF-8 character all fall outside this range,
                        // so such characters are skipped whole.
                        if (*c >= 32 && *c <= 126) dirty |= state.handle(Event::character(*c));
                    }
                    break;
                // Motion only updates the position; the state hears of it with the next button or
                // wheel event.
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

    // Released in the reverse order of creation, and before the viewer's window is raised again.
    if (texture) SDL_DestroyTexture(texture);
    if (renderer) SDL_DestroyRenderer(renderer);
    if (window) SDL_DestroyWindow(window);
    // The viewer regains the focus, and input left over from the requester is dropped so that it
    // does not act as viewer commands.
    if (WindowImpl* viewer = open_window()) {
        SDL_RaiseWindow(viewer->screen->window);
        SDL_SetWindowInputFocus(viewer->screen->window);
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    }
    SDL_SetRelativeMouseMode(relative);
    SDL_ShowCursor(cursor);
    return state.outcome() == Outcome::ok;
}

std::string current_folder() {
    // With an error code the call does not throw; a folder that cannot be read yields an empty
    // string.
    std::error_code error;
    std::filesystem::path here = std::filesystem::current_path(error);
    return error ? std::string() : here.string();
}

}  // namespace

}  // namespace sdl_backend

namespace os {

using namespace sdl_backend;

FileRequester* AllocAslRequestTags(const FileRequestTags& tags) {
    // A requester may be wanted before any screen is open, so video is started here; without a
    // display no requester is made.
    if (!ensure_video()) return nullptr;
    auto* impl = new (std::nothrow) FileRequesterImpl;
    if (!impl) return nullptr;
    // The current folder and the caller's initial file count only for the first file requester of
    // the process.
    if (!file_state) {
        file_state.emplace(current_folder(), tags.ASLFR_InitialFile ? tags.ASLFR_InitialFile : "");
    }
    impl->title = tags.ASLFR_TitleText ? tags.ASLFR_TitleText : "Select a file";
    publish(*impl);
    return &impl->pub;
}

ScreenModeRequester* AllocAslRequestTags(const ScreenModeRequestTags&) {
    if (!ensure_video()) return nullptr;
    auto* impl = new (std::nothrow) ModeRequesterImpl;
    if (!impl) return nullptr;
    if (!mode_state) mode_state.emplace();
    publish(*impl);
    return &impl->pub;
}

bool AslRequest(FileRequester* requester) {
    if (!requester || !file_state) return false;
    auto* impl = reinterpret_cast<FileRequesterImpl*>(requester);
    // The title belongs to the requester and the state is shared, so it is set again for each run.
    file_state->set_title(impl->title);
    file_state->open();
    bool ok = run_modal(impl->title.c_str(), *file_state);
    // Published after a cancel as well, so the caller has to check the result before using the
    // fields.
    publish(*impl);
    return ok;
}

bool AslRequest(ScreenModeRequester* requester) {
    if (!requester || !mode_state) return false;
    auto* impl = reinterpret_cast<ModeRequesterImpl*>(requester);
    mode_state->open();
    bool ok = run_modal("Select screen mode", *mode_state);
    publish(*impl);
    return ok;
}

// Frees only the caller's struct; file_state keeps its folder and file for the next requester.
void FreeAslRequest(FileRequester* requester) {
    delete reinterpret_cast<FileRequesterImpl*>(requester);
}

void FreeAslRequest(ScreenModeRequester* requester) {
    delete reinterpret_cast<ModeRequesterImpl*>(requester);
}

}  // namespace os
