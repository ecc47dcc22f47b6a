// The screen-mode requester's logic: the host's display modes by name, the
// width and height fields, an overscan choice (kept, not used), OK and Cancel.
#pragma once
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>
#include "host/requester/draw.h"
#include "host/requester/event.h"
#include "host/requester/widgets.h"

namespace requester {

struct ScreenMode {
    uint32_t id;
    std::string name;
};

// Window best scale, window at scales 1 to 8, full screen; then the same ten
// paced to 50 Hz, then to 60 Hz.
const std::vector<ScreenMode>& screen_modes();

// A frame side typed into a field: digits giving 16..4096, else nullopt.
std::optional<int32_t> parse_frame_side(std::string_view text);

class ScreenModeRequesterState {
public:
    static constexpr int width = 320;
    static constexpr int height = 256;
    static constexpr Rect title_bar{0, 0, 320, 14};
    static constexpr Rect list_box{4, 18, 312, 144};
    static constexpr Rect width_box{80, 166, 56, 12};
    static constexpr Rect height_box{80, 180, 56, 12};
    static constexpr Rect overscan_box{80, 194, 136, 12};
    static constexpr Rect ok_button{8, 232, 64, 16};
    static constexpr Rect cancel_button{248, 232, 64, 16};
    static constexpr int overscan_count = 4;

    enum class Focus : uint8_t { list, width, height, overscan };

    // Mode 0, 320 x 256, text-size overscan.
    ScreenModeRequesterState();

    // What the requester shows when it opens next: the mode's row (the first
    // row for a mode the list does not hold) and the two sizes.
    void set_choice(uint32_t mode_id, int32_t width, int32_t height);
    // Shows the requester again with what it held; focus on the list.
    void open();
    bool handle(const Event& event);
    Outcome outcome() const { return outcome_; }

    // What the requester delivers. After OK: the chosen mode and the two
    // checked sizes. After Cancel: the mode shown, and each size shown when it
    // is valid, otherwise the size delivered before.
    uint32_t mode_id() const { return mode_id_; }
    int32_t frame_width() const { return width_; }
    int32_t frame_height() const { return height_; }
    int overscan() const { return overscan_; }
    static const char* overscan_name(int index);

    Focus focus() const { return focus_; }
    int selected_row() const { return list_.selected(); }
    int top_row() const { return list_.top(); }
    const std::string& width_text() const { return width_field_.text(); }
    const std::string& height_text() const { return height_field_.text(); }
    // A field is marked when OK found its value unusable.
    bool width_marked() const { return width_marked_; }
    bool height_marked() const { return height_marked_; }

    void draw(Bitmap& bitmap) const;

private:
    bool handle_key(const Event& event);
    bool handle_press(const Event& event);
    void try_ok();
    void cancel();
    void set_focus(Focus focus) { focus_ = focus; }
    TextField* focused_field();
    void field_edited();

    TextField width_field_;
    TextField height_field_;
    ListView list_;
    Focus focus_ = Focus::list;
    Outcome outcome_ = Outcome::open;
    int overscan_ = 0;
    bool width_marked_ = false;
    bool height_marked_ = false;
    uint32_t mode_id_ = 0;
    int32_t width_ = 320;
    int32_t height_ = 256;
};

}  // namespace requester
