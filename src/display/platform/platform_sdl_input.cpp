// SDL backend: the window's message port. SDL events become the five
// message classes the viewer reads.
#include <algorithm>

#include "display/platform/platform_sdl_internal.h"

namespace sdl_backend {

namespace {

// Translates SDL events into the messages that GetMsg hands out one at a time. When nothing is
// pending, GetMsg empties SDL's queue through map_event, which drops input of other windows and
// passes the rest to the key, text and button functions. A delivered message moves from pending to
// taken and keeps its address until ReplyMsg erases it, so each one has to be replied to or the
// list grows. Requests to quit go through the shared flag quit_requested. Movements are limited to
// 16 bits, so 40000 becomes 32767 instead of wrapping to a negative number.
int16_t clamp16(int value) {
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}

void push(os::MsgPort& port, uint32_t message_class, uint16_t code, int x = 0, int y = 0) {
    port.pending.push_back({message_class, code, clamp16(x), clamp16(y)});
}

// Quitting reaches the viewer as character 27, just as the Escape key does.
void push_quit(os::MsgPort& port) { push(port, os::IDCMP_VANILLAKEY, 27); }

// Characters of a text-input event: ASCII and the rest of Latin-1, as the
// character codes the viewer's keys are compared with.
void push_text(os::MsgPort& port, const char* utf8) {
    // Read as unsigned, because plain char may be signed and the comparisons with 0x80 would then
    // fail.
    const auto* s = reinterpret_cast<const unsigned char*>(utf8);
    while (*s) {
        uint32_t code = 0;
        int extra = 0;
        if (*s < 0x80) {
            code = *s;
        } else if ((*s & 0xE0) == 0xC0) {
            // The two bytes C3 A9 give 3 here with one byte to follow; the loop below makes that 3
            // * 64 + 41 = 233, which is pushed as one character.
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
        // The terminating zero is not a continuation byte, so a sequence that is cut short cannot
        // lead past the end of the string.
        for (; extra > 0 && (*s & 0xC0) == 0x80; --extra, ++s) code = (code << 6) | (*s & 0x3F);
        if (extra > 0) continue;  // cut short: not a character
        // Control codes are left out because map_key sends them; characters beyond 255, such as
        // the euro sign at 8364, are dropped.
        if ((code >= 32 && code <= 126) || (code >= 160 && code <= 255)) {
            push(port, os::IDCMP_VANILLAKEY, static_cast<uint16_t>(code));
        }
    }
}

// Cursor keys report press and release, the other keys only the press. Repeats from a held key are
// not filtered and arrive as further presses.
void map_key(os::MsgPort& port, const SDL_KeyboardEvent& key) {
    bool down = key.type == SDL_KEYDOWN;
    uint16_t raw = 0;
    switch (key.keysym.sym) {
        case SDLK_UP:
            raw = os::RAWKEY_CURSOR_UP;
            break;
        case SDLK_DOWN:
            raw = os::RAWKEY_CURSOR_DOWN;
            break;
        case SDLK_RIGHT:
            raw = os::RAWKEY_CURSOR_RIGHT;
            break;
        case SDLK_LEFT:
            raw = os::RAWKEY_CURSOR_LEFT;
            break;
        default:
            break;
    }
    if (raw != 0) {
        push(port, os::IDCMP_RAWKEY, down ? raw : static_cast<uint16_t>(raw | os::RAWKEY_RELEASE));
        return;
    }
    if (!down) return;
    // Keys that give a control character and no text-input event.
    switch (key.keysym.sym) {
        case SDLK_ESCAPE:
            push(port, os::IDCMP_VANILLAKEY, 27);
            break;
        case SDLK_RETURN:
        case SDLK_KP_ENTER:
            push(port, os::IDCMP_VANILLAKEY, 13);
            break;
        case SDLK_BACKSPACE:
            push(port, os::IDCMP_VANILLAKEY, 8);
            break;
        case SDLK_TAB:
            push(port, os::IDCMP_VANILLAKEY, 9);
            break;
        case SDLK_DELETE:
            push(port, os::IDCMP_VANILLAKEY, 127);
            break;
        default:
            break;  // characters come as text input
    }
}

void map_button(os::MsgPort& port, const SDL_MouseButtonEvent& button) {
    bool down = button.type == SDL_MOUSEBUTTONDOWN;
    uint16_t code = 0;
    switch (button.button) {
        case SDL_BUTTON_LEFT:
            code = down ? os::SELECTDOWN : os::SELECTUP;
            break;
        case SDL_BUTTON_RIGHT:
            code = down ? os::MENUDOWN : os::MENUUP;
            break;
        case SDL_BUTTON_MIDDLE:
            code = down ? os::MIDDLEDOWN : os::MIDDLEUP;
            break;
        default:
            return;
    }
    push(port, os::IDCMP_MOUSEBUTTONS, code);
}

// One SDL event into the window's queue; events of other windows are dropped.
void map_event(WindowImpl& window, const SDL_Event& event) {
    os::MsgPort& port = window.port;
    switch (event.type) {
        case SDL_QUIT:
            // A flag rather than a message, so several quit requests in one poll end in a single
            // quit message.
            quit_requested = 1;
            break;
        case SDL_WINDOWEVENT:
            if (event.window.windowID == window.sdl_window_id &&
                event.window.event == SDL_WINDOWEVENT_CLOSE) {
                quit_requested = 1;
            }
            break;
        case SDL_MOUSEMOTION:
            if (event.motion.windowID != window.sdl_window_id) break;
            // The message carries the movement since the last event, not a position, so an event
            // without movement has nothing to tell.
            if (event.motion.xrel != 0 || event.motion.yrel != 0) {
                push(port, os::IDCMP_MOUSEMOVE, 0, event.motion.xrel, event.motion.yrel);
            }
            break;
        case SDL_MOUSEBUTTONDOWN:
        case SDL_MOUSEBUTTONUP:
            if (event.button.windowID == window.sdl_window_id) map_button(port, event.button);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP:
            if (event.key.windowID == window.sdl_window_id) map_key(port, event.key);
            break;
        case SDL_TEXTINPUT:
            if (event.text.windowID == window.sdl_window_id) push_text(port, event.text.text);
            break;
        default:
            break;
    }
}

}  // namespace

}  // namespace sdl_backend

namespace os {

using namespace sdl_backend;

IntuiMessage* GetMsg(MsgPort* port) {
    WindowImpl* window = open_window();
    if (!port || !window || port != &window->port) return nullptr;
    // SDL is asked only once the earlier messages are used up, which keeps the messages in the
    // order of the events.
    if (port->pending.empty()) {
        SDL_Event event;
        while (SDL_PollEvent(&event)) map_event(*window, event);
        // Tested after polling, so input that came in the same batch is delivered before the quit;
        // this also picks up a flag set by a signal or a requester.
        if (quit_requested) {
            // Cleared so that one request gives one message.
            quit_requested = 0;
            push_quit(*port);
        }
    }
    if (port->pending.empty()) return nullptr;
    // List nodes do not move, so the address returned below stays valid while other messages are
    // added or erased.
    port->taken.splice(port->taken.end(), std::list<IntuiMessage>{port->pending.front()});
    port->pending.pop_front();
    return &port->taken.back();
}

// Finds the message by address, not by content, since equal messages may be out at the same time;
// a pointer that is not in the list is ignored.
void ReplyMsg(IntuiMessage* message) {
    WindowImpl* window = open_window();
    if (!message || !window) return;
    std::list<IntuiMessage>& taken = window->port.taken;
    for (auto it = taken.begin(); it != taken.end(); ++it) {
        if (&*it == message) {
            taken.erase(it);
            return;
        }
    }
}

}  // namespace os
