// SDL backend: SDL's events of the viewer's window as the viewer's input
// events.
#include <algorithm>

#include "host/sdl/sdl_internal.h"

namespace host {

namespace {

// Appends one character event. Callers pass a Latin-1 code or one of the control codes of map_key,
// so 16 bits hold it.
void push_character(std::deque<InputEvent>& out, uint16_t code) {
    InputEvent event;
    event.kind = InputKind::character;
    event.code = code;
    out.push_back(event);
}

// Appends one raw key event. The event has no pressed flag set here: a release is told by the
// raw_release bit that map_key puts into code.
void push_raw_key(std::deque<InputEvent>& out, uint16_t code) {
    InputEvent event;
    event.kind = InputKind::raw_key;
    event.code = code;
    out.push_back(event);
}

// Characters of a text-input event: ASCII and the rest of Latin-1, as the
// character codes the viewer's keys are compared with.
void push_text(std::deque<InputEvent>& out, const char* utf8) {
    // Unsigned bytes, because the lead-byte tests compare with values from 0x80 up, which would be
    // negative in a signed char.
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t code = 0;
        int extra = 0;
        if (*s < 0x80) {
            code = *s;
        } else if ((*s & 0xE0) == 0xC0) {
            // The lead byte gives its low bits and the number of bytes to follow. For é, the bytes
            // C3 A9, code starts as 3 with one extra byte, and the loop below makes (3 << 6) |
            // 0x29 = 233.
            code = *s & 0x1F;
            extra = 1;
        } else if ((*s & 0xF0) == 0xE0) {
            code = *s & 0x0F;
            extra = 2;
        } else {
            code = *s & 0x07;
            extra = 3;
        }
        ++s;
        // Stops at the first byte that is not a continuation byte. The terminating zero is not one
        // either, so a sequence cut off at the end of the string cannot carry the reading past it.
        // The byte that broke the sequence is not consumed and starts the next round.
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) code = (code << 6) | (*s & 0x3F);
        if (extra > 0) continue;  // cut short: not a character
        // Codes 0 to 31 and 127 to 159 are control characters and are left out; the few the viewer
        // takes come from map_key. Anything above 255 is dropped too, such as the euro sign with
        // code 8364.
        if ((code >= 32 && code <= 126) || (code >= 160 && code <= 255)) {
            push_character(out, static_cast<uint16_t>(code));
        }
    }
}

// Turns a key into at most one event. Raw keys are reported on press and release, control
// characters on press alone, and a key that is in neither table gives nothing here because its
// text arrives as SDL_TEXTINPUT.
void map_key(std::deque<InputEvent>& out, const SDL_KeyboardEvent& key) {
    bool down = key.type == SDL_KEYDOWN;
    // Zero means that no case matched, so a raw code in this table must not be zero.
    uint16_t raw = 0;
    switch (key.keysym.sym) {
        case SDLK_UP:
            raw = raw_cursor_up;
            break;
        case SDLK_DOWN:
            raw = raw_cursor_down;
            break;
        case SDLK_RIGHT:
            raw = raw_cursor_right;
            break;
        case SDLK_LEFT:
            raw = raw_cursor_left;
            break;
        case SDLK_F1:
            raw = raw_f1;
            break;
        case SDLK_HELP:
            raw = raw_help;
            break;
        case SDLK_F12:
        case SDLK_PRINTSCREEN:
            raw = raw_print;
            break;
        case SDLK_PAGEUP:
            raw = raw_page_up;
            break;
        case SDLK_PAGEDOWN:
            raw = raw_page_down;
            break;
        case SDLK_HOME:
            raw = raw_home;
            break;
        case SDLK_END:
            raw = raw_end;
            break;
        default:
            break;
    }
    if (raw != 0) {
        push_raw_key(out, down ? raw : static_cast<uint16_t>(raw | raw_release));
        return;
    }
    // A character event has no release form, so letting go of such a key adds nothing.
    if (!down) return;
    // Keys that give a control character and no text-input event.
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
            push_character(out, 27);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            push_character(out, 13);
            break;
        case SDLK_BACKSPACE:
            push_character(out, 8);
            break;
        case SDLK_TAB:
            push_character(out, 9);
            break;
        case SDLK_DELETE:
            push_character(out, 127);
            break;
        default:
            break;  // characters come as text input
    }
}

// Reports press and release of the three known buttons. For another button it returns before the
// push, so no event with an unset button gets into the queue.
void map_button(std::deque<InputEvent>& out, const SDL_MouseButtonEvent& button) {
    InputEvent event;
    event.kind = InputKind::mouse_button;
    event.pressed = button.type == SDL_MOUSEBUTTONDOWN;
    switch (button.button) {
        case SDL_BUTTON_LEFT:
            event.button = MouseButton::left;
            break;
        case SDL_BUTTON_RIGHT:
            event.button = MouseButton::right;
            break;
        case SDL_BUTTON_MIDDLE:
            event.button = MouseButton::middle;
            break;
        default:
            return;
    }
    out.push_back(event);
}

}  // namespace

