// The file requester's logic: title, pattern, drawer and file fields, the
// drawer's entries with a parent entry, and the OK / Parent / Cancel buttons.
// It knows nothing of windows: the host feeds it events and shows its bitmap.
#pragma once
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>
#include "host/requester/draw.h"
#include "host/requester/drawer.h"
#include "host/requester/event.h"
#include "host/requester/widgets.h"

namespace requester {

class FileRequesterState {
public:
    static constexpr int width = 320;
    static constexpr int height = 256;
    static constexpr Rect title_bar{0, 0, 320, 14};
    static constexpr Rect list_box{4, 18, 312, 144};
    static constexpr Rect pattern_box{80, 166, 236, 12};
    static constexpr Rect drawer_box{80, 180, 236, 12};
    static constexpr Rect file_box{80, 194, 236, 12};
    static constexpr int message_y = 214;
    static constexpr Rect ok_button{8, 232, 64, 16};
    static constexpr Rect parent_button{128, 232, 64, 16};
    static constexpr Rect cancel_button{248, 232, 64, 16};

    enum class Focus : uint8_t { list, pattern, drawer, file };

    // The drawer and file shown first; the pattern starts as "#?".
    FileRequesterState(std::string_view drawer, std::string_view file);

    void set_title(std::string_view title) { title_ = title; }
    // What the drawer and file fields show when the requester opens next; the
    // pattern stays as the user left it.
    void set_fields(std::string_view drawer, std::string_view file);
    const std::string& title() const { return title_; }

    // Shows the requester again: reads the drawer anew, puts the focus on
    // the list and selects the entry named in the file field, if listed.
    void open();
    // Takes one event; true when the requester used it.
    bool handle(const Event& event);
    Outcome outcome() const { return outcome_; }

    const std::string& drawer() const { return drawer_.text(); }
    const std::string& file() const { return file_.text(); }
    const std::string& pattern() const { return pattern_.text(); }
    Focus focus() const { return focus_; }

    // The list's rows: the parent entry first when the drawer has one, then
    // the drawer's entries.
    bool has_parent_entry() const { return has_parent_; }
    const std::vector<DrawerEntry>& entries() const { return shown_; }
    int row_count() const { return list_.count(); }
    int selected_row() const { return list_.selected(); }
    int top_row() const { return list_.top(); }
    // False when the drawer last read could not be read.
    bool drawer_readable() const { return readable_; }

    void draw(Bitmap& bitmap) const;

private:
    enum class RowKind : uint8_t { none, parent, folder, file };
    RowKind row_kind(int row) const;
    const DrawerEntry* row_entry(int row) const;

    void read_drawer();
    void refilter();
    void go_to(const std::string& drawer, const std::string& select_name);
    void go_up();
    void activate_row(int row);
    void selection_moved();
    void select_named(const std::string& name);
    void set_focus(Focus focus);
    TextField* focused_field();
    bool handle_key(const Event& event);
    bool handle_character(char c);
    bool handle_press(const Event& event);

    std::string title_ = "Select a file";
    TextField pattern_;
    TextField drawer_;
    TextField file_;
    ListView list_;
    Focus focus_ = Focus::list;
    Outcome outcome_ = Outcome::open;
    std::vector<DrawerEntry> all_;    // the drawer as read, dot entries included
    std::vector<DrawerEntry> shown_;  // after the pattern
    bool has_parent_ = false;
    bool readable_ = true;
    uint32_t drawer_revision_read_ = 0;
    uint32_t pattern_revision_used_ = 0;
};

}  // namespace requester
