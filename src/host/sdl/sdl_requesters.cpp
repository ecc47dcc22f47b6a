// SDL backend: the file and screen-mode requesters. Each runs the
// requester's logic modally in a window of its own; what a requester showed
// is kept for its next use within the process.
#include <filesystem>
#include <optional>
#include <string>
#include <system_error>
#include <vector>

#include "host/requester/modal.h"
#include "host/sdl/sdl_host.h"
#include "host/sdl/sdl_internal.h"

namespace host {

namespace {

using requester::Event;
using requester::Key;
using requester::Outcome;

// The keys a requester acts on itself. Printable keys give nullopt, as they arrive as text input,
// where layout and shift are already applied.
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

// Button numbers as the requester events carry them. Zero marks a button the requesters do not
// know, and wait_input drops it.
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
    // Asks about display 0 and leaves out areas such as a taskbar. If SDL cannot tell, the plain
    // size is used.
    if (SDL_GetDisplayUsableBounds(0, &usable) != 0) return 1;
    // Both directions must fit at double size. A 400 by 300 requester gets scale 2 in a usable
    // area of 1920 by 1040, but scale 1 in 1024 by 560, because 600 rows would not fit.
    return (usable.w >= 2 * width && usable.h >= 2 * height) ? 2 : 1;
}

// A window of its own above the viewer's, for one requester.
class SdlRequesterWindow final : public requester::RequesterWindow {
public:
    // Each step needs the one before, and a failure leaves the later pointers null. The
    // constructor reports nothing itself: the caller asks usable(), and the destructor copes with
    // a half-built window.
    SdlRequesterWindow(const char* title, int width, int height) {
        const int scale = requester_scale(width, height);
        // Above the viewer's window, which may cover the whole desktop.
        window_ = SDL_CreateWindow(title, SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, width * scale,
                                   height * scale, SDL_WINDOW_SHOWN | SDL_WINDOW_ALWAYS_ON_TOP);
        if (window_) {
            renderer_ = SDL_CreateRenderer(window_, -1, 0);
            // A host without a working accelerated driver can still draw in software.
            if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (renderer_) {
            // Lets the requester work in its own units at either scale. SDL also converts mouse
            // positions to them: at scale 2, a click on window pixel (100, 60) arrives as (50,
            // 30).
            SDL_RenderSetLogicalSize(renderer_, width, height);
            texture_ =
                SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING, width, height);
        }
        if (!texture_) return;
        id_ = SDL_GetWindowID(window_);
        SDL_RaiseWindow(window_);
        SDL_SetWindowInputFocus(window_);
        SDL_StartTextInput();
        // Pumping first brings waiting input into the queue, so that the flush catches it.
        // Otherwise the key or click that called up the requester could act inside it. The flushed
        // range runs from key to mouse wheel events and leaves quit and window events queued.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_KEYDOWN, SDL_MOUSEWHEEL);
    }
    ~SdlRequesterWindow() override {
        // Goes in reverse order of creation: destroying the renderer also frees its textures, so
        // the texture must go before it.
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
    }
    SdlRequesterWindow(const SdlRequesterWindow&) = delete;
    SdlRequesterWindow& operator=(const SdlRequesterWindow&) = delete;

    // The texture is made last, so having it means that window and renderer exist too. present
    // relies on this.
    bool usable() const override { return texture_ != nullptr; }
    void present(const Bitmap& bitmap, const uint32_t* colours) override {
        present_bitmap(renderer_, texture_, bitmap, colours);
    }

