// Scripted input: every event kind of the text form, its errors with their
// line numbers, and reading a script file within its size limit.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "host/headless/input_script.h"
#include "support/test_support.h"

namespace {

// parse_input_script with its failure's message in error.
bool parses(const std::string& text, std::vector<host::ScriptedEvent>& out, std::string& error) {
    // The message is copied out before the result is judged, so each call overwrites error, on
    // success too. What out already holds is left in place here, which lets a test check that the
    // parser appends and that a failure adds nothing.
    Status parsed = host::parse_input_script(text, out);
    error = parsed.message();
    return !parsed.failed();
}

using host::InputEvent;
using host::InputKind;
using host::MouseButton;
using host::ScriptedEvent;

// Sets only the fields that belong to its kind; the others keep InputEvent's defaults. expect_same
// compares those as well, so a parser that leaves a stray value in an unrelated field fails the
// test. The builders below work the same way.
InputEvent character(uint16_t code) {
    InputEvent e;
    e.kind = InputKind::character;
    e.code = code;
    return e;
}
InputEvent raw(uint16_t code) {
    InputEvent e;
    e.kind = InputKind::raw_key;
    e.code = code;
    return e;
}
InputEvent button(MouseButton which, bool pressed) {
    InputEvent e;
    e.kind = InputKind::mouse_button;
    e.button = which;
    e.pressed = pressed;
    return e;
}
// Both distances are int32_t although a script line may only carry -32768 to 32767; nothing here
// checks the range.
InputEvent move(int32_t dx, int32_t dy) {
    InputEvent e;
    e.kind = InputKind::mouse_move;
    e.dx = dx;
    e.dy = dy;
    return e;
}
InputEvent quit() {
    InputEvent e;
    e.kind = InputKind::quit;
    return e;
}
InputEvent drop(const std::string& path) {
    InputEvent e;
    e.kind = InputKind::file_drop;
    e.path = path;
    return e;
}

// Compares every field whatever the kind is, since a wanted event holds defaults where its kind
// has no value. The checks are EXPECT, so one call reports all differing fields, and line only
// labels the failure.
void expect_same(const ScriptedEvent& got, uint32_t iteration, const InputEvent& want, const std::string& line) {
    EXPECT_EQ(got.iteration, iteration) << line;
    EXPECT_EQ(got.event.kind, want.kind) << line;
    EXPECT_EQ(got.event.code, want.code) << line;
    EXPECT_EQ(got.event.button, want.button) << line;
    EXPECT_EQ(got.event.pressed, want.pressed) << line;
    EXPECT_EQ(got.event.dx, want.dx) << line;
    EXPECT_EQ(got.event.dy, want.dy) << line;
    EXPECT_EQ(got.event.path, want.path) << line;
}

// Feeds one line per accepted spelling and compares the events in order. The table also holds the
// upper limits: iteration 4294967295 is the largest uint32_t, and raw code 65535 is the largest
// uint16_t, 0xFFFF.
TEST(InputScript, EveryEventKindParses) {
    // Some rows pair up to show a rule. 0x45 and 69 are the same raw code in hexadecimal and
    // decimal, and 0x10 with -0x10 gives 16 and -16. In "2 key #" the mark is a key, so a comment
    // is only recognised at the start of a line. The drop path keeps its inner space but loses the
    // blanks at its end.
    struct Case {
        const char* line;
        uint32_t iteration;
        InputEvent event;
    } cases[] = {
        {"1 key e", 1, character('e')},
        {"2 key #", 2, character('#')},
        {"3 key Esc", 3, character(27)},
        {"3 key Space", 3, character(' ')},
        {"3 key Return", 3, character(13)},
        {"3 key Tab", 3, character(9)},
        {"4 rawkey 0x45", 4, raw(0x45)},
        {"4 rawkey 69", 4, raw(69)},
        {"4 rawkey 0xCC", 4, raw(0xCC)},
        {"4 rawkey 65535", 4, raw(0xFFFF)},
        {"5 rawkey up", 5, raw(0x4C)},
        {"5 rawkey down", 5, raw(0x4D)},
        {"5 rawkey right", 5, raw(0x4E)},
        {"5 rawkey left", 5, raw(0x4F)},
        {"5 rawkey f1", 5, raw(0x50)},
        {"5 rawkey help", 5, raw(0x5F)},
        {"5 rawkey print", 5, raw(0x6D)},
        {"5 rawkey pageup", 5, raw(0x6E)},
        {"5 rawkey pagedown", 5, raw(0x6F)},
        {"5 rawkey home", 5, raw(0x70)},
        {"5 rawkey end", 5, raw(0x71)},
        {"6 button selectdown", 6, button(MouseButton::left, true)},
        {"6 button selectup", 6, button(MouseButton::left, false)},
        {"6 button menudown", 6, button(MouseButton::right, true)},
        {"6 button menuup", 6, button(MouseButton::right, false)},
        {"6 button middledown", 6, button(MouseButton::middle, true)},
        {"6 button middleup", 6, button(MouseButton::middle, false)},
        {"7 move -32768 32767", 7, move(-32768, 32767)},
        {"7 move 0x10 -0x10", 7, move(16, -16)},
        {"8 quit", 8, quit()},
        {"8 drop /tmp/a model.lwo  ", 8, drop("/tmp/a model.lwo")},
        {"  \t9   key   z  \r", 9, character('z')},  // spaces, tabs and a CR around the fields
        {"4294967295 quit", 4294967295u, quit()},
    };
    // All in one script, with comments and blank lines between the events.
    std::string text = "# a script\n\n";
    // Each event is followed by an indented comment and a line of only a space and a tab, so
    // neither may count as an event or need to start in the first column.
    for (const Case& c : cases) text += std::string(c.line) + "\n   # indented comment\n \t\n";
    std::vector<ScriptedEvent> out;
    std::string error;
    ASSERT_TRUE(parses(text, out, error)) << error;
    // This must stop the test on a mismatch: the loop below indexes cases by the size of out and
    // would run past the array if too many events came back.
    ASSERT_EQ(out.size(), std::size(cases));
    for (std::size_t i = 0; i < out.size(); ++i) expect_same(out[i], cases[i].iteration, cases[i].event, cases[i].line);
}

// The iterations run 5, 2, 1 on purpose. Events stay in the order they were read, both across
// calls and within one script, and are not sorted by iteration. Empty and comment-only scripts
// succeed and add nothing.
TEST(InputScript, EventsAreAddedAfterThoseAlreadyHeldInTheirOrder) {
    std::vector<ScriptedEvent> out;
    std::string error;
    ASSERT_TRUE(parses("5 quit\n", out, error));
    ASSERT_TRUE(parses("2 key a\n1 key b", out, error));  // no final line feed
    ASSERT_EQ(out.size(), 3u);
    expect_same(out[0], 5, quit(), "first");
    expect_same(out[1], 2, character('a'), "second");
    expect_same(out[2], 1, character('b'), "third");
    EXPECT_TRUE(parses("", out, error));
    EXPECT_TRUE(parses("# only a comment\n\n", out, error));
    EXPECT_EQ(out.size(), 3u);
}

// Covers each refusal message and the two promises made on failure: the line is named by its
// number, and out stays as it was.
TEST(InputScript, ABadLineIsNamedByItsNumberAndNothingIsAdded) {
    struct Case {
        const char* line;
        const char* error;
    } cases[] = {
        {"0 key a", "the iteration must be a number from 1"},
        {"-1 key a", "the iteration must be a number from 1"},
        {"x key a", "the iteration must be a number from 1"},
        {"1x key a", "the iteration must be a number from 1"},
        {"4294967296 key a", "the iteration must be a number from 1"},
        {"1 key", "key needs one character"},
        {"1 key a b", "key needs one character"},
        {"1 key esc", "unknown key 'esc'"},
        {"1 key ab", "unknown key 'ab'"},
        {"1 key a b c", "too many fields"},
        {"1 rawkey", "rawkey needs one code"},
        {"1 rawkey 1 2", "rawkey needs one code"},
        {"1 rawkey 0x10000", "bad raw key code '0x10000'"},
        {"1 rawkey -1", "bad raw key code '-1'"},
        {"1 rawkey Up", "bad raw key code 'Up'"},
        {"1 button", "unknown button ''"},
        {"1 button left", "unknown button 'left'"},
        {"1 button selectdown x", "unknown button 'selectdown'"},
        {"1 move", "move needs two numbers from -32768 to 32767"},
        {"1 move 1", "move needs two numbers from -32768 to 32767"},
        {"1 move 32768 0", "move needs two numbers from -32768 to 32767"},
        {"1 move 0 -32769", "move needs two numbers from -32768 to 32767"},
        {"1 move a b", "move needs two numbers from -32768 to 32767"},
        {"1 quit now", "quit takes nothing more"},
        {"1 drop  ", "drop needs a file name"},
        {"1 jump", "unknown event kind 'jump' (key, rawkey, button, move, quit or drop)"},
        {"1", "unknown event kind '' (key, rawkey, button, move, quit or drop)"},
    };
    for (const Case& c : cases) {
        // Good lines, a comment and a blank line first: they count as lines.
        std::string text = "1 key a\n# comment\n\n2 quit\n" + std::string(c.line) + "\n3 key b\n";
        // One event is already held, marked with iteration 42. After the failure it must be the
        // only one: neither the good lines before the bad one nor the line after it may leave an
        // event behind.
        std::vector<ScriptedEvent> out(1);
        out[0].iteration = 42;
        std::string error;
        EXPECT_FALSE(parses(text, out, error)) << c.line;
        EXPECT_EQ(error, std::string("line 5: ") + c.error) << c.line;
        ASSERT_EQ(out.size(), 1u) << c.line;
        EXPECT_EQ(out[0].iteration, 42u) << c.line;
    }
}

// GoogleTest builds a new fixture object for each test, so every test gets its own folder, an
// empty event list and an empty error.
class InputScriptFile : public ::testing::Test {
protected:
    // Clears out first, because reading may append as parsing does. After a failed read an empty
    // out therefore means that this call added nothing, whatever the call before it delivered.
    bool read(const std::string& path) {
        out.clear();
        Status read = host::read_input_script(path, out);
        error = read.message();
        return !read.failed();
    }
    test::TempDir dir;
    std::vector<ScriptedEvent> out;
    std::string error;
};

TEST_F(InputScriptFile, ReadsAndParsesTheFile) {
    std::string path = dir.file("run.script");
    test::write_file(path, "# two events\n2 key p\n3 quit\n");
    ASSERT_TRUE(read(path)) << error;
    ASSERT_EQ(out.size(), 2u);
    expect_same(out[0], 2, character('p'), "p");
    expect_same(out[1], 3, quit(), "quit");
    // A bad line is reported with the file's name.
    test::write_file(path, "2 key p\n3 jump\n");
    // The first line is good, yet its event must not be delivered either. The message is the
    // parser's own text with the path and a colon in front.
    EXPECT_FALSE(read(path));
    EXPECT_EQ(error, path + ": line 2: unknown event kind 'jump' (key, rawkey, button, move, quit or drop)");
    EXPECT_TRUE(out.empty());
}

// Each case must fail while opening, with the path and the reason in the message and no events
// delivered.
TEST_F(InputScriptFile, WhatCannotBeOpenedIsRefusedWithTheReason) {
    std::string fifo = dir.file("fifo");
    // Without the FIFO in place the third case would only meet a missing file, so the test stops
    // here if it cannot be made.
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    // The paths are built at run time, so the struct owns them as std::string; a const char* into
    // a temporary path would dangle.
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {dir.file("missing.script"), "No such file or directory"},
        {dir.path(), "is a folder"},
        {fifo, "is a FIFO"},  // refused at once, not waiting for a writer
    };
    for (const Case& c : cases) {
        EXPECT_FALSE(read(c.path)) << c.path;
        EXPECT_EQ(error, "cannot read input script " + c.path + ": " + c.reason);
        EXPECT_TRUE(out.empty());
    }
}

