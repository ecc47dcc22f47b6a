// The browser's input events as the viewer's and the requesters' events.
#include <gtest/gtest.h>

#include <cstring>
#include <optional>
#include <string>

#include "host/web/dom_input.h"

namespace {

using host::DomEvent;
using host::InputEvent;
using host::InputKind;
using host::MouseButton;

// Builds browser events by hand and passes them to two translations, host::viewer_event and
// host::requester_event. Both return an optional, and an empty one means that the event is not
// taken, which the tests check as closely as the accepted events. The builders each fill the
// fields one sort of event needs: key name and modifiers, button with position and click count, or
// relative movement. The two translations differ for the same input, so each has its own key and
// mouse tests: Escape is character 27 to the viewer but a named key to a requester.
DomEvent key_event(int32_t type, const char* key, int32_t modifiers = 0) {
    DomEvent event;
    event.type = type;
    // Copies at most one byte less than the field holds, so the last byte stays as DomEvent set
    // it; shorter names are padded with zeros up to there.
    std::strncpy(event.key, key, sizeof event.key - 1);
    event.modifiers = modifiers;
    return event;
}

// button uses the DOM numbering: 0 left, 1 middle, 2 right. detail is the browser's click count,
// and x and y are a position, not a movement.
DomEvent mouse_event(int32_t type, int32_t button, int32_t x = 0, int32_t y = 0, int32_t detail = 0) {
    DomEvent event;
    event.type = type;
    event.button = button;
    event.x = x;
    event.y = y;
    event.detail = detail;
    return event;
}

// Also used for a wheel event without a position, where dy is the scroll amount.
DomEvent motion(int32_t type, int32_t dx, int32_t dy) {
    DomEvent event;
    event.type = type;
    event.dx = dx;
    event.dy = dy;
    return event;
}

// code is not compared when kind is nullopt, so the 0 in those rows is a filler.
struct KeyCase {
    int32_t type;
    const char* key;
    int32_t modifiers;
    std::optional<InputKind> kind;  // nullopt: the viewer takes nothing
    uint16_t code;
};

// The raw codes are written as numbers, so a changed constant in the host code would show here. A
// release adds 0x80: End goes from 0x71 to 0xF1. Ctrl holds back a character such as "s" but not a
// raw key such as ArrowUp, and Alt lets "x" through.
TEST(DomInput, KeysAsTheViewersCharactersAndRawCodes) {
    // Keys outside ASCII are UTF-8: C3 A9 decodes to 0xE9 and is taken, while C2 85 decodes to
    // 0x85 and is refused although it fits in one byte.
    const KeyCase cases[] = {
        {host::dom_key_down, "ArrowUp", 0, InputKind::raw_key, 0x4C},
        {host::dom_key_down, "F1", 0, InputKind::raw_key, 0x50},
        {host::dom_key_down, "F12", 0, InputKind::raw_key, 0x6D},
        {host::dom_key_down, "PrintScreen", 0, InputKind::raw_key, 0x6D},
        {host::dom_key_down, "PageUp", 0, InputKind::raw_key, 0x6E},
        {host::dom_key_down, "PageDown", 0, InputKind::raw_key, 0x6F},
        {host::dom_key_down, "Home", 0, InputKind::raw_key, 0x70},
        {host::dom_key_up, "End", 0, InputKind::raw_key, 0x71 | 0x80},
        {host::dom_key_down, "ArrowDown", 0, InputKind::raw_key, 0x4D},
        {host::dom_key_down, "ArrowRight", 0, InputKind::raw_key, 0x4E},
        {host::dom_key_up, "ArrowLeft", 0, InputKind::raw_key, 0x4F | 0x80},
        {host::dom_key_down, "ArrowUp", host::dom_ctrl, InputKind::raw_key, 0x4C},
        {host::dom_key_down, "Escape", 0, InputKind::character, 27},
        {host::dom_key_down, "Enter", 0, InputKind::character, 13},
        {host::dom_key_down, "Tab", 0, InputKind::character, 9},
        {host::dom_key_down, "Backspace", 0, InputKind::character, 8},
        {host::dom_key_down, "Delete", 0, InputKind::character, 127},
        {host::dom_key_down, "q", 0, InputKind::character, 'q'},
        {host::dom_key_down, "S", host::dom_shift, InputKind::character, 'S'},
        {host::dom_key_down, " ", 0, InputKind::character, ' '},
        {host::dom_key_down, "x", host::dom_alt, InputKind::character, 'x'},
        {host::dom_key_down, "\xC3\xA9", 0, InputKind::character, 0xE9},  // é, Latin-1
        {host::dom_key_down, "\xE2\x82\xAC", 0, std::nullopt, 0},         // €, beyond Latin-1
        {host::dom_key_down, "\xC2\x85", 0, std::nullopt, 0},             // a C1 control
        {host::dom_key_down, "\xC3", 0, std::nullopt, 0},                 // cut short
        {host::dom_key_down, "s", host::dom_ctrl, std::nullopt, 0},       // the browser's
        {host::dom_key_down, "q", host::dom_meta, std::nullopt, 0},
        {host::dom_key_up, "q", 0, std::nullopt, 0},
        {host::dom_key_up, "Escape", 0, std::nullopt, 0},
        {host::dom_key_down, "Shift", host::dom_shift, std::nullopt, 0},
        {host::dom_key_down, "F5", 0, std::nullopt, 0},
        {host::dom_key_down, "Insert", 0, std::nullopt, 0},
    };
    for (const KeyCase& c : cases) {
        SCOPED_TRACE(std::string(c.key) + (c.type == host::dom_key_up ? " up" : " down"));
        std::optional<InputEvent> event = host::viewer_event(key_event(c.type, c.key, c.modifiers));
        // Compares presence first and stops on a mismatch, so past the next line both the event
        // and c.kind hold a value and may be dereferenced.
        ASSERT_EQ(event.has_value(), c.kind.has_value());
        if (!event) continue;
        EXPECT_EQ(event->kind, *c.kind);
        EXPECT_EQ(event->code, c.code);
    }
}

TEST(DomInput, MouseAsButtonsAndRelativeMovement) {
    std::optional<InputEvent> left = host::viewer_event(mouse_event(host::dom_mouse_down, 0));
    ASSERT_TRUE(left);
    EXPECT_EQ(left->kind, InputKind::mouse_button);
    EXPECT_EQ(left->button, MouseButton::left);
    EXPECT_TRUE(left->pressed);
    std::optional<InputEvent> right = host::viewer_event(mouse_event(host::dom_mouse_up, 2));
    ASSERT_TRUE(right);
    EXPECT_EQ(right->button, MouseButton::right);
    EXPECT_FALSE(right->pressed);
    std::optional<InputEvent> middle = host::viewer_event(mouse_event(host::dom_mouse_down, 1));
    ASSERT_TRUE(middle);
    EXPECT_EQ(middle->button, MouseButton::middle);
    // Buttons after the first three give no event at all, rather than falling back to one of the
    // known buttons.
    EXPECT_FALSE(host::viewer_event(mouse_event(host::dom_mouse_down, 3)));  // "back"

    std::optional<InputEvent> move = host::viewer_event(motion(host::dom_mouse_move, 5, -3));
    ASSERT_TRUE(move);
    EXPECT_EQ(move->kind, InputKind::mouse_move);
    EXPECT_EQ(move->dx, 5);
    EXPECT_EQ(move->dy, -3);
    // A movement of zero in both directions is dropped, so the viewer gets no empty moves.
    EXPECT_FALSE(host::viewer_event(motion(host::dom_mouse_move, 0, 0)));
    // 16-bit deltas, as window messages carry them.
    std::optional<InputEvent> far = host::viewer_event(motion(host::dom_mouse_move, 100000, -100000));
    // Both ends are clamped. Keeping the low 16 bits would turn 100000 into -31072 and so reverse
    // the movement.
    ASSERT_TRUE(far);
    EXPECT_EQ(far->dx, 32767);
    EXPECT_EQ(far->dy, -32768);
    // The wheel means nothing to the viewer; requester_event takes it, as the last test shows.
    EXPECT_FALSE(host::viewer_event(motion(host::dom_wheel, 0, 1)));

    DomEvent quit;
    quit.type = host::dom_quit;
    std::optional<InputEvent> ended = host::viewer_event(quit);
    ASSERT_TRUE(ended);
    EXPECT_EQ(ended->kind, InputKind::quit);
}

// Tab, Enter, Escape, Backspace and Delete are named keys here, where the viewer gets characters.
// The e acute that the viewer takes is refused.
TEST(DomInput, RequesterKeys) {
    using requester::Event;
    using requester::Key;
    // named decides first, and ch is read when it is empty. shift is compared for named keys
    // alone, so the "~" row can say false although Shift is held.
    struct Case {
        const char* key;
        int32_t modifiers;
        std::optional<Key> named;
        char ch;  // when not a named key: the character, or 0 for nothing
        bool shift;
    };
    const Case cases[] = {
        {"ArrowDown", 0, Key::down, 0, false},   {"ArrowLeft", 0, Key::left, 0, false},
        {"Tab", 0, Key::tab, 0, false},          {"Tab", host::dom_shift, Key::tab, 0, true},
        {"Enter", 0, Key::enter, 0, false},      {"Escape", 0, Key::escape, 0, false},
        {"Backspace", 0, Key::backspace, 0, false}, {"Delete", 0, Key::del, 0, false},
        {"Home", 0, Key::home, 0, false},        {"End", 0, Key::end, 0, false},
        {"PageUp", 0, Key::page_up, 0, false},   {"PageDown", 0, Key::page_down, 0, false},
        {"a", 0, std::nullopt, 'a', false},      {"~", host::dom_shift, std::nullopt, '~', false},
        {"\xC3\xA9", 0, std::nullopt, 0, false},  // fields hold ASCII
        {"a", host::dom_ctrl, std::nullopt, 0, false}, {"F5", 0, std::nullopt, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.key);
        std::optional<Event> event = host::requester_event(key_event(host::dom_key_down, c.key, c.modifiers));
        // Rows with neither a named key nor a character expect no event, and must leave before the
        // assertion that there is one.
        if (!c.named && c.ch == 0) {
            EXPECT_FALSE(event);
            continue;
        }
        ASSERT_TRUE(event);
        if (c.named) {
            EXPECT_EQ(event->kind, Event::Kind::key);
            EXPECT_EQ(event->key, *c.named);
            EXPECT_EQ(event->shift, c.shift);
        } else {
            EXPECT_EQ(event->kind, Event::Kind::character);
            EXPECT_EQ(event->ch, c.ch);
        }
    }
    // The loop sends presses only; this shows that a release gives nothing, so one stroke of Enter
    // counts once.
    EXPECT_FALSE(host::requester_event(key_event(host::dom_key_up, "Enter")));
}

// Requester buttons count from 1, so DOM buttons 0, 1 and 2 become 1, 2 and 3, and DOM button 4 is
// refused.
TEST(DomInput, RequesterMouseWithPositionsClicksAndWheel) {
    using requester::Event;
    std::optional<Event> press = host::requester_event(mouse_event(host::dom_mouse_down, 0, 10, 20, 2));
    ASSERT_TRUE(press);
    EXPECT_EQ(press->kind, Event::Kind::press);
    EXPECT_EQ(press->x, 10);
    EXPECT_EQ(press->y, 20);
    EXPECT_EQ(press->clicks, 2);
    EXPECT_EQ(press->button, 1);
    // A click count of 0 is raised to 1, so a press counts as at least one click.
    std::optional<Event> single = host::requester_event(mouse_event(host::dom_mouse_down, 1, 0, 0, 0));
    ASSERT_TRUE(single);
    EXPECT_EQ(single->clicks, 1);
    EXPECT_EQ(single->button, 2);
    std::optional<Event> release = host::requester_event(mouse_event(host::dom_mouse_up, 2, 5, 6));
    ASSERT_TRUE(release);
    EXPECT_EQ(release->kind, Event::Kind::release);
    EXPECT_EQ(release->button, 3);
    EXPECT_FALSE(host::requester_event(mouse_event(host::dom_mouse_down, 4)));

    // Starts from a mouse event because the wheel event must carry the pointer's position; the
    // scroll amount is then set by hand.
    DomEvent wheel = mouse_event(host::dom_wheel, 0, 30, 40);
    wheel.dy = -1;  // towards the top: away from the user
    std::optional<Event> up = host::requester_event(wheel);
    ASSERT_TRUE(up);
    EXPECT_EQ(up->kind, Event::Kind::wheel);
    EXPECT_EQ(up->wheel, 1);
    EXPECT_EQ(up->x, 30);
    // The sign is turned round and the size dropped: 3 gives -1, just as -1 gave 1 above.
    wheel.dy = 3;
    EXPECT_EQ(host::requester_event(wheel)->wheel, -1);
    // Without vertical movement there is no direction to report, so no event comes out.
    wheel.dy = 0;
    EXPECT_FALSE(host::requester_event(wheel));
    EXPECT_FALSE(host::requester_event(motion(host::dom_mouse_move, 3, 4)));
}

}  // namespace
