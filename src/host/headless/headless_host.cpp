#include "host/headless/headless_host.h"

#include <time.h>

#include <vector>

#include "host/display_mode.h"
#include "host/png/screenshot_folder.h"

namespace host {

namespace {

// A display's three buffers: the first is the screen's own bitmap, the other
// two have pixels of their own.
class HeadlessDisplay final : public Display {
public:
    HeadlessDisplay(HeadlessHost& owner, int32_t width, int32_t height) : owner_(owner) {
        for (int i = 0; i < screen_buffer_count; ++i) {
            pixels_[i].assign(static_cast<std::size_t>(width) * static_cast<std::size_t>(height), 0);
            bitmaps_[i] = Bitmap{width, height, pixels_[i].data()};
        }
    }
    void drop_buffer(int index) { made_[index] = false; }

    Bitmap* buffer(int index) override {
        return index >= 0 && index < screen_buffer_count && made_[index] ? &bitmaps_[index] : nullptr;
    }
    bool show(int index, const Palette& palette) override {
        Bitmap* frame = buffer(index);
        return frame && owner_.accept_change(*frame, palette);
    }

private:
    HeadlessHost& owner_;
    std::vector<uint8_t> pixels_[screen_buffer_count];
    Bitmap bitmaps_[screen_buffer_count]{};
    bool made_[screen_buffer_count] = {true, true, true};
};

}  // namespace

void HeadlessHost::set_clock(uint32_t start_secs, uint32_t step_micros) {
    clock_micros_ = uint64_t{start_secs} * 1000000u;
    clock_step_ = step_micros;
}

bool HeadlessHost::open_library(Library library) {
    return (failing_libraries_ & (1u << static_cast<unsigned>(library))) == 0;
}

std::unique_ptr<Display> HeadlessHost::open_display(const DisplayMode& mode, DisplayOpening& opening) {
    opening = DisplayOpening{};
    if (fail_screen_) {
        opening.reason = "the headless backend was told to fail";
        return nullptr;
    }
    if (!frame_size_opens(mode, opening.reason)) return nullptr;
    auto display = std::make_unique<HeadlessDisplay>(*this, mode.width, mode.height);
    opening.screen = true;
    ++counters_.displays_opened;
    pointer_held_ = has_pointer_;
    if (fail_window_) {
        opening.reason = "the headless backend was told to fail";
        for (int i = 0; i < screen_buffer_count; ++i) display->drop_buffer(i);
        return display;
    }
    opening.window = true;
    for (int i = 0; i < screen_buffer_count; ++i) {
        opening.buffers[i] = i != fail_screen_buffer_;
        if (!opening.buffers[i]) display->drop_buffer(i);
    }
    return display;
}

bool HeadlessHost::accept_change(const Bitmap& frame, const Palette& palette) {
    uint64_t n = ++change_sequence_;
    if (refuse_ && refuse_(n)) {
        ++counters_.changes_refused;
        return false;
    }
    ++counters_.changes_accepted;
    if (sink_) sink_(frame, palette);
    return true;
}

bool HeadlessHost::next_event(InputEvent& event) {
    uint32_t drain = counters_.drains + 1;
    for (auto it = events_.begin(); it != events_.end(); ++it) {
        if (it->drain <= drain) {
            event = it->event;
            events_.erase(it);
            return true;
        }
    }
    counters_.drains = drain;
    return false;
}

TimeOfDay HeadlessHost::time_of_day() {
    last_reading_ = TimeOfDay{static_cast<uint32_t>(clock_micros_ / 1000000u),
                              static_cast<uint32_t>(clock_micros_ % 1000000u)};
    clock_micros_ += clock_step_;
    return last_reading_;
}

TimeOfDay HeadlessHost::statistics_time() {
    // On the simulated clock the statistics see what the frame timing saw.
    if (!real_statistics_) return last_reading_;
    struct timespec ts {};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return TimeOfDay{static_cast<uint32_t>(ts.tv_sec), static_cast<uint32_t>(ts.tv_nsec / 1000)};
}

Answer HeadlessHost::choose_file(FileRequest& request) {
    if (fail_requesters_) return Answer::unavailable;
    ++counters_.file_requests;
    clock_micros_ += requester_micros_;
    if (file_answers_.empty()) return Answer::ok;
    FileAnswer answer = file_answers_.front();
    file_answers_.pop_front();
    if (!answer.ok) return Answer::cancel;
    request.drawer = answer.drawer;
    request.file = answer.file;
    return Answer::ok;
}

Answer HeadlessHost::choose_display_mode(DisplayMode& mode) {
    if (fail_requesters_) return Answer::unavailable;
    ++counters_.screenmode_requests;
    clock_micros_ += requester_micros_;
    if (mode_answers_.empty()) return Answer::ok;
    ModeAnswer answer = mode_answers_.front();
    mode_answers_.pop_front();
    if (!answer.ok) return Answer::cancel;
    mode = answer.mode;
    return Answer::ok;
}

Status HeadlessHost::save_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                                     std::string& where) {
    return save_new_screenshot(name, frame, palette, where);
}

}  // namespace host
