/*
 * Lets the user pick a display mode from a fixed list and type a frame width and height. A list
 * row is also the index into screen_modes(), so the selected row gives the mode's id directly.
 * While the requester is open, edits live in the list and the two fields; mode_id_, width_ and
 * height_ take them over in try_ok() or cancel(). try_ok() closes only when both sizes parse, and
 * otherwise marks the bad fields and stays open.
 */
#include "host/requester/screenmode_requester.h"

#include <cstdio>

#include "host/font8x8.h"
#include "host/host.h"

namespace requester {

namespace {

// One digit more than the largest side of 4096 needs, so a number that is too big can be typed and
// is then turned down by parse_frame_side().
constexpr std::size_t side_digits = 5;
constexpr int list_rows = (ScreenModeRequesterState::list_box.h - 4) / list_row_height;

// Builds 10 base modes, then repeats them with the 50 Hz flag and again with the 60 Hz flag, 30 in
// all. The scale is the id itself, and the pace is or-ed in: "Window, scale 3 x 50 Hz" is row 13
// with id 3 | mode_pace_50. The copies are made from base because appending to all while looping
// over it could invalidate the loop's iterators.
std::vector<ScreenMode> make_modes() {
    std::vector<ScreenMode> base;
    base.push_back({0, "Window, best scale"});
    for (uint32_t scale = 1; scale <= 8; ++scale) {
        base.push_back({scale, "Window, scale " + std::to_string(scale) + " x"});
    }
    base.push_back({host::mode_fullscreen, "Full screen"});
    std::vector<ScreenMode> all = base;
    for (const ScreenMode& mode : base) all.push_back({mode.id | host::mode_pace_50, mode.name + " 50 Hz"});
    for (const ScreenMode& mode : base) all.push_back({mode.id | host::mode_pace_60, mode.name + " 60 Hz"});
    return all;
}

}  // namespace

const std::vector<ScreenMode>& screen_modes() {
    // Built on the first call and kept for the life of the process, so references to it stay valid
    // and row numbers keep their meaning.
    static const std::vector<ScreenMode> modes = make_modes();
    return modes;
}

// Takes plain decimal digits only: a sign, a space or empty text gives nullopt, while leading
// zeros pass, so "00640" is 640. The upper limit is tested at each digit, but the lower one only
// at the end, because a good number starts small: "640" passes through 6.
std::optional<int32_t> parse_frame_side(std::string_view text) {
    if (text.empty()) return std::nullopt;
    int32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        value = value * 10 + (c - '0');
        if (value > host::max_frame_side) return std::nullopt;  // stops before any overflow
    }
    if (value < host::min_frame_side) return std::nullopt;
    return value;
}

const char* ScreenModeRequesterState::overscan_name(int index) {
    static const char* const names[overscan_count] = {"Text size", "Graphics size",
                                                      "Extreme size", "Maximum size"};
    // C++ remainders keep the sign of the left side, so the count is added and the remainder taken
    // again. With four names, -1 becomes -1 + 4 = 3, the last one.
    return names[(index % overscan_count + overscan_count) % overscan_count];
}

ScreenModeRequesterState::ScreenModeRequesterState()
    : width_field_(side_digits, true, (width_box.w - 4) / font_width),
      height_field_(side_digits, true, (height_box.w - 4) / font_width),
      list_(list_rows) {
    list_.set_count(static_cast<int>(screen_modes().size()));
    // try_ok(), cancel() and draw() index the modes by the selected row without a check, so a row
    // has to be selected from the start.
    list_.select(0);
    width_field_.set_text(std::to_string(width_));
    height_field_.set_text(std::to_string(height_));
}

// Selects the row with this id; an unknown id falls back to row 0, and mode_id_ then takes that
// row's id so that it agrees with the list. The sizes are shown and stored unchecked; a size out
// of range is caught when OK is tried.
void ScreenModeRequesterState::set_choice(uint32_t mode_id, int32_t width, int32_t height) {
    const std::vector<ScreenMode>& modes = screen_modes();
    int row = 0;
    for (std::size_t i = 0; i < modes.size(); ++i)
        if (modes[i].id == mode_id) row = static_cast<int>(i);
    list_.select(row);
    mode_id_ = modes[static_cast<std::size_t>(row)].id;
    width_field_.set_text(std::to_string(width));
    height_field_.set_text(std::to_string(height));
    width_ = width;
    height_ = height;
}

