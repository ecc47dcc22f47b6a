// The browser's input events as the page hands them over, and their meaning
// for the viewer and for the requesters. Plain C++: the page's JavaScript
// fills a DomEvent, the backend maps it here.
#pragma once
#include <cstdint>
#include <optional>

#include "host/host.h"
#include "host/requester/event.h"

namespace host {

// What the page reports, one DOM event per record. The layout is shared with
// the JavaScript side (web_bridge.js writes it field by field): eight 32-bit
// integers, then the key's name.
enum DomEventType : int32_t {
    dom_key_down = 1,
    dom_key_up = 2,
    dom_mouse_down = 3,
    dom_mouse_up = 4,
    dom_mouse_move = 5,
    dom_wheel = 6,
    dom_quit = 7,  // the page asks the viewer to end (a new object, the page going away)
};

// Modifier bits of DomEvent::modifiers.
constexpr int32_t dom_shift = 1;
constexpr int32_t dom_ctrl = 2;
constexpr int32_t dom_alt = 4;
constexpr int32_t dom_meta = 8;

constexpr int dom_key_size = 32;

struct DomEvent {
    int32_t type = 0;
    int32_t button = 0;     // MouseEvent.button: 0 left, 1 middle, 2 right
    int32_t x = 0;          // position in the canvas's own pixels (requesters)
    int32_t y = 0;
    int32_t dx = 0;         // mouse: movementX / movementY; wheel: deltaY in dy
    int32_t dy = 0;
    int32_t detail = 0;     // mouse down: the click count
    int32_t modifiers = 0;  // dom_shift | dom_ctrl | dom_alt | dom_meta
    char key[dom_key_size] = {};  // KeyboardEvent.key in UTF-8, NUL-terminated
};

// The viewer's event for a DOM event, as the window delivers it: cursor keys
// as raw codes (release with bit 7), Esc, Return, Tab, Backspace and Delete as
// their control characters, every other key that types one character of
// Latin-1 as that character; keys with Ctrl or Meta held are the browser's.
// Nothing for events the viewer does not take (other keys, releases of
// character keys, a movement of zero).
std::optional<InputEvent> viewer_event(const DomEvent& event);

// The requesters' event for a DOM event: their named keys (Shift-Tab goes
// backwards), printable ASCII, presses with the click count, releases and
// the wheel (one notch per event, away from the user positive).
std::optional<requester::Event> requester_event(const DomEvent& event);

}  // namespace host
