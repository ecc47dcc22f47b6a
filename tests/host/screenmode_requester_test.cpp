/*
 * Drives the screen mode requester without a window: events go in through handle(), and the tests
 * read back what it shows and what it delivers. Shown values, such as the selected row and the
 * field texts, can differ from the delivered mode id and frame size while a field is not valid. A
 * test calls open() before it sends events, and again to use the requester after an accepted or
 * cancelled round; the same object carries its choices over. The first two tests check the mode
 * table and the size parser on their own, and the later ones rely on both.
 */
#include <gtest/gtest.h>

#include <string>

#include "host/requester/screenmode_requester.h"
#include "host/requester/widgets.h"
#include "requester_support.h"

namespace {

using namespace reqtest;
using requester::Outcome;
using requester::ScreenModeRequesterState;
using Focus = ScreenModeRequesterState::Focus;

// The list is three runs of ten: rows 0 to 9 name no rate, 10 to 19 add 50 Hz and 20 to 29 add 60
// Hz. The id is put together the same way: 0x00100000 or 0x00200000 for the rate, 0x00010000 for
// full screen, and the scale in the low digits. Row 22 is thus 60 Hz at scale 2, 0x00200002. Later
// tests use these row numbers directly.
TEST(ScreenModes, ListNamesEveryModeWithAndWithoutPacing) {
    const auto& modes = requester::screen_modes();
    ASSERT_EQ(modes.size(), 30u);
    EXPECT_EQ(modes[0].id, 0u);
    EXPECT_EQ(modes[0].name, "Window, best scale");
    EXPECT_EQ(modes[3].id, 3u);
    EXPECT_EQ(modes[3].name, "Window, scale 3 x");
    EXPECT_EQ(modes[8].name, "Window, scale 8 x");
    EXPECT_EQ(modes[9].id, 0x00010000u);
    EXPECT_EQ(modes[9].name, "Full screen");
    EXPECT_EQ(modes[10].id, 0x00100000u);
    EXPECT_EQ(modes[10].name, "Window, best scale 50 Hz");
    EXPECT_EQ(modes[19].id, 0x00110000u);
    EXPECT_EQ(modes[19].name, "Full screen 50 Hz");
    EXPECT_EQ(modes[22].id, 0x00200002u);
    EXPECT_EQ(modes[22].name, "Window, scale 2 x 60 Hz");
    EXPECT_EQ(modes[29].id, 0x00210000u);
}

// A side is a plain decimal number from 16 to 4096, both included. A leading zero does not change
// the base: "0320" is 320.
TEST(ScreenModes, FrameSideParsing) {
    struct Case {
        const char* text;
        int32_t value;  // 0: refused
    } cases[] = {{"16", 16}, {"4096", 4096}, {"640", 640}, {"0320", 320}, {"15", 0},
                 {"4097", 0}, {"0", 0},      {"", 0},      {"99999", 0}, {"12a", 0}};
    for (const Case& c : cases) {
        // A refusal becomes 0 here, which cannot be mistaken for a result because 0 lies below the
        // smallest side.
        std::optional<int32_t> v = requester::parse_frame_side(c.text);
        EXPECT_EQ(v.value_or(0), c.value) << '"' << c.text << '"';
    }
}

// Pins the defaults of a new object. handle() returns true for the key that closes the requester
// and false for a key that comes after it.
TEST(ScreenModeRequester, StartsWithModeZeroAt320x256AndReturnAcceptsIt) {
    ScreenModeRequesterState s;
    s.open();
    EXPECT_EQ(s.selected_row(), 0);
    EXPECT_EQ(s.width_text(), "320");
    EXPECT_EQ(s.height_text(), "256");
    EXPECT_EQ(s.mode_id(), 0u);
    EXPECT_EQ(s.frame_width(), 320);
    EXPECT_EQ(s.frame_height(), 256);
    EXPECT_TRUE(s.handle(key(Key::enter)));
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.mode_id(), 0u);
    EXPECT_EQ(s.frame_width(), 320);
    EXPECT_EQ(s.frame_height(), 256);
    EXPECT_FALSE(s.handle(key(Key::down)));  // closed
}