// Keeps the mode, the sizes and the overscan choice from before; only the outcome, the focus and
// the error marks start afresh.
void ScreenModeRequesterState::open() {
    outcome_ = Outcome::open;
    focus_ = Focus::list;
    width_marked_ = false;
    height_marked_ = false;
}

TextField* ScreenModeRequesterState::focused_field() {
    if (focus_ == Focus::width) return &width_field_;
    if (focus_ == Focus::height) return &height_field_;
    return nullptr;
}

// Takes the error mark off the field being edited; the other field keeps its own until it is
// edited or OK is tried again.
void ScreenModeRequesterState::field_edited() {
    if (focus_ == Focus::width) width_marked_ = false;
    if (focus_ == Focus::height) height_marked_ = false;
}

// Parses both sides before storing anything, so a failed try leaves mode_id_, width_ and height_
// untouched. Both bad fields are marked at once, but the focus goes to the first: with width "8"
// and an empty height, both are marked and width gets the focus.
void ScreenModeRequesterState::try_ok() {
    std::optional<int32_t> w = parse_frame_side(width_field_.text());
    std::optional<int32_t> h = parse_frame_side(height_field_.text());
    width_marked_ = !w;
    height_marked_ = !h;
    if (!w || !h) {
        set_focus(!w ? Focus::width : Focus::height);
        return;
    }
    mode_id_ = screen_modes()[static_cast<std::size_t>(list_.selected())].id;
    width_ = *w;
    height_ = *h;
    outcome_ = Outcome::ok;
}

// Keeps what was entered as far as it is valid, each side on its own: with width "800" and an
// empty height, width_ becomes 800 and height_ stays as it was. Because the outcome is cancel,
// Requesters::choose_display_mode() still leaves the caller's mode alone.
void ScreenModeRequesterState::cancel() {
    mode_id_ = screen_modes()[static_cast<std::size_t>(list_.selected())].id;
    if (std::optional<int32_t> w = parse_frame_side(width_field_.text())) width_ = *w;
    if (std::optional<int32_t> h = parse_frame_side(height_field_.text())) height_ = *h;
    outcome_ = Outcome::cancel;
}

bool ScreenModeRequesterState::handle(const Event& event) {
    if (outcome_ != Outcome::open) return false;
    switch (event.kind) {
        case Event::Kind::key:
            return handle_key(event);
        case Event::Kind::character:
            if (TextField* field = focused_field()) {
                // The mark stays when the field refuses the character, but the event counts as
                // used either way.
                if (field->character(event.ch)) field_edited();
                return true;
            }
            if (focus_ == Focus::overscan && event.ch == ' ') {
                overscan_ = (overscan_ + 1) % overscan_count;
                return true;
            }
            return false;
        case Event::Kind::press:
            return handle_press(event);
        case Event::Kind::release:
            return false;
        case Event::Kind::wheel:
            return list_.wheel(event, list_box);
    }
    return false;
}

bool ScreenModeRequesterState::handle_key(const Event& event) {
    TextField* field = focused_field();
    switch (event.key) {
        case Key::escape:
            cancel();
            return true;
        case Key::enter:
            // Return means OK wherever the focus is, as no row here leads anywhere else.
            try_ok();
            return true;
        case Key::tab: {
            static constexpr Focus order[] = {Focus::list, Focus::width, Focus::height,
                                              Focus::overscan};
            // Indexes order by the focus value, so the two must list the stops alike. Shift adds
            // 3, one step back modulo 4: from width, 1 + 3 gives list.
            int at = static_cast<int>(focus_);
            set_focus(order[(at + (event.shift ? 3 : 1)) % 4]);
            return true;
        }
        case Key::up:
        case Key::down:
        case Key::page_up:
        case Key::page_down:
            set_focus(Focus::list);
            list_.key(event.key);
            return true;
        case Key::home:
        case Key::end:
            if (field) {
                // With the focus on overscan the key does nothing, yet it is reported as used.
                field->key(event.key);
            } else if (focus_ == Focus::list) {
                list_.key(event.key);
            }
            return true;
        case Key::left:
        case Key::right:
            if (focus_ == Focus::overscan) {
                // Left adds the count less one instead of subtracting, which keeps the remainder
                // from going negative: with four names, 0 + 3 gives 3.
                int step = event.key == Key::right ? 1 : overscan_count - 1;
                overscan_ = (overscan_ + step) % overscan_count;
                return true;
            }
            if (field) {
                field->key(event.key);
                return true;
            }
            return false;
        case Key::backspace:
        case Key::del:
            if (field) {
                // Comparing revisions tells a real edit from a key that found nothing to delete,
                // which must not clear the error mark.
                uint32_t before = field->revision();
                field->key(event.key);
                if (field->revision() != before) field_edited();
                return true;
            }
            return false;
    }
    return false;
}