// Appends to out in order of arrival and leaves what is already there. One SDL event gives at most
// one input event, except text, which gives one for each accepted character. A quit or window
// event falls to the default and adds nothing, so the caller has to handle those itself.
void map_sdl_event(uint32_t window_id, const SDL_Event& event, std::deque<InputEvent>& out) {
    switch (event.type) {
        case SDL_MOUSEMOTION:
            if (event.motion.windowID != window_id) break;
            // The relative movement is used, not the position, since a held pointer has no
            // meaningful place in the window. A motion event without movement is skipped.
            if (event.motion.xrel != 0 || event.motion.yrel != 0) {
                InputEvent move;
                move.kind = InputKind::mouse_move;
                // Movements are 16-bit deltas, as a window message carries them.
                move.dx = std::clamp(event.motion.xrel, -32768, 32767);
                move.dy = std::clamp(event.motion.yrel, -32768, 32767);
                out.push_back(move);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == window_id) map_button(out, event.button);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.windowID == window_id) map_key(out, event.key);
            break;
        case SDL_TEXTINPUT:
            if (event.text.windowID == window_id) push_text(out, event.text.text);
            break;
        case SDL_DROPFILE:
            // A drop may name no window, which SDL shows as id 0; it is then taken as meant for
            // the viewer.
            if (event.drop.file && (event.drop.windowID == window_id || event.drop.windowID == 0)) {
                InputEvent drop;
                drop.kind = InputKind::file_drop;
                drop.path = event.drop.file;
                out.push_back(drop);
            }
            break;
        default:
            break;
    }
}

// Judges an event that is already mapped. It cannot know whether the pointer is held, so a caller
// that cares must check that before it acts on a left press. The release of the button does not
// count.
bool ends_viewer(const InputEvent& event) {
    switch (event.kind) {
        case InputKind::quit:
            return true;
        case InputKind::character:
            return event.code == 27 || event.code == 'q' || event.code == 'x';
        case InputKind::mouse_button:
            return event.pressed && event.button == MouseButton::left;
        default:
            return false;
    }
}

namespace {

// Whether an SDL event would become an input that ends the viewer, as
// map_sdl_event maps it (Esc as a key, q and x as text).
bool ends_viewer(uint32_t window_id, const SDL_Event& event, bool pointer_held) {
    // Must stay in step with map_sdl_event and the public ends_viewer: a new key that ends the
    // viewer has to be added here as well, or quit_waiting will miss it while it is still queued.
    switch (event.type) {
        case SDL_QUIT:
            return true;
        case SDL_WINDOWEVENT:
            return event.window.windowID == window_id && event.window.event == SDL_WINDOWEVENT_CLOSE;
        case SDL_KEYDOWN:
            return event.key.windowID == window_id && event.key.keysym.sym == SDLK_ESCAPE;
        case SDL_TEXTINPUT:
            if (event.text.windowID != window_id) return false;
            // Comparing single bytes is enough, since each byte of a multi-byte UTF-8 character is
            // 0x80 or above and cannot equal q or x.
            for (const char* c = event.text.text; *c; ++c)
                if (*c == 'q' || *c == 'x') return true;
            return false;
        case SDL_MOUSEBUTTONDOWN:
            return pointer_held && event.button.windowID == window_id && event.button.button == SDL_BUTTON_LEFT;
        default:
            return false;
    }
}

// Looks at the queued SDL events of type first .. last (at most a batch of
// them); true when one of them ends the viewer.
bool queued_quit(uint32_t window_id, bool pointer_held, uint32_t first, uint32_t last) {
    SDL_Event events[64];
    // Peeking leaves the events queued for the normal event loop. SDL returns a negative count on
    // failure; the loop then does not run and the answer is false. Of more than 64 events of the
    // type, the later ones are not looked at in this call.
    const int count = SDL_PeepEvents(events, 64, SDL_PEEKEVENT, first, last);
    for (int i = 0; i < count; ++i)
        if (ends_viewer(window_id, events[i], pointer_held)) return true;
    return false;
}

}  // namespace

bool quit_waiting(uint32_t window_id, bool pointer_held) {
    // SDL_PeepEvents does not gather input by itself, so without this call new keys and clicks
    // would stay unseen. SDL wants it called on the thread that started video.
    SDL_PumpEvents();
    // By type, so that a flood of mouse movements hides nothing.
    const bool h = pointer_held;
    // Each type gets its own batch of 64: with 500 movements queued ahead of an Esc, the key query
    // still finds the Esc first. A type tested in ends_viewer above needs a query here too.
    return queued_quit(window_id, h, SDL_QUIT, SDL_QUIT) || queued_quit(window_id, h, SDL_WINDOWEVENT, SDL_WINDOWEVENT) ||
           queued_quit(window_id, h, SDL_KEYDOWN, SDL_KEYDOWN) || queued_quit(window_id, h, SDL_TEXTINPUT, SDL_TEXTINPUT) ||
           queued_quit(window_id, h, SDL_MOUSEBUTTONDOWN, SDL_MOUSEBUTTONDOWN);
}

}  // namespace host