TEST(ScreenModeRequester, KeyboardChoosesModeAndSize) {
    ScreenModeRequesterState s;
    s.open();
    // The list has the focus after open(), so the arrow keys move the selection without a Tab
    // first.
    press(s, Key::down, 2);  // scale 2
    s.handle(key(Key::tab));
    EXPECT_EQ(s.focus(), Focus::width);
    // Reaching a field by Tab puts the cursor after its text, so three backspaces empty "320".
    press(s, Key::backspace, 3);
    type(s, "640");
    s.handle(key(Key::tab));
    press(s, Key::backspace, 3);
    type(s, "480");
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.mode_id(), 2u);
    EXPECT_EQ(s.frame_width(), 640);
    EXPECT_EQ(s.frame_height(), 480);
    // The next use shows the same.
    s.open();
    EXPECT_EQ(s.selected_row(), 2);
    EXPECT_EQ(s.width_text(), "640");
    EXPECT_EQ(s.focus(), Focus::list);
}

TEST(ScreenModeRequester, SizeFieldsTakeDigitsOnly) {
    ScreenModeRequesterState s;
    s.open();
    s.handle(key(Key::tab));
    press(s, Key::backspace, 3);
    // The x, the minus sign and the space are dropped, leaving 8, 0, 0, 0. From the next two
    // digits the 1 fills the fifth place and the 2 is ignored.
    type(s, "8x0-0 0");
    EXPECT_EQ(s.width_text(), "8000");
    type(s, "12");  // five digits at most
    EXPECT_EQ(s.width_text(), "80001");
}

// Follows one refused OK through its repair. Marks are set when OK is tried, not while typing, and
// the requester stays open until both sides are valid.
TEST(ScreenModeRequester, OutOfRangeSizeIsMarkedAndOkRefused) {
    ScreenModeRequesterState s;
    s.open();
    s.handle(key(Key::tab));
    s.handle(key(Key::tab));  // height
    press(s, Key::backspace, 3);
    type(s, "5000");
    s.handle(key(Key::tab, true));  // width
    press(s, Key::backspace, 3);
    type(s, "8");
    s.handle(key(Key::tab, true));  // list
    // The key counts as handled although the requester stays open, so the return value does not
    // tell whether OK succeeded; outcome() does.
    EXPECT_TRUE(s.handle(key(Key::enter)));
    EXPECT_EQ(s.outcome(), Outcome::open);
    EXPECT_TRUE(s.width_marked());
    EXPECT_TRUE(s.height_marked());
    EXPECT_EQ(s.focus(), Focus::width);  // the first bad field
    EXPECT_EQ(s.frame_width(), 320);     // nothing delivered yet
    // Drawn dark while marked.
    Canvas c(ScreenModeRequesterState::width, ScreenModeRequesterState::height);
    s.draw(c.bitmap);
    const Rect& hb = ScreenModeRequesterState::height_box;
    EXPECT_TRUE(c.shows_text(hb.x + 2, hb.y + 3, "5000", requester::pen_shine));
    // The refused OK moved the focus to the width field, so this digit lands after the "8" without
    // any Tab.
    type(s, "0");  // width 80: editing clears its mark only
    EXPECT_FALSE(s.width_marked());
    EXPECT_TRUE(s.height_marked());
    // OK checks both fields again. The width is now valid, so the focus goes on to the height, the
    // only bad field left.
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::open);
    EXPECT_FALSE(s.width_marked());
    EXPECT_EQ(s.focus(), Focus::height);
    press(s, Key::backspace);
    type(s, "96");  // 50096: still too big
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::open);
    // The text is "50096" with the cursor at its end. Home and two deletes remove the "50", and
    // "096" is read as 96.
    press(s, Key::home);
    press(s, Key::del, 2);  // 096
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.frame_width(), 80);
    EXPECT_EQ(s.frame_height(), 96);
}

