/*
 * Runs the file requester as a state machine over three text fields and one list. A drawer is read
 * whole into all_, the pattern cuts that down to shown_, and the list counts shown_ plus a parent
 * row, so a change of pattern needs no second read of the disk. open() must come before events are
 * fed in, since the constructor and set_fields() only fill the fields. Events then go through
 * handle() until one sets outcome_, and the answer is whatever the drawer and file fields hold at
 * that moment.
 */
#include "host/requester/file_requester.h"

#include <cctype>

#include "host/font8x8.h"
#include "host/host.h"

namespace requester {

namespace {

constexpr std::size_t pattern_length = 64;
// Longest drawer or file name the fields take.
constexpr std::size_t path_length = 1023;
// The 4 pixels taken off are 2 on each side of the box; draw() and handle_press() count text from
// the same 2-pixel inset.
constexpr int field_columns = (FileRequesterState::file_box.w - 4) / font_width;
constexpr int list_rows = (FileRequesterState::list_box.h - 4) / list_row_height;

// The cast matters where char is signed: a byte above 127 would reach tolower as a negative
// number, which is undefined.
char fold(char c) { return static_cast<char>(std::tolower(static_cast<unsigned char>(c))); }

}  // namespace

FileRequesterState::FileRequesterState(std::string_view drawer, std::string_view file)
    : pattern_(pattern_length, false, field_columns),
      drawer_(path_length, false, field_columns),
      file_(path_length, false, field_columns),
      list_(list_rows) {
    pattern_.set_text("#?");
    drawer_.set_text(drawer);
    file_.set_text(file);
    pattern_revision_used_ = pattern_.revision();
}

void FileRequesterState::set_fields(std::string_view drawer, std::string_view file) {
    drawer_.set_text(drawer);
    file_.set_text(file);
}

// The drawer must be read before the file's name is looked up, because the search runs over the
// rows now shown. A name that is not listed, or that the pattern hides, leaves no row selected and
// the file field as it was.
void FileRequesterState::open() {
    outcome_ = Outcome::open;
    focus_ = Focus::list;
    read_drawer();
    list_.select(-1);
    select_named(file_.text());
}

// Tells what a row stands for, and is the guard for row_entry(): a row of kind folder or file has
// an entry, so callers may dereference it. This holds while the list's count equals shown_.size()
// plus the parent row.
FileRequesterState::RowKind FileRequesterState::row_kind(int row) const {
    if (row < 0 || row >= list_.count()) return RowKind::none;
    if (has_parent_ && row == 0) return RowKind::parent;
    return row_entry(row)->folder ? RowKind::folder : RowKind::file;
}

// Maps a list row to shown_, one place lower when row 0 is the parent entry: with a parent, row 3
// is shown_[2]. The parent row gives index -1 and so null. The pointer is good only until
// refilter() replaces shown_.
const DrawerEntry* FileRequesterState::row_entry(int row) const {
    int index = row - (has_parent_ ? 1 : 0);
    if (index < 0 || index >= static_cast<int>(shown_.size())) return nullptr;
    return &shown_[static_cast<std::size_t>(index)];
}

void FileRequesterState::read_drawer() {
    std::optional<std::vector<DrawerEntry>> read = read_drawer_entries(drawer_.text());
    readable_ = read.has_value();
    all_ = read ? std::move(*read) : std::vector<DrawerEntry>{};
    // Found from the drawer's text even when the read failed, so an unreadable drawer can still
    // offer its parent row as a way out.
    has_parent_ = parent_drawer(drawer_.text()).has_value();
    drawer_revision_read_ = drawer_.revision();
    // The selection must go before refilter() looks at it: has_parent_ is already that of the new
    // drawer while shown_ and the count are still the old ones. Going from a folder with 3 entries
    // to the root, old row 3 would ask for shown_[3] and get null.
    list_.select(-1);
    refilter();
}

void FileRequesterState::refilter() {
    // Keep the selected entry selected when the pattern still shows it.
    RowKind kind = row_kind(list_.selected());
    // Copied, not pointed to, because the entry dies when shown_ is replaced below.
    std::string keep = (kind == RowKind::folder || kind == RowKind::file)
                           ? row_entry(list_.selected())->name
                           : std::string();
    shown_ = filter_entries(all_, pattern_.text());
    pattern_revision_used_ = pattern_.revision();
    // Cleared first, so an entry the new pattern hides leaves nothing selected instead of passing
    // the selection to whatever now has its row.
    list_.select(-1);
    list_.set_count(static_cast<int>(shown_.size()) + (has_parent_ ? 1 : 0));
    if (kind == RowKind::parent) {
        list_.select(0);
    } else if (!keep.empty()) {
        select_named(keep);
    }
}

void FileRequesterState::select_named(const std::string& name) {
    if (name.empty()) return;
    for (int row = 0; row < list_.count(); ++row) {
        const DrawerEntry* entry = row_entry(row);
        if (entry && entry->name == name) {
            list_.select(row);
            return;
        }
    }
}

// Both arguments are references and are used after the drawer field and shown_ have changed, so
// they must not refer into either.
void FileRequesterState::go_to(const std::string& drawer, const std::string& select_name) {
    drawer_.set_text(drawer);
    read_drawer();
    select_named(select_name);
}

// Starts from the text in the drawer field, even if it was typed and not yet read. The folder
// being left is noted before go_to() overwrites that text, then selected in the parent's list. At
// the root nothing happens.
void FileRequesterState::go_up() {
    std::optional<std::string> up = parent_drawer(drawer_.text());
    if (!up) return;
    std::string came_from = drawer_leaf(drawer_.text());
    go_to(*up, came_from);
}

void FileRequesterState::activate_row(int row) {
    switch (row_kind(row)) {
        case RowKind::parent:
            go_up();
            break;
        case RowKind::folder:
            go_to(child_drawer(drawer_.text(), row_entry(row)->name), "");
            break;
        case RowKind::file:
            file_.set_text(row_entry(row)->name);
            outcome_ = Outcome::ok;
            break;
        case RowKind::none:
            break;
    }
}

// Copies a selected file's name to the file field. A folder or the parent row leaves the field
// alone, so a name typed there survives moving about the drawers.
void FileRequesterState::selection_moved() {
    if (row_kind(list_.selected()) == RowKind::file) {
        file_.set_text(row_entry(list_.selected())->name);
    }
}

void FileRequesterState::set_focus(Focus focus) {
    // A drawer typed into its field is read when the field is left.
    if (focus_ == Focus::drawer && focus != Focus::drawer &&
        drawer_.revision() != drawer_revision_read_) {
        read_drawer();
    }
    focus_ = focus;
}

// Null means the list has the focus, which the key and character handlers take as the sign to act
// on the list instead.
TextField* FileRequesterState::focused_field() {
    switch (focus_) {
        case Focus::pattern:
            return &pattern_;
        case Focus::drawer:
            return &drawer_;
        case Focus::file:
            return &file_;
        case Focus::list:
            break;
    }
    return nullptr;
}

bool FileRequesterState::handle(const Event& event) {
    // Once closed, events are refused until open(); the rest of a batch that held the closing
    // event therefore changes nothing.
    if (outcome_ != Outcome::open) return false;
    switch (event.kind) {
        case Event::Kind::key:
            return handle_key(event);
        case Event::Kind::character:
            return handle_character(event.ch);
        case Event::Kind::press:
            return handle_press(event);
        case Event::Kind::release:
            return false;
        case Event::Kind::wheel:
            return list_.wheel(event, list_box);
    }
    return false;
}

bool FileRequesterState::handle_key(const Event& event) {
    TextField* field = focused_field();
    switch (event.key) {
        case Key::escape:
            outcome_ = Outcome::cancel;
            return true;
        case Key::enter: {
            // Return in the drawer field lists the folder typed there (as
            // leaving the field does); the file field is next.
            if (focus_ == Focus::drawer) {
                // Reads even when the text is unchanged, so Return also refreshes the list. It
                // records the revision too, which keeps set_focus() from reading a second time.
                read_drawer();
                set_focus(Focus::file);
                return true;
            }
            // Only a parent or folder row in the focused list is entered. On a file row, with no
            // row selected, or in the pattern and file fields, Return accepts the fields as they
            // stand.
            RowKind kind = focus_ == Focus::list ? row_kind(list_.selected()) : RowKind::none;
            if (kind == RowKind::parent || kind == RowKind::folder) {
                activate_row(list_.selected());
            } else {
                outcome_ = Outcome::ok;
            }
            return true;
        }
        case Key::tab: {
            static constexpr Focus order[] = {Focus::list, Focus::pattern, Focus::drawer,
                                              Focus::file};
            // The focus value is used as an index, so order must follow the enum. Adding 3 steps
            // back by one modulo 4: from list, 0 + 3 gives file.
            int at = static_cast<int>(focus_);
            at = (at + (event.shift ? 3 : 1)) % 4;
            set_focus(order[at]);
            return true;
        }
        case Key::up:
        case Key::down:
        case Key::page_up:
        case Key::page_down:
            // Moving the focus comes first, since leaving an edited drawer field rereads the
            // drawer, and the key must then act on the new rows.
            set_focus(Focus::list);
            list_.key(event.key);
            selection_moved();
            return true;
        case Key::home:
        case Key::end:
            if (field) {
                field->key(event.key);
            } else {
                list_.key(event.key);
                selection_moved();
            }
            return true;
        case Key::left:
        case Key::right:
        case Key::del:
        case Key::backspace:
            if (field) {
                field->key(event.key);
                // Only the pattern acts while it is being typed; an edit to the drawer waits until
                // its field is left.
                if (pattern_.revision() != pattern_revision_used_) refilter();
                return true;
            }
            if (event.key == Key::backspace) {
                go_up();
                return true;
            }
            return false;
    }
    return false;
}

bool FileRequesterState::handle_character(char c) {
    if (TextField* field = focused_field()) {
        field->character(c);
        if (pattern_.revision() != pattern_revision_used_) refilter();
        return true;
    }
    // In the list a character jumps to the next entry starting with it.
    int count = list_.count();
    // Searches forward from the row after the selected one and wraps, trying the selected row
    // last: with 5 rows and row 3 selected, the order is 4, 0, 1, 2, 3. With no selection (-1) it
    // starts at row 0. An empty list never enters the loop, so there is no division by zero. The
    // parent row has no entry and is passed over.
    for (int step = 1; step <= count; ++step) {
        int row = (list_.selected() + step + count) % count;
        const DrawerEntry* entry = row_entry(row);
        if (entry && !entry->name.empty() && fold(entry->name[0]) == fold(c)) {
            list_.select(row);
            selection_moved();
            break;
        }
    }
    return true;
}

bool FileRequesterState::handle_press(const Event& event) {
    if (event.button != 1) return false;
    // The rows lie inside the list box, so they are tested first; a press elsewhere in the box
    // only takes the focus.
    Rect rows = list_rows_area(list_box);
    if (rows.contains(event.x, event.y)) {
        set_focus(Focus::list);
        int row = list_.index_at_row((event.y - rows.y) / list_row_height);
        if (row >= 0) {
            list_.select(row);
            selection_moved();
            if (event.clicks >= 2) activate_row(row);
        }
        return true;
    }
    if (list_box.contains(event.x, event.y)) {
        set_focus(Focus::list);
        return true;
    }
    struct FieldHit {
        Rect box;
        Focus focus;
        TextField* field;
    };
    FieldHit fields[] = {{pattern_box, Focus::pattern, &pattern_},
                         {drawer_box, Focus::drawer, &drawer_},
                         {file_box, Focus::file, &file_}};
    for (FieldHit& hit : fields) {
        if (hit.box.contains(event.x, event.y)) {
            set_focus(hit.focus);
            // Turns the pixel into a text column. With 8-pixel glyphs, x = 98 in a box at 80 gives
            // (98 - 80 - 2) / 8 = 2, and a press on the left edge gives -2 / 8, which truncates to
            // 0.
            hit.field->click((event.x - hit.box.x - 2) / font_width);
            return true;
        }
    }
    if (ok_button.contains(event.x, event.y)) {
        outcome_ = Outcome::ok;
        return true;
    }
    if (parent_button.contains(event.x, event.y)) {
        go_up();
        return true;
    }
    if (cancel_button.contains(event.x, event.y)) {
        outcome_ = Outcome::cancel;
        return true;
    }
    return false;
}

void FileRequesterState::draw(Bitmap& bitmap) const {
    draw_window(bitmap, title_bar, title_);

    Rect rows = draw_list_box(bitmap, list_box, list_, focus_ == Focus::list);
    constexpr std::string_view folder_label = "Drawer";
    // "Drawer" and "Parent" have six letters each, so one column position serves both labels.
    const int label_x = rows.x + rows.w - 2 - static_cast<int>(folder_label.size()) * font_width;
    for (int r = 0; r < list_.rows(); ++r) {
        int row = list_.index_at_row(r);
        if (row < 0) break;
        int y = rows.y + r * list_row_height;
        bool selected = row == list_.selected();
        uint8_t ink = selected ? pen_shine : pen_text;
        if (selected) fill_rect(bitmap, {rows.x, y, rows.w, list_row_height}, pen_select);
        RowKind kind = row_kind(row);
        if (kind == RowKind::file) {
            draw_text(bitmap, rows.x + 2, y + 1, row_entry(row)->name, ink,
                      (rows.w - 4) / font_width);
            continue;
        }
        // Both arms are views on purpose: a bare literal here would make the conditional build a
        // temporary std::string, and name would dangle.
        std::string_view name = kind == RowKind::parent ? std::string_view("/")
                                                        : std::string_view(row_entry(row)->name);
        // The name gets the columns up to the label less one, which leaves a gap between them.
        draw_text(bitmap, rows.x + 2, y + 1, name, ink, (label_x - rows.x - 2) / font_width - 1);
        draw_text(bitmap, label_x, y + 1, kind == RowKind::parent ? "Parent" : folder_label, ink);
    }

    struct Labelled {
        const char* label;
        Rect box;
        const TextField* field;
        Focus focus;
    };
    const Labelled fields[] = {{"Pattern", pattern_box, &pattern_, Focus::pattern},
                               {"Drawer", drawer_box, &drawer_, Focus::drawer},
                               {"File", file_box, &file_, Focus::file}};
    for (const Labelled& f : fields) {
        draw_text(bitmap, 8, f.box.y + 3, f.label, pen_text);
        f.field->draw(bitmap, f.box, focus_ == f.focus, false);
    }
    if (!readable_) draw_text(bitmap, 8, message_y, "Cannot read this drawer", pen_text);

    draw_button(bitmap, ok_button, "OK");
    draw_button(bitmap, parent_button, "Parent");
    draw_button(bitmap, cancel_button, "Cancel");
}

}  // namespace requester