// Checks both sides of the limit, then two inputs that would be costly or impossible to read to
// their end.
TEST_F(InputScriptFile, SixteenMebibytesAreReadAndOneByteMoreIsRefused) {
    // The refusal messages spell out "16 MiB", so the constant is pinned to that number.
    ASSERT_EQ(host::max_input_script_bytes, std::size_t{16} * 1024 * 1024);
    // A script of exactly the limit: one event, then blanks.
    std::string path = dir.file("big.script");
    // The event line takes 7 bytes and the closing line feed 1, so 16777216 - 7 - 1 = 16777208
    // blanks bring the text to exactly 16777216 bytes. The added line feed further down makes it
    // one byte too long.
    std::string text = "1 quit\n";
    text += std::string(host::max_input_script_bytes - text.size() - 1, ' ') + "\n";
    test::write_file(path, text);
    ASSERT_TRUE(read(path)) << error;
    EXPECT_EQ(out.size(), 1u);
    test::write_file(path, text + "\n");
    EXPECT_FALSE(read(path));
    EXPECT_EQ(error, "input script " + path + " is larger than 16 MiB");
    EXPECT_TRUE(out.empty());

    // A sparse file of a gibibyte and an endless device stop at the limit.
    std::string sparse = dir.file("sparse.script");
    test::write_file(sparse, "");
    // Extends the empty file to 1073741824 bytes that read as zeros, without writing them.
    ASSERT_EQ(truncate(sparse.c_str(), off_t{1} << 30), 0);
    EXPECT_FALSE(read(sparse));
    EXPECT_EQ(error, "input script " + sparse + " is larger than 16 MiB");
    // This device never reports an end of file, so the refusal has to come from counting the bytes
    // as they are read.
    EXPECT_FALSE(read("/dev/zero"));
    EXPECT_EQ(error, "input script /dev/zero is larger than 16 MiB");
}

}  // namespace