// Cancel still delivers, field by field: the width 800 is valid and replaces the old one, while
// the empty height leaves 256 in place. The next opening shows the texts as they were left, the
// empty one included, and without a mark.
TEST(ScreenModeRequester, CancelKeepsWhatItShowedAndDeliversValidValues) {
    ScreenModeRequesterState s;
    s.open();
    press(s, Key::end);  // full screen 60 Hz
    s.handle(key(Key::tab));
    press(s, Key::backspace, 3);
    type(s, "800");
    s.handle(key(Key::tab));
    press(s, Key::backspace, 3);  // height left empty: not valid
    s.handle(key(Key::escape));
    EXPECT_EQ(s.outcome(), Outcome::cancel);
    EXPECT_EQ(s.mode_id(), 0x00210000u);
    EXPECT_EQ(s.frame_width(), 800);
    EXPECT_EQ(s.frame_height(), 256);  // the value delivered before
    s.open();
    EXPECT_EQ(s.selected_row(), 29);
    EXPECT_EQ(s.width_text(), "800");
    EXPECT_EQ(s.height_text(), "");
    EXPECT_FALSE(s.height_marked());
}

// set_choice() is called before open() here, and the choice must be both shown and delivered.
TEST(ScreenModeRequester, SetChoiceIsWhatTheNextOpeningShowsAndDelivers) {
    ScreenModeRequesterState s;
    s.set_choice(0x00200002u, 640, 480);  // window at scale 2, 60 Hz
    s.open();
    EXPECT_EQ(s.selected_row(), 22);
    EXPECT_EQ(s.width_text(), "640");
    EXPECT_EQ(s.height_text(), "480");
    s.handle(key(Key::escape));  // Cancel keeps the choice shown
    EXPECT_EQ(s.outcome(), Outcome::cancel);
    EXPECT_EQ(s.mode_id(), 0x00200002u);
    EXPECT_EQ(s.frame_width(), 640);
    EXPECT_EQ(s.frame_height(), 480);
    // A mode the list does not hold selects the first row, and delivers it.
    s.set_choice(0x12345678u, 100, 200);
    s.open();
    EXPECT_EQ(s.selected_row(), 0);
    EXPECT_EQ(s.top_row(), 0);
    EXPECT_EQ(s.width_text(), "100");
    EXPECT_EQ(s.height_text(), "200");
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.mode_id(), 0u);
    EXPECT_EQ(s.frame_width(), 100);
    EXPECT_EQ(s.frame_height(), 200);
}

// The choice runs from 0 to 3 and wraps both ways. From 1, two steps left go through 0 to 3, and
// the space bar then steps forward to 0 again. A click on the box also steps forward by one.
TEST(ScreenModeRequester, OverscanChoiceCyclesAndIsKept) {
    ScreenModeRequesterState s;
    s.open();
    EXPECT_EQ(s.overscan(), 0);
    // Shift and Tab from the list wrap backwards to the last stop in the focus order.
    s.handle(key(Key::tab, true));
    EXPECT_EQ(s.focus(), Focus::overscan);
    s.handle(key(Key::right));
    EXPECT_EQ(s.overscan(), 1);
    s.handle(key(Key::left));
    s.handle(key(Key::left));
    EXPECT_EQ(s.overscan(), 3);
    s.handle(Event::character(' '));
    EXPECT_EQ(s.overscan(), 0);
    const Rect& o = ScreenModeRequesterState::overscan_box;
    s.handle(Event::mouse_press(centre_x(o), centre_y(o)));
    EXPECT_EQ(s.overscan(), 1);
    EXPECT_STREQ(ScreenModeRequesterState::overscan_name(1), "Graphics size");
    s.handle(key(Key::enter));
    EXPECT_EQ(s.mode_id(), 0u);  // the choice changes no delivered value
    s.open();
    EXPECT_EQ(s.overscan(), 1);
}

