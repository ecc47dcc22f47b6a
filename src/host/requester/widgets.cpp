/*
 * Holds the editing state of a text line and the selection state of a scrolling list, and paints
 * both into a bitmap. Text edits and cursor moves end in follow_cursor, which brings the visible
 * part of the text back in line with the cursor; the drawing code relies on that and changes no
 * state. The list knows only counts and indexes, never the entries, so its owner paints the rows
 * into the rectangle that draw_list_box returns.
 */
#include "host/requester/widgets.h"

#include <algorithm>

#include "host/font8x8.h"

namespace requester {

// ---- TextField ---------------------------------------------------------------

TextField::TextField(std::size_t max_length, bool digits_only, int visible_columns)
    : max_length_(max_length), digits_only_(digits_only), columns_(std::max(visible_columns, 1)) {}

void TextField::set_text(std::string_view text) {
    std::string kept;
    for (char c : text) {
        if (kept.size() >= max_length_) break;
        // Stops at the first other character instead of skipping it: "12a4" becomes "12", not
        // "124".
        if (digits_only_ && (c < '0' || c > '9')) break;
        kept.push_back(c);
    }
    // Compared before the move below replaces the old text; setting the same text again leaves the
    // revision as it was.
    if (kept != text_) ++revision_;
    text_ = std::move(kept);
    cursor_ = text_.size();
    scroll_ = 0;
    follow_cursor();
}

bool TextField::key(Key k) {
    switch (k) {
        case Key::left:
            if (cursor_ > 0) --cursor_;
            break;
        case Key::right:
            if (cursor_ < text_.size()) ++cursor_;
            break;
        case Key::home:
            cursor_ = 0;
            break;
        case Key::end:
            cursor_ = text_.size();
            break;
        case Key::backspace:
            if (cursor_ > 0) {
                text_.erase(cursor_ - 1, 1);
                --cursor_;
                ++revision_;
            }
            break;
        case Key::del:
            if (cursor_ < text_.size()) {
                text_.erase(cursor_, 1);
                ++revision_;
            }
            break;
        default:
            // Returns with nothing changed, leaving the key free for the caller to use.
            return false;
    }
    follow_cursor();
    return true;
}

bool TextField::character(char c) {
    // Printable ASCII only. Bytes above 127 are refused whether char is signed (negative, below
    // 32) or unsigned (above 126).
    if (c < 32 || c > 126) return false;
    if (digits_only_ && (c < '0' || c > '9')) return false;
    if (text_.size() >= max_length_) return false;
    text_.insert(cursor_, 1, c);
    ++cursor_;
    ++revision_;
    follow_cursor();
    return true;
}

void TextField::click(int column) {
    // A negative column is raised to 0 before the cast, which would otherwise turn it into a huge
    // position and send the cursor to the end.
    std::size_t at = scroll_ + static_cast<std::size_t>(std::max(column, 0));
    cursor_ = std::min(at, text_.size());
    follow_cursor();
}

// Keeps scroll_ <= cursor_ < scroll_ + columns_. The cursor may stand after the last character, so
// the text needs size + 1 cells: 8 characters in 5 columns with the cursor at the end give scroll
// 4, showing the last 4 characters and the cursor cell.
void TextField::follow_cursor() {
    std::size_t cols = static_cast<std::size_t>(columns_);
    if (cursor_ < scroll_) scroll_ = cursor_;
    if (cursor_ >= scroll_ + cols) scroll_ = cursor_ - cols + 1;
    // Never leave empty cells at the right while text is hidden at the left.
    if (text_.size() + 1 <= cols) {
        scroll_ = 0;
    } else if (scroll_ > text_.size() + 1 - cols) {
        scroll_ = text_.size() + 1 - cols;
    }
}

void TextField::draw(Bitmap& bitmap, const Rect& box, bool focused, bool marked) const {
    uint8_t inside = marked ? pen_text : pen_fill;
    uint8_t ink = marked ? pen_shine : pen_text;
    fill_rect(bitmap, box, inside);
    if (focused) {
        draw_frame(bitmap, box, pen_text, pen_text);
    } else {
        draw_frame(bitmap, box, pen_shadow, pen_shine);
    }
    int text_x = box.x + 2;
    int text_y = box.y + (box.h - font_height) / 2 + 1;
    std::string_view shown(text_);
    shown = shown.substr(std::min(scroll_, text_.size()));
    draw_text(bitmap, text_x, text_y, shown, ink, columns_);
    if (focused) {
        int cell = static_cast<int>(cursor_ - scroll_);
        Rect cursor_cell{text_x + cell * font_width, text_y - 1, font_width, font_height + 1};
        fill_rect(bitmap, cursor_cell, ink);
        // The filled cell has covered its character, so that one is drawn again in the background
        // pen; at the end of the text there is none to redraw.
        if (cursor_ < text_.size()) {
            draw_text(bitmap, cursor_cell.x, text_y, std::string_view(&text_[cursor_], 1), inside);
        }
    }
}

// ---- ListView ----------------------------------------------------------------

void ListView::set_count(int count) {
    // The view returns to the top before select runs, so a surviving selection scrolls it only as
    // far as needed: row 20 with 14 visible rows gives top 7.
    count_ = std::max(count, 0);
    if (selected_ >= count_) selected_ = -1;
    top_ = 0;
    if (selected_ >= 0) select(selected_);
}

void ListView::select(int index) {
    if (index < 0 || count_ == 0) {
        selected_ = -1;
        return;
    }
    // Indexes past the end land on the last entry, which lets Down and Page Down add without
    // checking.
    selected_ = std::min(index, count_ - 1);
    if (selected_ < top_) top_ = selected_;
    if (selected_ >= top_ + rows_) top_ = selected_ - rows_ + 1;
    clamp_top();
}

bool ListView::key(Key k) {
    int from = selected_;
    switch (k) {
        case Key::up:
            // With nothing selected, the first movement key picks entry 0; in an empty list select
            // turns that back into -1.
            select(from < 0 ? 0 : std::max(from - 1, 0));
            return true;
        case Key::down:
            select(from < 0 ? 0 : from + 1);
            return true;
        case Key::page_up:
            select(from < 0 ? 0 : std::max(from - rows_, 0));
            return true;
        case Key::page_down:
            select(from < 0 ? 0 : from + rows_);
            return true;
        case Key::home:
            select(0);
            return true;
        case Key::end:
            select(count_ - 1);
            return true;
        default:
            return false;
    }
}

void ListView::scroll(int delta_rows) {
    top_ += delta_rows;
    clamp_top();
}

bool ListView::wheel(const Event& event, const Rect& box) {
    if (!box.contains(event.x, event.y)) return false;
    // A positive wheel value moves towards the start of the list.
    scroll(-3 * event.wheel);
    return true;
}

int ListView::index_at_row(int row) const {
    if (row < 0 || row >= rows_) return -1;
    int index = top_ + row;
    return index < count_ ? index : -1;
}

void ListView::clamp_top() {
    // A list shorter than its view gets a limit of 0, so it cannot scroll.
    top_ = std::min(top_, std::max(count_ - rows_, 0));
    top_ = std::max(top_, 0);
}

// ---- list box ----------------------------------------------------------------

Rect list_rows_area(const Rect& box) {
    // The scroll bar's width is set aside even when no bar is drawn, so rows keep their width as
    // the count changes: a box 312 wide leaves 303.
    return {box.x + 2, box.y + 2, box.w - 4 - list_scrollbar_width - 1, box.h - 4};
}

Rect draw_list_box(Bitmap& bitmap, const Rect& box, const ListView& list, bool focused) {
    fill_rect(bitmap, box, pen_fill);
    if (focused) {
        draw_frame(bitmap, box, pen_text, pen_text);
    } else {
        draw_frame(bitmap, box, pen_shadow, pen_shine);
    }
    Rect rows = list_rows_area(box);
    if (list.count() > list.rows()) {
        Rect track{box.x + box.w - 2 - list_scrollbar_width, box.y + 2, list_scrollbar_width,
                   box.h - 4};
        fill_rect(bitmap, track, pen_background);
        // With a 140-pixel track, 14 rows and 30 entries, the knob is 65 high and has 75 pixels to
        // move in; top 8 of 16 puts it 37 down, and top 16 at the very bottom.
        int knob_h = std::max(track.h * list.rows() / list.count(), 4);
        int span = track.h - knob_h;
        int travel = list.count() - list.rows();
        int knob_y = track.y + (travel > 0 ? span * list.top() / travel : 0);
        fill_rect(bitmap, {track.x, knob_y, track.w, knob_h}, pen_shadow);
    }
    return rows;
}

}  // namespace requester
