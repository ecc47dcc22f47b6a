// The two controls the requesters are built from: a one-line text field and
// a scrolling list with one selected row.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include "host/requester/draw.h"
#include "host/requester/event.h"

namespace requester {

class TextField {
public:
    // visible_columns: characters that fit in the field's box.
    TextField(std::size_t max_length, bool digits_only, int visible_columns);

    const std::string& text() const { return text_; }
    // Replaces the text (cut to the maximum length, and for a digits-only
    // field to its leading digits); the cursor goes to the end.
    void set_text(std::string_view text);
    std::size_t cursor() const { return cursor_; }
    std::size_t scroll() const { return scroll_; }
    // Counts the changes of the text, so a caller can tell that it was edited.
    uint32_t revision() const { return revision_; }

    // Left, Right, Home, End, Backspace and Delete; true when the key is one of
    // these (the field takes it even where it changes nothing).
    bool key(Key k);
    // Inserts at the cursor; false when refused (field full, or not a digit in
    // a digits-only field).
    bool character(char c);
    // Puts the cursor under a visible column (0 = the box's first cell).
    void click(int column);

    // The box, its text scrolled so that the cursor shows, the cursor as an
    // inverted cell when focused; a marked field is drawn dark.
    void draw(Bitmap& bitmap, const Rect& box, bool focused, bool marked) const;

private:
    void follow_cursor();

    std::string text_;
    std::size_t cursor_ = 0;
    std::size_t scroll_ = 0;
    std::size_t max_length_;
    bool digits_only_;
    int columns_;
    uint32_t revision_ = 0;
};

class ListView {
public:
    explicit ListView(int visible_rows) : rows_(visible_rows) {}

    int count() const { return count_; }
    int selected() const { return selected_; }  // -1: nothing selected
    int top() const { return top_; }             // index shown in the first row
    int rows() const { return rows_; }

    // New number of entries: the selection is cleared when it falls outside,
    // the view moved back to the start.
    void set_count(int count);
    // Selects an index (-1 clears), clamped to the entries, scrolled into view.
    void select(int index);
    // Up/Down/PageUp/PageDown/Home/End; true when the key is one of these.
    bool key(Key k);
    // Moves the view by whole rows without changing the selection.
    void scroll(int delta_rows);
    // A wheel event over the list's box scrolls it, three rows a notch; true
    // when the event was over the box (and so used).
    bool wheel(const Event& event, const Rect& box);
    // The entry shown in a visible row, or -1.
    int index_at_row(int row) const;

private:
    void clamp_top();

    int rows_;
    int count_ = 0;
    int selected_ = -1;
    int top_ = 0;
};

// The shared look of a list box: recessed frame, light inside, and a thin
// scroll bar on the right when the entries do not all fit. Returns the rows'
// area (where the caller draws each row, `row_height` pixels apart).
Rect draw_list_box(Bitmap& bitmap, const Rect& box, const ListView& list, bool focused);
constexpr int list_row_height = 10;
constexpr int list_scrollbar_width = 4;
// The rows' area of a list box, as draw_list_box lays it out.
Rect list_rows_area(const Rect& box);

}  // namespace requester
