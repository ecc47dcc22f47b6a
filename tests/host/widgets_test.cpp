/*
 * Checks the editing, scrolling and selection rules of TextField and ListView by calling them
 * directly and reading back their state. Text-field edits are table-driven: a FieldCase gives the
 * starting text and a script of Steps, which one parameterized test replays on a fresh field
 * before comparing text and cursor. The other tests take a widget through a series of calls, so
 * the order of the lines matters: an expectation can depend on the scroll or selection left by
 * earlier ones.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/requester/widgets.h"

namespace {

using requester::Key;
using requester::ListView;
using requester::TextField;

// A step of a text-field script: a key, or characters typed.
struct Step {
    // Ignored when chars is set, because the replay loop looks at chars first.
    Key key;
    const char* chars = nullptr;
};
// Key::enter only fills the slot here; it is never sent to the field.
Step typed(const char* chars) { return {Key::enter, chars}; }

struct FieldCase {
    // Becomes part of the GoogleTest test name, so it must be unique in the table and hold only
    // letters, digits and underscores.
    const char* name;
    std::size_t max_length;
    bool digits;
    const char* start;
    std::vector<Step> steps;
    const char* text;
    std::size_t cursor;
};

class TextFieldEditing : public ::testing::TestWithParam<FieldCase> {};

TEST_P(TextFieldEditing, GivesTextAndCursor) {
    const FieldCase& c = GetParam();
    TextField field(c.max_length, c.digits, 10);
    field.set_text(c.start);
    for (const Step& step : c.steps) {
        if (step.chars) {
            for (const char* p = step.chars; *p; ++p) field.character(*p);
        } else {
            // A key that changes nothing must still be reported as taken, such as backspace at
            // cursor 0.
            EXPECT_TRUE(field.key(step.key));
        }
    }
    EXPECT_EQ(field.text(), c.text);
    EXPECT_EQ(field.cursor(), c.cursor);
}

// Letters are handled differently by the two ways in: typing "a0-" after "32" skips the refused
// characters and gives "320", while set_text("64x48") stops at the x and gives "64", not "6448".
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldEditing,
    ::testing::Values(
        FieldCase{"TypeAtEnd", 20, false, "ab", {{Key::end}, typed("cd")}, "abcd", 4},
        FieldCase{"InsertAfterHome", 20, false, "bc", {{Key::home}, typed("a")}, "abc", 1},
        FieldCase{"InsertInMiddle", 20, false, "ac", {{Key::left}, typed("b")}, "abc", 2},
        FieldCase{"BackspaceAtStartDoesNothing", 20, false, "ab", {{Key::home}, {Key::backspace}}, "ab", 0},
        FieldCase{"BackspaceRemovesLeft", 20, false, "abc", {{Key::left}, {Key::backspace}}, "ac", 1},
        FieldCase{"DeleteRemovesUnderCursor", 20, false, "abc", {{Key::home}, {Key::del}}, "bc", 0},
        FieldCase{"DeleteAtEndDoesNothing", 20, false, "abc", {{Key::del}}, "abc", 3},
        FieldCase{"RightStopsAtEnd", 20, false, "ab", {{Key::right}, {Key::right}}, "ab", 2},
        FieldCase{"LeftStopsAtStart", 20, false, "ab", {{Key::home}, {Key::left}}, "ab", 0},
        FieldCase{"FullFieldRefusesMore", 4, false, "abc", {typed("xyz")}, "abcx", 4},
        FieldCase{"DigitsOnlyRefusesLetters", 5, true, "32", {typed("a0-")}, "320", 3},
        FieldCase{"SetTextCutToDigits", 5, true, "64x48", {}, "64", 2},
        FieldCase{"SetTextCutToLength", 3, false, "abcdef", {}, "abc", 3}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(TextField, ScrollsToKeepTheCursorVisible) {
    TextField field(100, false, 8);
    field.set_text("0123456789abcdef");  // cursor at 16, 8 columns
    EXPECT_EQ(field.scroll(), 9u);       // cells 9..16 show, the cursor cell last
    field.key(Key::home);
    EXPECT_EQ(field.scroll(), 0u);
    // Home has brought the scroll back to 0, so column 5 is also text position 5.
    field.click(5);
    EXPECT_EQ(field.cursor(), 5u);
    field.click(40);  // beyond the text: to its end
    EXPECT_EQ(field.cursor(), 16u);
    field.set_text("short");
    EXPECT_EQ(field.scroll(), 0u);
}

TEST(TextField, RevisionCountsOnlyChanges) {
    TextField field(10, false, 10);
    field.set_text("ab");
    uint32_t r = field.revision();
    // The cursor goes from 2 to 1 to 0, and these moves must not count as changes.
    field.key(Key::left);
    field.key(Key::home);
    field.key(Key::backspace);  // nothing to the left
    EXPECT_EQ(field.revision(), r);
    field.character('x');
    EXPECT_NE(field.revision(), r);
}

TEST(TextField, OtherKeysAreNotTaken) {
    TextField field(10, false, 10);
    for (Key k : {Key::up, Key::down, Key::tab, Key::enter, Key::escape, Key::page_up}) {
        EXPECT_FALSE(field.key(k));
    }
}

TEST(ListView, KeysMoveTheSelectionWithinTheEntries) {
    ListView list(4);
    list.set_count(10);
    EXPECT_EQ(list.selected(), -1);
    list.key(Key::down);  // from nothing: the first
    EXPECT_EQ(list.selected(), 0);
    list.key(Key::up);
    EXPECT_EQ(list.selected(), 0);
    // A page is the four visible rows: 0 + 4 = 4, and top becomes 4 - 4 + 1 = 1.
    list.key(Key::page_down);
    EXPECT_EQ(list.selected(), 4);
    EXPECT_EQ(list.top(), 1);  // scrolled so that 4 is the last visible row
    list.key(Key::end);
    EXPECT_EQ(list.selected(), 9);
    EXPECT_EQ(list.top(), 6);
    list.key(Key::page_down);
    EXPECT_EQ(list.selected(), 9);
    // 9 - 4 = 5 lies above the current top of 6, so the list scrolls up just enough to make 5 the
    // first row.
    list.key(Key::page_up);
    EXPECT_EQ(list.selected(), 5);
    EXPECT_EQ(list.top(), 5);
    list.key(Key::home);
    EXPECT_EQ(list.selected(), 0);
    EXPECT_EQ(list.top(), 0);
    EXPECT_FALSE(list.key(Key::left));
}

TEST(ListView, ScrollAndRowsStayInRange) {
    ListView list(4);
    list.set_count(6);
    // The last full page of six entries starts at 6 - 4 = 2, which puts entry 2 + 3 = 5 in the
    // bottom row.
    list.scroll(10);
    EXPECT_EQ(list.top(), 2);
    EXPECT_EQ(list.index_at_row(3), 5);
    EXPECT_EQ(list.index_at_row(4), -1);
    list.scroll(-10);
    EXPECT_EQ(list.top(), 0);
    // Row 2 is still within the four visible rows, but there is no third entry to fill it.
    list.set_count(2);
    EXPECT_EQ(list.index_at_row(2), -1);
    EXPECT_EQ(list.index_at_row(-1), -1);
}

TEST(ListView, EmptyListSelectsNothing) {
    ListView list(4);
    list.set_count(0);
    for (Key k : {Key::down, Key::up, Key::end, Key::home, Key::page_down}) {
        list.key(k);
        EXPECT_EQ(list.selected(), -1);
    }
    list.set_count(3);
    list.select(2);
    list.set_count(2);  // the selected entry went
    EXPECT_EQ(list.selected(), -1);
}

}  // namespace