    // Handles at most one SDL event per call and appends what it means to events, possibly
    // nothing. Input meant for another window is taken from the queue and dropped, so it does not
    // reach the viewer later.
    Waited wait_input(std::vector<Event>& events) override {
        // The flag is read but not cleared, so the viewer still finds the quit after the requester
        // has closed.
        if (sdl_quit_requested) return Waited::quit;
        SDL_Event event;
        // The wait ends after 100 ms even without input, because a signal may set the quit flag
        // without any SDL event. Such a round returns with events unchanged.
        if (!SDL_WaitEventTimeout(&event, 100)) return Waited::input;
        switch (event.type) {
            case SDL_QUIT:
                // Seen by the next wait, which closes the requester.
                sdl_quit_requested = 1;
                break;
            case SDL_WINDOWEVENT:
                if (event.window.windowID != id_) break;
                // The close button counts as Escape. Like any other event of this window, it is
                // still reported as exposed.
                if (event.window.event == SDL_WINDOWEVENT_CLOSE) events.push_back(Event::key_press(Key::escape));
                return Waited::exposed;
            case SDL_KEYDOWN:
                if (event.key.windowID != id_) break;
                if (std::optional<Key> key = key_of(event.key.keysym.sym)) {
                    bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
                    events.push_back(Event::key_press(*key, shift));
                }
                break;
            case SDL_TEXTINPUT:
                if (event.text.windowID != id_) break;
                for (const char* c = event.text.text; *c; ++c) {
                    // Accepts printable ASCII alone. Bytes of multi-byte characters fail the test
                    // whether char is signed or not, being either negative or above 126.
                    if (*c >= 32 && *c <= 126) events.push_back(Event::character(*c));
                }
                break;
            case SDL_MOUSEMOTION:
                if (event.motion.windowID != id_) break;
                // Movement makes no event of its own; the position is kept for the wheel, whose
                // event is built from it.
                mouse_x_ = event.motion.x;
                mouse_y_ = event.motion.y;
                break;
            case SDL_MOUSEBUTTONDOWN:
            case SDL_MOUSEBUTTONUP: {
                if (event.button.windowID != id_) break;
                int which = button_of(event.button.button);
                if (which == 0) break;
                mouse_x_ = event.button.x;
                mouse_y_ = event.button.y;
                events.push_back(event.type == SDL_MOUSEBUTTONDOWN
                                     ? Event::mouse_press(mouse_x_, mouse_y_, event.button.clicks, which)
                                     : Event::mouse_release(mouse_x_, mouse_y_, which));
                break;
            }
            // SDL hands over the file name with the event, and the receiver must free it even when
            // it is not used.
            case SDL_DROPFILE:
                SDL_free(event.drop.file);  // not for a requester
                break;
            case SDL_MOUSEWHEEL:
                if (event.wheel.windowID != id_) break;
                events.push_back(Event::mouse_wheel(mouse_x_, mouse_y_, event.wheel.y));
                break;
            default:
                break;
        }
        return Waited::input;
    }

private:
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    Uint32 id_ = 0;
    // Last known pointer position in requester units, (0, 0) until the first movement or click.
    int mouse_x_ = 0;
    int mouse_y_ = 0;
};

}  // namespace

// Runs one requester to its end and returns the result of run_modal. State supplies the fixed size
// of the window as its width and height.
template <class State>
bool SdlHost::run_requester(const char* title, State& state) {
    // The pointer is free while a requester is up, and as it was afterwards.
    SDL_bool relative = SDL_GetRelativeMouseMode();
    // SDL_QUERY reads the cursor state without changing it. Both states must be read before the
    // next two calls overwrite them.
    int cursor = SDL_ShowCursor(SDL_QUERY);
    SDL_SetRelativeMouseMode(SDL_FALSE);
    SDL_ShowCursor(SDL_ENABLE);
    bool ok;
    {
        // The inner block destroys the requester's window before the viewer's window asks for the
        // focus again.
        SdlRequesterWindow window(title, State::width, State::height);
        ok = requester::run_modal(state, window);
    }
    // A requester can run before any display is open; there is then no window to return to.
    if (display_) display_->regain_input();
    SDL_SetRelativeMouseMode(relative);
    SDL_ShowCursor(cursor);
    return ok;
}

// Starts video when needed, so it also works with no display open. If that fails, request is left
// as it was. The generic lambda lets Requesters pass its own state type, from which run_requester
// takes the window size.
Answer SdlHost::choose_file(FileRequest& request) {
    if (ensure_video().failed()) return Answer::unavailable;
    return requesters_.choose_file(request, [this](const char* title, auto& state) {
        return run_requester(title, state);
    });
}

// Works as choose_file does, with the screen mode as the value that is asked for.
Answer SdlHost::choose_display_mode(DisplayMode& mode) {
    if (ensure_video().failed()) return Answer::unavailable;
    return requesters_.choose_display_mode(mode, [this](const char* title, auto& state) {
        return run_requester(title, state);
    });
}

}  // namespace host