bool ScreenModeRequesterState::handle_press(const Event& event) {
    if (event.button != 1) return false;
    Rect rows = list_rows_area(list_box);
    if (rows.contains(event.x, event.y)) {
        set_focus(Focus::list);
        int row = list_.index_at_row((event.y - rows.y) / list_row_height);
        if (row >= 0) {
            list_.select(row);
            // A double click is a try at OK and can fail: with a bad size the requester stays open
            // and the focus moves from the list to that field.
            if (event.clicks >= 2) try_ok();
        }
        return true;
    }
    if (list_box.contains(event.x, event.y)) {
        set_focus(Focus::list);
        return true;
    }
    if (width_box.contains(event.x, event.y)) {
        set_focus(Focus::width);
        // Less the 2-pixel inset, then divided into columns, matching the width the constructor
        // gave the field.
        width_field_.click((event.x - width_box.x - 2) / font_width);
        return true;
    }
    if (height_box.contains(event.x, event.y)) {
        set_focus(Focus::height);
        height_field_.click((event.x - height_box.x - 2) / font_width);
        return true;
    }
    if (overscan_box.contains(event.x, event.y)) {
        set_focus(Focus::overscan);
        overscan_ = (overscan_ + 1) % overscan_count;
        return true;
    }
    if (ok_button.contains(event.x, event.y)) {
        try_ok();
        return true;
    }
    if (cancel_button.contains(event.x, event.y)) {
        cancel();
        return true;
    }
    return false;
}

void ScreenModeRequesterState::draw(Bitmap& bitmap) const {
    draw_window(bitmap, title_bar, "Select screen mode");

    Rect rows = draw_list_box(bitmap, list_box, list_, focus_ == Focus::list);
    const std::vector<ScreenMode>& modes = screen_modes();
    for (int r = 0; r < list_.rows(); ++r) {
        int row = list_.index_at_row(r);
        // Rows are filled from the top, so the first empty one ends the list.
        if (row < 0) break;
        int y = rows.y + r * list_row_height;
        bool selected = row == list_.selected();
        // Painted before the text, which would otherwise be covered by the bar.
        if (selected) fill_rect(bitmap, {rows.x, y, rows.w, list_row_height}, pen_select);
        draw_text(bitmap, rows.x + 2, y + 1, modes[static_cast<std::size_t>(row)].name,
                  selected ? pen_shine : pen_text, (rows.w - 4) / font_width);
    }

    draw_text(bitmap, 8, width_box.y + 3, "Width", pen_text);
    width_field_.draw(bitmap, width_box, focus_ == Focus::width, width_marked_);
    draw_text(bitmap, 8, height_box.y + 3, "Height", pen_text);
    height_field_.draw(bitmap, height_box, focus_ == Focus::height, height_marked_);
    draw_text(bitmap, 8, overscan_box.y + 3, "Overscan", pen_text);
    fill_rect(bitmap, overscan_box, pen_background);
    if (focus_ == Focus::overscan) {
        // One pen on all sides gives a flat outline for the focus; the shine and shadow pair gives
        // the usual relief.
        draw_frame(bitmap, overscan_box, pen_text, pen_text);
    } else {
        draw_frame(bitmap, overscan_box, pen_shine, pen_shadow);
    }
    draw_text(bitmap, overscan_box.x + 4, overscan_box.y + 3, overscan_name(overscan_), pen_text);

    // Ample room: the prefix takes 10 characters, the id 8 hex digits and the terminator 1, which
    // makes 19.
    char id_text[32];
    std::snprintf(id_text, sizeof id_text, "Mode ID 0x%08x",
                  static_cast<unsigned>(modes[static_cast<std::size_t>(list_.selected())].id));
    draw_text(bitmap, width_box.x + width_box.w + 16, width_box.y + 3, id_text, pen_text);
    // One message serves both fields, as the same limits hold for width and height.
    if (width_marked_ || height_marked_) {
        draw_text(bitmap, width_box.x + width_box.w + 16, height_box.y + 3, "Size: 16 to 4096",
                  pen_text);
    }

    draw_button(bitmap, ok_button, "OK");
    draw_button(bitmap, cancel_button, "Cancel");
}

}  // namespace requester
