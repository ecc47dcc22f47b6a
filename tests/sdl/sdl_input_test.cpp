// SDL's events as the viewer's input events, without a display: each SDL
// event is built by hand and mapped as the SDL backend maps the events of its
// window.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>

#include "host/sdl/sdl_internal.h"

namespace {

// Feeds one hand-made event at a time through host::map_sdl_event and checks what it queues. Key
// events come from a small builder, while the other tests fill the union member that belongs to
// their event type; mapped then passes the event on with a fresh queue. The id here is both the
// window the mapping listens to and the windowID that events carry, unless a test wants an event
// refused.
constexpr uint32_t window = 7;

// The queue starts empty on each call, so its size and element 0 describe this event alone, and an
// event that is not taken shows as an empty queue.
std::deque<host::InputEvent> mapped(const SDL_Event& event) {
    std::deque<host::InputEvent> out;
    host::map_sdl_event(window, event, out);
    return out;
}

SDL_Event key(uint32_t type, SDL_Keycode sym, uint32_t window_id = window) {
    SDL_Event event{};
    event.type = type;
    event.key.windowID = window_id;
    event.key.keysym.sym = sym;
    return event;
}

// Each key is pressed and then released. A raw key reports both, the release with raw_release set
// in the same code; a character key reports the press only.
TEST(SdlInput, KeysBecomeRawCodesOrCharacters) {
    struct Case {
        SDL_Keycode sym;
        host::InputKind kind;
        uint16_t code;
    };
    const Case cases[] = {
        {SDLK_UP, host::InputKind::raw_key, host::raw_cursor_up},
        {SDLK_DOWN, host::InputKind::raw_key, host::raw_cursor_down},
        {SDLK_RIGHT, host::InputKind::raw_key, host::raw_cursor_right},
        {SDLK_LEFT, host::InputKind::raw_key, host::raw_cursor_left},
        {SDLK_F1, host::InputKind::raw_key, host::raw_f1},
        {SDLK_HELP, host::InputKind::raw_key, host::raw_help},
        {SDLK_F12, host::InputKind::raw_key, host::raw_print},
        {SDLK_PRINTSCREEN, host::InputKind::raw_key, host::raw_print},
        {SDLK_PAGEUP, host::InputKind::raw_key, host::raw_page_up},
        {SDLK_PAGEDOWN, host::InputKind::raw_key, host::raw_page_down},
        {SDLK_HOME, host::InputKind::raw_key, host::raw_home},
        {SDLK_END, host::InputKind::raw_key, host::raw_end},
        {SDLK_ESCAPE, host::InputKind::character, 27},
        {SDLK_RETURN, host::InputKind::character, 13},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(SDL_GetKeyName(c.sym));
        std::deque<host::InputEvent> down = mapped(key(SDL_KEYDOWN, c.sym));
        // Stops the test on a wrong count, since reading down[0] of an empty deque is undefined.
        ASSERT_EQ(down.size(), 1u);
        EXPECT_EQ(down[0].kind, c.kind);
        EXPECT_EQ(down[0].code, c.code);
        std::deque<host::InputEvent> up = mapped(key(SDL_KEYUP, c.sym));
        if (c.kind == host::InputKind::raw_key) {
            ASSERT_EQ(up.size(), 1u);
            EXPECT_EQ(up[0].code, c.code | host::raw_release);
        } else {
            EXPECT_TRUE(up.empty());
        }
    }
    // Letters come as text input, not as key events; another window's keys
    // are not the viewer's.
    EXPECT_TRUE(mapped(key(SDL_KEYDOWN, SDLK_a)).empty());
    // The same key with id 7 gave one event in the loop, so id 8 is the only reason for nothing
    // here.
    EXPECT_TRUE(mapped(key(SDL_KEYDOWN, SDLK_UP, window + 1)).empty());
}

TEST(SdlInput, TextBecomesCharactersOfLatin1) {
    SDL_Event event{};
    event.type = SDL_TEXTINPUT;
    event.text.windowID = window;
    // The bytes are UTF-8 of one, two and three bytes. C3 A9 decodes to (0x03 << 6) | 0x29 = 0xE9,
    // which is the code expected below.
    std::strcpy(event.text.text, "q\xC3\xA9\xE2\x82\xAC");  // q, e acute, euro sign (not Latin-1)
    std::deque<host::InputEvent> out = mapped(event);
    // Three characters go in and two events come out: the euro sign, U+20AC, lies above 0xFF and
    // is dropped without a substitute.
    ASSERT_EQ(out.size(), 2u);
    EXPECT_EQ(out[0].code, 'q');
    EXPECT_EQ(out[1].code, 0xE9);
}

TEST(SdlInput, MouseMovesAndButtons) {
    SDL_Event move{};
    move.type = SDL_MOUSEMOTION;
    move.motion.windowID = window;
    // Too large for 16 bits on purpose. Keeping just the low 16 bits would give 70000 - 65536 =
    // 4464, so the expected 32767 proves that the value is clamped.
    move.motion.xrel = 70000;
    move.motion.yrel = -3;
    std::deque<host::InputEvent> out = mapped(move);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, host::InputKind::mouse_move);
    EXPECT_EQ(out[0].dx, 32767);  // a 16-bit delta, as a window message carries it
    EXPECT_EQ(out[0].dy, -3);

    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.windowID = window;
    button.button.button = SDL_BUTTON_RIGHT;
    // Assignment replaces the earlier queue, so the motion event is not counted again.
    out = mapped(button);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, host::InputKind::mouse_button);
    EXPECT_EQ(out[0].button, host::MouseButton::right);
    EXPECT_TRUE(out[0].pressed);
}

TEST(SdlInput, ADroppedFileBecomesADropWithItsPath) {
    // A writable array, because SDL's file field is a plain char pointer. It lives on the stack,
    // so the mapping must not free it. The space checks that the path arrives whole.
    char name[] = "/tmp/some model.lwo";
    SDL_Event drop{};
    drop.type = SDL_DROPFILE;
    drop.drop.windowID = window;
    drop.drop.file = name;
    std::deque<host::InputEvent> out = mapped(drop);
    ASSERT_EQ(out.size(), 1u);
    EXPECT_EQ(out[0].kind, host::InputKind::file_drop);
    EXPECT_EQ(out[0].path, name);
}

}  // namespace
