// Input of the requesters, independent of any window system: the host turns
// its own events into these and hands them to a requester's handle().
#pragma once
#include <cstdint>

namespace requester {

enum class Key : uint8_t {
    up, down, left, right, tab, enter, escape, backspace, del, home, end, page_up, page_down,
};

struct Event {
    enum class Kind : uint8_t { key, character, press, release, wheel };
    Kind kind = Kind::key;
    Key key = Key::enter;  // Kind::key
    bool shift = false;    // Kind::key: Shift-Tab cycles backwards
    char ch = 0;           // Kind::character: printable ASCII 32..126
    int x = 0;             // press / release / wheel: pixel in the requester's bitmap
    int y = 0;
    int button = 1;        // press / release: 1 left, 2 middle, 3 right
    int clicks = 1;        // press: 2 for a double click
    int wheel = 0;         // Kind::wheel: positive = away from the user (scroll up)

    static Event key_press(Key k, bool with_shift = false) {
        Event e;
        e.kind = Kind::key;
        e.key = k;
        e.shift = with_shift;
        return e;
    }
    static Event character(char c) {
        Event e;
        e.kind = Kind::character;
        e.ch = c;
        return e;
    }
    static Event mouse_press(int px, int py, int click_count = 1, int which = 1) {
        Event e;
        e.kind = Kind::press;
        e.x = px;
        e.y = py;
        e.clicks = click_count;
        e.button = which;
        return e;
    }
    static Event mouse_release(int px, int py, int which = 1) {
        Event e;
        e.kind = Kind::release;
        e.x = px;
        e.y = py;
        e.button = which;
        return e;
    }
    static Event mouse_wheel(int px, int py, int amount) {
        Event e;
        e.kind = Kind::wheel;
        e.x = px;
        e.y = py;
        e.wheel = amount;
        return e;
    }
};

// Where a requester stands: still open, or closed with OK or Cancel.
enum class Outcome : uint8_t { open, ok, cancel };

}  // namespace requester
