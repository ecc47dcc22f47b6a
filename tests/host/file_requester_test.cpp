/*
 * Drives the file requester's state with key and mouse events and checks its fields, rows, focus
 * and outcome, without opening a window. Each test builds a small temporary drawer, constructs the
 * state on it and calls open(), which reads the drawer and sets the outcome to open. Events then
 * go through handle() until one ends the requester as ok or cancel, after which a new open()
 * starts from the fields as they were left. Drawing is checked separately by rendering into a
 * canvas and looking for text and pen colours.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#include "host/requester/file_requester.h"
#include "host/requester/widgets.h"
#include "requester_support.h"
#include "support/test_support.h"

namespace {

using namespace reqtest;
using requester::FileRequesterState;
using requester::Outcome;
using Focus = FileRequesterState::Focus;

// A drawer with two folders and three files:
//   rows: 0 parent, 1 "maps", 2 "textures", 3 "a.chunky", 4 "b.chunky", 5 "notes.txt"
class FileRequester : public ::testing::Test {
protected:
    // Names are created out of alphabetical order, so the rows the tests expect do not simply
    // repeat the order of creation.
    void SetUp() override {
        namespace fs = std::filesystem;
        fs::create_directory(dir.file("textures"));
        fs::create_directory(dir.file("maps"));
        test::write_file(dir.file("textures/sky.chunky"), "x");
        for (const char* f : {"b.chunky", "a.chunky", "notes.txt"}) test::write_file(dir.file(f), "x");
    }
    // The parent row is not part of entries(), so rows below it are shifted by one: with a parent,
    // row 3 is entries()[2]. The range check turns a selection of -1 into a readable mismatch
    // instead of an index out of bounds.
    std::string entry_name(const FileRequesterState& s, int row) {
        if (row < 0 || row >= s.row_count()) return "<no row>";
        if (s.has_parent_entry() && row == 0) return "/";
        return s.entries()[static_cast<std::size_t>(row - (s.has_parent_entry() ? 1 : 0))].name;
    }
    // The pixel row of a visible list row's centre.
    int row_y(const FileRequesterState& s, int row) {
        Rect rows = requester::list_rows_area(FileRequesterState::list_box);
        // Counts from the first visible row, so after scrolling the same row has another y. The
        // result lies inside the list only while the row is visible; the 4 puts it near the middle
        // of a row.
        return rows.y + (row - s.top_row()) * requester::list_row_height + 4;
    }
    int row_x() { return requester::list_rows_area(FileRequesterState::list_box).x + 20; }

    test::TempDir dir;
};

// Row 4 follows from the order parent, two folders, then files by name. Giving the initial file
// selects its row without any key press.
TEST_F(FileRequester, OpensOnTheDrawerWithTheInitialFileSelected) {
    FileRequesterState s(dir.path(), "b.chunky");
    s.open();
    EXPECT_EQ(s.outcome(), Outcome::open);
    EXPECT_EQ(s.focus(), Focus::list);
    EXPECT_EQ(s.pattern(), "#?");
    ASSERT_TRUE(s.has_parent_entry());
    ASSERT_EQ(s.row_count(), 6);
    EXPECT_EQ(entry_name(s, 1), "maps");
    EXPECT_EQ(entry_name(s, 2), "textures");
    EXPECT_EQ(entry_name(s, 3), "a.chunky");
    EXPECT_EQ(s.selected_row(), 4);  // b.chunky
}

TEST_F(FileRequester, ReturnOnAFileAcceptsDrawerAndFile) {
    FileRequesterState s(dir.path(), "");
    s.open();
    EXPECT_EQ(s.selected_row(), -1);
    // With nothing selected the first Down lands on row 0, so four presses end on row 3.
    press(s, Key::down, 4);  // parent, maps, textures, a.chunky
    EXPECT_EQ(s.file(), "a.chunky");  // moving onto a file fills the file field
    EXPECT_TRUE(s.handle(key(Key::enter)));
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.drawer(), dir.path());
    EXPECT_EQ(s.file(), "a.chunky");
    // Closed: it takes nothing more.
    EXPECT_FALSE(s.handle(key(Key::down)));
    EXPECT_EQ(s.file(), "a.chunky");
}

TEST_F(FileRequester, ReturnOnAFolderEntersItAndOnTheParentGoesBack) {
    FileRequesterState s(dir.path(), "keep.me");
    s.open();
    // "keep.me" is not in the drawer, so the selection starts at -1 and three presses reach row 2.
    press(s, Key::down, 3);  // textures
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::open);
    EXPECT_EQ(s.drawer(), dir.file("textures"));
    EXPECT_EQ(s.file(), "keep.me");  // folders leave the file field alone
    ASSERT_EQ(s.row_count(), 2);
    EXPECT_EQ(entry_name(s, 1), "sky.chunky");
    // Home selects row 0, which is the parent entry here.
    press(s, Key::home);
    s.handle(key(Key::enter));  // the parent entry
    EXPECT_EQ(s.drawer(), dir.path());
    EXPECT_EQ(s.outcome(), Outcome::open);
    EXPECT_EQ(entry_name(s, s.selected_row()), "textures");  // where it came from
}

// Backspace goes up only while the list has the focus; in a text field it deletes a character.
// Both routes change the drawer without closing the requester.
TEST_F(FileRequester, BackspaceInTheListAndTheParentButtonGoUp) {
    FileRequesterState s(dir.file("textures"), "");
    s.open();
    s.handle(key(Key::backspace));
    EXPECT_EQ(s.drawer(), dir.path());
    s.handle(Event::mouse_press(centre_x(FileRequesterState::parent_button),
                                centre_y(FileRequesterState::parent_button)));
    EXPECT_EQ(s.drawer(), std::filesystem::path(dir.path()).parent_path().string());
}

TEST_F(FileRequester, RootHasNoParentEntry) {
    FileRequesterState s("/", "");
    s.open();
    EXPECT_FALSE(s.has_parent_entry());
    // With no folder above, the key leaves the drawer as it is.
    s.handle(key(Key::backspace));
    EXPECT_EQ(s.drawer(), "/");
}

// Cancelling does not roll back: the drawer entered and the file picked on the way stay in the
// state. Code that must keep its old values on cancel therefore has to look at the outcome before
// it reads the fields.
TEST_F(FileRequester, EscapeCancelsAndKeepsWhatItShowed) {
    FileRequesterState s(dir.path(), "");
    s.open();
    press(s, Key::down, 3);
    s.handle(key(Key::enter));  // into textures
    // Entering a folder clears the selection, so two presses go from -1 to row 1.
    press(s, Key::down, 2);     // parent, sky.chunky
    s.handle(key(Key::escape));
    EXPECT_EQ(s.outcome(), Outcome::cancel);
    EXPECT_EQ(s.drawer(), dir.file("textures"));
    EXPECT_EQ(s.file(), "sky.chunky");
    s.open();  // the next use starts from there
    EXPECT_EQ(s.outcome(), Outcome::open);
    EXPECT_EQ(s.drawer(), dir.file("textures"));
    EXPECT_EQ(entry_name(s, s.selected_row()), "sky.chunky");
}

TEST_F(FileRequester, SetFieldsIsWhatTheNextOpeningShowsAndThePatternStays) {
    FileRequesterState s(dir.path(), "");
    s.open();
    s.handle(key(Key::tab));  // pattern field
    // Two presses remove the default "#?", as the cursor stands at the end of the field.
    press(s, Key::backspace, 2);
    type(s, "*.chunky");
    s.handle(key(Key::escape));
    // Takes only drawer and file, which is why the typed pattern survives. The new fields are
    // checked after open(), which lists the drawer and looks up the file's row.
    s.set_fields(dir.file("textures"), "sky.chunky");
    s.open();
    EXPECT_EQ(s.drawer(), dir.file("textures"));
    EXPECT_EQ(s.file(), "sky.chunky");
    EXPECT_EQ(s.pattern(), "*.chunky");
    EXPECT_EQ(s.focus(), Focus::list);
    ASSERT_EQ(s.row_count(), 2);
    EXPECT_EQ(entry_name(s, s.selected_row()), "sky.chunky");
    // A file the drawer does not hold: shown in its field, nothing selected.
    s.set_fields(dir.path(), "none.chunky");
    s.open();
    EXPECT_EQ(s.drawer(), dir.path());
    EXPECT_EQ(s.file(), "none.chunky");
    EXPECT_EQ(s.selected_row(), -1);
}

// The forward order is list, pattern, drawer, file and back to list. Tests that press Tab a fixed
// number of times depend on it: two presses from the list reach the drawer field.
TEST_F(FileRequester, TabCyclesTheFocusBothWays) {
    FileRequesterState s(dir.path(), "");
    s.open();
    const Focus forward[] = {Focus::pattern, Focus::drawer, Focus::file, Focus::list};
    for (Focus f : forward) {
        s.handle(key(Key::tab));
        EXPECT_EQ(s.focus(), f);
    }
    // The second argument makes it a backward Tab; from the list it wraps round to the last field.
    s.handle(key(Key::tab, true));
    EXPECT_EQ(s.focus(), Focus::file);
    // Cursor keys go back to the list from any field.
    s.handle(key(Key::down));
    EXPECT_EQ(s.focus(), Focus::list);
}

// The list is filtered again as the pattern is edited, without waiting for Return or for the focus
// to move. Folders stay whatever the pattern says, so "*.txt" leaves the parent, two folders and
// one file.
TEST_F(FileRequester, TypingAPatternFiltersTheFilesAtOnce) {
    FileRequesterState s(dir.path(), "");
    s.open();
    s.handle(key(Key::tab));  // pattern field
    press(s, Key::backspace, 2);
    type(s, "*.txt");
    EXPECT_EQ(s.pattern(), "*.txt");
    ASSERT_EQ(s.row_count(), 4);  // parent, two folders, notes.txt
    EXPECT_EQ(entry_name(s, 3), "notes.txt");
    // Five presses delete the five characters of "*.txt".
    press(s, Key::backspace, 5);  // empty pattern: everything
    EXPECT_EQ(s.row_count(), 6);
}

TEST_F(FileRequester, FileFieldTakesTypedNamesAndReturnAccepts) {
    FileRequesterState s(dir.path(), "old");
    s.open();
    // One step backward is the shortest way from the list to the file field.
    s.handle(key(Key::tab, true));  // file field
    EXPECT_EQ(s.focus(), Focus::file);
    press(s, Key::backspace, 3);
    type(s, "new.chunky");
    // The name need not exist in the drawer: Return accepts what was typed, so a new file can be
    // named.
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.file(), "new.chunky");
}

TEST_F(FileRequester, TypedDrawerIsReadWhenTheFieldIsLeft) {
    FileRequesterState s(dir.path(), "");
    s.open();
    s.handle(key(Key::tab));
    s.handle(key(Key::tab));  // drawer field
    // Text goes in at the end of the drawer's path, making it the path of the subfolder.
    type(s, "/textures");
    // A half-typed path usually names no folder, so the old rows stay until the focus moves on.
    EXPECT_EQ(s.row_count(), 6);  // not read yet
    s.handle(key(Key::tab));
    EXPECT_EQ(s.drawer(), dir.file("textures"));
    ASSERT_EQ(s.row_count(), 2);
    EXPECT_EQ(entry_name(s, 1), "sky.chunky");
}

// Return in the drawer field lists that folder and never closes the
// requester; Return in the file field then accepts.
TEST_F(FileRequester, ReturnInTheDrawerFieldListsTheFolder) {
    // The file is not in the starting drawer but in the one typed below.
    FileRequesterState s(dir.path(), "sky.chunky");
    s.open();
    s.handle(key(Key::tab));
    s.handle(key(Key::tab));  // drawer field
    type(s, "/textures");
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::open);
    // Moving the focus on is what lets a second Return accept; staying in the drawer field would
    // only list the folder again.
    EXPECT_EQ(s.focus(), Focus::file);
    ASSERT_EQ(s.row_count(), 2);
    EXPECT_EQ(entry_name(s, 1), "sky.chunky");
    s.handle(key(Key::tab, true));  // back to the drawer, unchanged: Return lists it again
    s.handle(key(Key::enter));
    EXPECT_EQ(s.outcome(), Outcome::open);
    EXPECT_EQ(s.row_count(), 2);
    s.handle(key(Key::enter));  // in the file field
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.drawer(), dir.file("textures"));
    EXPECT_EQ(s.file(), "sky.chunky");
}

// The parent row remains even when the folder cannot be read, so the user has a way out. Such a
// drawer does not block OK either: the fields are handed over as they stand.
TEST_F(FileRequester, UnreadableDrawerShowsOnlyTheParentAndSaysSo) {
    FileRequesterState s(dir.file("gone"), "x");
    s.open();
    EXPECT_FALSE(s.drawer_readable());
    EXPECT_EQ(s.row_count(), 1);
    Canvas c(FileRequesterState::width, FileRequesterState::height);
    s.draw(c.bitmap);
    EXPECT_TRUE(c.shows_text(8, FileRequesterState::message_y, "Cannot read this drawer",
                             requester::pen_text));
    s.handle(key(Key::enter));  // nothing selected: OK with what the fields hold
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.drawer(), dir.file("gone"));
}

// The search ignores case and wraps round: after "n" selects row 5, "T" finds nothing below it and
// goes on from the top to "textures" on row 2.
TEST_F(FileRequester, CharacterInTheListJumpsToTheNextEntryWithIt) {
    FileRequesterState s(dir.path(), "");
    s.open();
    type(s, "n");
    EXPECT_EQ(entry_name(s, s.selected_row()), "notes.txt");
    EXPECT_EQ(s.file(), "notes.txt");
    type(s, "T");
    EXPECT_EQ(entry_name(s, s.selected_row()), "textures");
}

TEST_F(FileRequester, MouseSelectsEntersAndAccepts) {
    FileRequesterState s(dir.path(), "");
    s.open();
    // A single press selects the row and fills the file field, but leaves the requester open.
    EXPECT_TRUE(s.handle(Event::mouse_press(row_x(), row_y(s, 4))));
    EXPECT_EQ(s.selected_row(), 4);
    EXPECT_EQ(s.file(), "b.chunky");
    EXPECT_EQ(s.outcome(), Outcome::open);
    // The last argument is the click count; two clicks act like Return on the row, entering a
    // folder or accepting a file.
    s.handle(Event::mouse_press(row_x(), row_y(s, 1), 2));  // double click on "maps"
    EXPECT_EQ(s.drawer(), dir.file("maps"));
    // "maps" is empty, so the parent is its only row.
    s.handle(Event::mouse_press(row_x(), row_y(s, 0), 2));  // double click on the parent
    EXPECT_EQ(s.drawer(), dir.path());
    s.handle(Event::mouse_press(row_x(), row_y(s, 3), 2));  // double click on a file
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.file(), "a.chunky");
}

TEST_F(FileRequester, MouseOnFieldsAndButtons) {
    FileRequesterState s(dir.path(), "abcdef");
    s.open();
    const Rect& f = FileRequesterState::file_box;
    // Text starts 2 pixels inside the box and each character is 8 wide, so 3 * 8 skips "abc" and
    // the extra pixel falls on the "d". The cursor lands before that letter, and the typed X goes
    // between "c" and "d".
    s.handle(Event::mouse_press(f.x + 2 + 3 * 8 + 1, centre_y(f)));
    EXPECT_EQ(s.focus(), Focus::file);
    type(s, "X");
    EXPECT_EQ(s.file(), "abcXdef");
    // Right button and presses on bare background are not used.
    EXPECT_FALSE(s.handle(Event::mouse_press(centre_x(FileRequesterState::ok_button),
                                             centre_y(FileRequesterState::ok_button), 1, 3)));
    EXPECT_FALSE(s.handle(Event::mouse_press(100, FileRequesterState::message_y + 2)));
    EXPECT_FALSE(s.handle(Event::mouse_release(row_x(), row_y(s, 1))));
    s.handle(Event::mouse_press(centre_x(FileRequesterState::cancel_button),
                                centre_y(FileRequesterState::cancel_button)));
    EXPECT_EQ(s.outcome(), Outcome::cancel);
    // Opening again after the cancel keeps the edited name, which OK then accepts.
    s.open();
    s.handle(Event::mouse_press(centre_x(FileRequesterState::ok_button),
                                centre_y(FileRequesterState::ok_button)));
    EXPECT_EQ(s.outcome(), Outcome::ok);
    EXPECT_EQ(s.file(), "abcXdef");
}

TEST_F(FileRequester, LongDrawerScrollsWithWheelAndKeys) {
    // Adds "f100" to "f129". With the parent, two folders and three files that makes 36 rows, more
    // than the list can show at once.
    for (int i = 0; i < 30; ++i) {
        char name[16];
        std::snprintf(name, sizeof name, "f%d", 100 + i);
        test::write_file(dir.file(name), "x");
    }
    FileRequesterState s(dir.path(), "");
    s.open();
    ASSERT_EQ(s.row_count(), 36);
    const Rect& box = FileRequesterState::list_box;
    // Negative steps scroll down, three rows for each: two steps move the top from 0 to 6.
    EXPECT_TRUE(s.handle(Event::mouse_wheel(centre_x(box), centre_y(box), -2)));
    EXPECT_EQ(s.top_row(), 6);
    EXPECT_FALSE(s.handle(Event::mouse_wheel(10, 250, -2)));  // outside the list
    // Five steps up would be 15 rows, but only 6 lie above, so the top stops at 0.
    s.handle(Event::mouse_wheel(centre_x(box), centre_y(box), 5));
    EXPECT_EQ(s.top_row(), 0);
    press(s, Key::end);
    EXPECT_EQ(s.selected_row(), 35);
    // The list shows 14 rows, so the last full page begins at row 22. Selecting a row by key
    // scrolls it into view.
    EXPECT_EQ(s.top_row(), 36 - 14);
}

TEST_F(FileRequester, DrawsTitleFieldsAndTheSelectedRow) {
    FileRequesterState s(dir.path(), "a.chunky");
    s.set_title("Select Ombix_envmap.chunky file");
    s.open();
    Canvas c(FileRequesterState::width, FileRequesterState::height);
    s.draw(c.bitmap);
    EXPECT_TRUE(c.shows_text(6, 4, "Select Ombix_envmap.chunky file", requester::pen_shine));
    EXPECT_EQ(c.count({0, 0, c.bitmap.width, c.bitmap.height}, 0xEE), 0);  // every pixel drawn
    Rect rows = requester::list_rows_area(FileRequesterState::list_box);
    // Row 3 is "a.chunky". Rows are 10 pixels high with text starting 1 pixel down, so the next
    // row's text is at y3 + 11 and that of "maps", row 1, at rows.y + 11.
    int y3 = rows.y + 3 * requester::list_row_height;
    // The selected row (a.chunky) is dark with light text, the others light.
    EXPECT_TRUE(c.shows_text(rows.x + 2, y3 + 1, "a.chunky", requester::pen_shine));
    EXPECT_GT(c.count({rows.x, y3, rows.w, requester::list_row_height}, requester::pen_select), 0);
    EXPECT_TRUE(c.shows_text(rows.x + 2, y3 + 11, "b.chunky", requester::pen_text));
    EXPECT_EQ(c.count({rows.x, y3 + 10, rows.w, requester::list_row_height}, requester::pen_select), 0);
    EXPECT_TRUE(c.shows_text(rows.x + 2, rows.y + 11, "maps", requester::pen_text));
    EXPECT_TRUE(c.shows_text(FileRequesterState::file_box.x + 2, FileRequesterState::file_box.y + 3,
                             "a.chunky", requester::pen_text));
}

}  // namespace