TEST(ScreenModeRequester, MouseSelectsAndDoubleClickAccepts) {
    ScreenModeRequesterState s;
    s.open();
    Rect rows = requester::list_rows_area(ScreenModeRequesterState::list_box);
    int x = rows.x + 30;
    // The list is not scrolled, so the row index times the row height, plus 4 pixels to get inside
    // the row, hits row 9.
    s.handle(Event::mouse_press(x, rows.y + 9 * requester::list_row_height + 4));
    EXPECT_EQ(s.selected_row(), 9);
    EXPECT_EQ(s.outcome(), Outcome::open);
    const Rect& w = ScreenModeRequesterState::width_box;
    // A click near the left edge of the box puts the cursor before the first digit, unlike a Tab,
    // which puts it at the end.
    s.handle(Event::mouse_press(w.x + 3, centre_y(w)));
    EXPECT_EQ(s.focus(), Focus::width);
    type(s, "1");  // cursor at the start: "1320"
    EXPECT_EQ(s.width_text(), "1320");
    // The last argument makes this a double click. One event both selects row 1 and accepts, and
    // the width typed just before is delivered with it.
    s.handle(Event::mouse_press(x, rows.y + 1 * requester::list_row_height + 4, 2));
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.mode_id(), 1u);
    EXPECT_EQ(s.frame_width(), 1320);
}

TEST(ScreenModeRequester, ButtonsAndWheel) {
    ScreenModeRequesterState s;
    s.open();
    const Rect& box = ScreenModeRequesterState::list_box;
    // The wheel must be turned over the list. Scrolling stops when the last row is in view: 30
    // modes less 14 visible rows gives a top row of 16.
    EXPECT_TRUE(s.handle(Event::mouse_wheel(centre_x(box), centre_y(box), -10)));
    EXPECT_EQ(s.top_row(), 30 - 14);
    EXPECT_EQ(s.selected_row(), 0);  // scrolling leaves the selection
    s.handle(Event::mouse_press(centre_x(ScreenModeRequesterState::cancel_button),
                                centre_y(ScreenModeRequesterState::cancel_button)));
    EXPECT_EQ(s.outcome(), Outcome::cancel);
    s.open();
    s.handle(Event::mouse_press(centre_x(ScreenModeRequesterState::ok_button),
                                centre_y(ScreenModeRequesterState::ok_button)));
    EXPECT_EQ(s.outcome(), Outcome::ok);
}

// Compares glyph pixels, so the texts must stand at exact positions and in the expected pens.
TEST(ScreenModeRequester, DrawsTheModesAndTheChosenId) {
    ScreenModeRequesterState s;
    s.open();
    // Row 10 is still among the 14 visible rows, so the list does not scroll and the row can be
    // looked for at ten row heights below the top.
    press(s, Key::down, 10);  // best scale 50 Hz
    Canvas c(ScreenModeRequesterState::width, ScreenModeRequesterState::height);
    s.draw(c.bitmap);
    EXPECT_TRUE(c.shows_text(6, 4, "Select screen mode", requester::pen_shine));
    Rect rows = requester::list_rows_area(ScreenModeRequesterState::list_box);
    EXPECT_TRUE(c.shows_text(rows.x + 2, rows.y + 1, "Window, best scale", requester::pen_text));
    // The selected row is written in the shine pen, the others in the text pen.
    EXPECT_TRUE(c.shows_text(rows.x + 2, rows.y + 10 * requester::list_row_height + 1,
                             "Window, best scale 50 Hz", requester::pen_shine));
    const Rect& w = ScreenModeRequesterState::width_box;
    // The id is shown with eight hexadecimal digits, 16 pixels to the right of the width box and
    // level with its text.
    EXPECT_TRUE(c.shows_text(w.x + w.w + 16, w.y + 3, "Mode ID 0x00100000", requester::pen_text));
}

}  // namespace
