/*
 * Translates browser events into the viewer's input events or, while a requester is up, into
 * requester events. The two public functions share the helpers that read key names, but map them
 * by separate tables, since a requester takes cursor keys as commands and the viewer takes them as
 * raw codes. Both keep no state and return at most one event per call; nullopt means that the
 * event has no meaning for that receiver. In both, named keys are looked up before a key is read
 * as text, so the order of the lookups decides what a key becomes.
 */
#include "host/web/dom_input.h"

#include <algorithm>
#include <cstring>
#include <string_view>

namespace host {

namespace {

// The length is bounded because a name that fills the whole array may have no terminating zero.
// The view points into event and must not outlive it.
std::string_view key_name(const DomEvent& event) {
    return std::string_view(event.key, strnlen(event.key, dom_key_size));
}

// The one character a key types, when its name is exactly one UTF-8 encoded
// code point; nullopt for named keys ("Shift", "F1") and for malformed text.
std::optional<uint32_t> single_character(std::string_view name) {
    if (name.empty()) return std::nullopt;
    const auto* s = reinterpret_cast<const unsigned char*>(name.data());
    uint32_t code = 0;
    std::size_t length = 0;
    // The lead byte tells how long the character must be. A continuation byte or another invalid
    // lead byte is refused in the last branch.
    if (s[0] < 0x80) {
        code = s[0];
        length = 1;
    } else if ((s[0] & 0xE0) == 0xC0) {
        code = s[0] & 0x1F;
        length = 2;
    } else if ((s[0] & 0xF0) == 0xE0) {
        code = s[0] & 0x0F;
        length = 3;
    } else if ((s[0] & 0xF8) == 0xF0) {
        code = s[0] & 0x07;
        length = 4;
    } else {
        return std::nullopt;
    }
    // Tells characters from key names: "F1" starts with an ASCII byte, so length is 1, but its
    // size is 2 and it is refused. The check also keeps the loop below from reading past the end
    // of the view.
    if (name.size() != length) return std::nullopt;
    for (std::size_t i = 1; i < length; ++i) {
        if ((s[i] & 0xC0) != 0x80) return std::nullopt;
        // Each further byte adds six bits. For é, the bytes C3 A9, code goes from 3 to (3 << 6) |
        // 0x29 = 233.
        code = (code << 6) | (s[i] & 0x3F);
    }
    return code;
}

// Keys that arrive as raw codes: the cursor keys, the help and screenshot
// keys, and the keys that browse the object's folder.
std::optional<uint16_t> raw_code(std::string_view name) {
    // Names are compared exactly and with case, as the browser's key values spell them.
    if (name == "ArrowUp") return raw_cursor_up;
    if (name == "ArrowDown") return raw_cursor_down;
    if (name == "ArrowRight") return raw_cursor_right;
    if (name == "ArrowLeft") return raw_cursor_left;
    if (name == "F1") return raw_f1;
    if (name == "Help") return raw_help;
    if (name == "F12" || name == "PrintScreen") return raw_print;
    if (name == "PageUp") return raw_page_up;
    if (name == "PageDown") return raw_page_down;
    if (name == "Home") return raw_home;
    if (name == "End") return raw_end;
    return std::nullopt;
}

// Keys that give a control character and no text.
std::optional<uint16_t> control_character(std::string_view name) {
    if (name == "Escape") return 27;
    if (name == "Enter") return 13;
    if (name == "Tab") return 9;
    if (name == "Backspace") return 8;
    if (name == "Delete") return 127;
    return std::nullopt;
}

// Here Tab, Enter, Escape, Backspace and Delete are keys, while the viewer gets them as control
// characters. F1, Help and the screenshot keys are missing, so a requester ignores them.
std::optional<requester::Key> requester_key(std::string_view name) {
    using requester::Key;
    if (name == "ArrowUp") return Key::up;
    if (name == "ArrowDown") return Key::down;
    if (name == "ArrowLeft") return Key::left;
    if (name == "ArrowRight") return Key::right;
    if (name == "Tab") return Key::tab;
    if (name == "Enter") return Key::enter;
    if (name == "Escape") return Key::escape;
    if (name == "Backspace") return Key::backspace;
    if (name == "Delete") return Key::del;
    if (name == "Home") return Key::home;
    if (name == "End") return Key::end;
    if (name == "PageUp") return Key::page_up;
    if (name == "PageDown") return Key::page_down;
    return std::nullopt;
}

// Combinations with Ctrl or Meta belong to the browser and must not type a character: Ctrl+R is
// not an r. Alt and Shift do not count.
bool browser_shortcut(const DomEvent& event) { return (event.modifiers & (dom_ctrl | dom_meta)) != 0; }

// The DOM counts the middle button as 1 and the right one as 2. Further buttons, such as back and
// forward, give nullopt.
std::optional<MouseButton> mouse_button(int32_t dom_button) {
    switch (dom_button) {
        case 0: return MouseButton::left;
        case 1: return MouseButton::middle;
        case 2: return MouseButton::right;
        default: return std::nullopt;
    }
}

// A movement as a window message carries it: 16-bit deltas.
int32_t delta16(int32_t value) { return std::clamp(value, -32768, 32767); }

}  // namespace

// The caller gets a complete event or nothing. Wheel events have no case here and are dropped.
std::optional<InputEvent> viewer_event(const DomEvent& event) {
    InputEvent out;
    switch (event.type) {
        case dom_key_down:
        case dom_key_up: {
            const std::string_view name = key_name(event);
            const bool down = event.type == dom_key_down;
            // Raw keys come before the test for shortcuts, so they pass even with Ctrl held, and
            // their release is reported as well. A release lost here would leave the viewer
            // thinking that the key is still down.
            if (std::optional<uint16_t> raw = raw_code(name)) {
                out.kind = InputKind::raw_key;
                out.code = down ? *raw : static_cast<uint16_t>(*raw | raw_release);
                return out;
            }
            // From here on keys become characters, which have no release. The test also covers
            // control characters, so Ctrl+Enter gives nothing.
            if (!down || browser_shortcut(event)) return std::nullopt;
            std::optional<uint32_t> code = control_character(name);
            if (!code) {
                code = single_character(name);
                // The same range as for SDL text: printable ASCII and the upper part of Latin-1.
                // The euro sign, 8364, is dropped before the cast to 16 bits could turn it into
                // another character.
                if (!code || !((*code >= 32 && *code <= 126) || (*code >= 160 && *code <= 255))) return std::nullopt;
            }
            out.kind = InputKind::character;
            out.code = static_cast<uint16_t>(*code);
            return out;
        }
        case dom_mouse_down:
        case dom_mouse_up: {
            std::optional<MouseButton> button = mouse_button(event.button);
            if (!button) return std::nullopt;
            out.kind = InputKind::mouse_button;
            out.button = *button;
            out.pressed = event.type == dom_mouse_down;
            return out;
        }
        case dom_mouse_move:
            // A move event without movement would tell the viewer nothing.
            if (event.dx == 0 && event.dy == 0) return std::nullopt;
            out.kind = InputKind::mouse_move;
            out.dx = delta16(event.dx);
            out.dy = delta16(event.dy);
            return out;
        case dom_quit:
            out.kind = InputKind::quit;
            return out;
        default:
            return std::nullopt;
    }
}

// Key releases and mouse movements have no case and give nullopt. Clicks and the wheel carry their
// own position, so none has to be remembered between calls.
std::optional<requester::Event> requester_event(const DomEvent& event) {
    using requester::Event;
    switch (event.type) {
        case dom_key_down: {
            const std::string_view name = key_name(event);
            // Looked up before the shortcut test, so Ctrl+Home still works as Home. Shift is
            // passed along with the key.
            if (std::optional<requester::Key> key = requester_key(name))
                return Event::key_press(*key, (event.modifiers & dom_shift) != 0);
            if (browser_shortcut(event)) return std::nullopt;
            std::optional<uint32_t> code = single_character(name);
            // Requesters take printable ASCII alone, so the cast to char below loses nothing. An
            // é, accepted by viewer_event, is refused here.
            if (!code || *code < 32 || *code > 126) return std::nullopt;
            return Event::character(static_cast<char>(*code));
        }
        case dom_mouse_down:
        case dom_mouse_up: {
            // Checked before the addition, so that which stays within 1 to 3.
            if (event.button < 0 || event.button > 2) return std::nullopt;
            // The requesters number the buttons 1 left, 2 middle, 3 right.
            const int which = event.button + 1;
            if (event.type == dom_mouse_up) return Event::mouse_release(event.x, event.y, which);
            // detail is the click count, 2 for a double click. A browser may report 0, which is
            // raised to 1 because a press is at least one click.
            return Event::mouse_press(event.x, event.y, std::max(1, event.detail), which);
        }
        case dom_wheel:
            // deltaY below zero scrolls up, away from the user.
            if (event.dy == 0) return std::nullopt;
            // Just the direction is kept: dy may count pixels, lines or pages, so 120 and 3 both
            // become one step of -1.
            return Event::mouse_wheel(event.x, event.y, event.dy < 0 ? 1 : -1);
        default:
            return std::nullopt;
    }
}

}  // namespace host
