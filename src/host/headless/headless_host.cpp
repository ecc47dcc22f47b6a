/*
 * Plays the part of a display, a user and a clock from values set beforehand. A shown frame goes
 * from the display object to accept_change, which numbers the request, may refuse it and otherwise
 * hands it to the sink if there is one. Events, requester answers and the simulated clock live in
 * the host and change as they are read, so the order of calls decides what a call returns.
 */
#include "host/headless/headless_host.h"

#include <time.h>

#include <vector>

#include "host/png/screenshot_folder.h"

namespace host {

namespace {

// A display that shows a frame by handing it to the host.
class HeadlessDisplay final : public ScreenDisplay {
public:
    HeadlessDisplay(HeadlessHost& owner, int32_t width, int32_t height) : ScreenDisplay(width, height), owner_(owner) {}

    bool show(int index, const Palette& palette) override {
        // A null buffer is refused before accept_change, so it takes no sequence number and
        // appears in no counter.
        Bitmap* frame = buffer(index);
        return frame && owner_.accept_change(*frame, palette);
    }

private:
    HeadlessHost& owner_;
};

}  // namespace

void HeadlessHost::set_clock(uint32_t start_secs, uint32_t step_micros) {
    // Widened before multiplying, since from 4295 seconds up the product no longer fits 32 bits.
    clock_micros_ = uint64_t{start_secs} * 1000000u;
    clock_step_ = step_micros;
}

bool HeadlessHost::open_library(Library library) {
    return (failing_libraries_ & (1u << static_cast<unsigned>(library))) == 0;
}

std::unique_ptr<Display> HeadlessHost::open_display(const DisplayMode& mode, DisplayOpening& opening) {
    // Every display the viewer opens here is its own, however many it holds.
    return open_in_stages(*this, nullptr, mode, opening);
}

Status HeadlessHost::reach_display() { return fail_screen_ ? Status::failure(told_to_fail) : Status{}; }

Status HeadlessHost::open_screen(const DisplayMode& mode, std::unique_ptr<ScreenDisplay>& display) {
    ++counters_.displays_opened;
    pointer_held_ = has_pointer_;
    display = std::make_unique<HeadlessDisplay>(*this, mode.width, mode.height);
    return Status{};
}

Status HeadlessHost::open_window(ScreenDisplay&) { return fail_window_ ? Status::failure(told_to_fail) : Status{}; }

bool HeadlessHost::make_buffer(ScreenDisplay& display, int index) {
    return index != fail_screen_buffer_ && display.make_buffer(index);
}

bool HeadlessHost::accept_change(const Bitmap& frame, const Palette& palette) {
    // Refused changes take a number too: if only number 2 is refused, the retry is number 3 and
    // passes.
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
    // The counter moves on only when nothing is due: with drains at 0, events for drain 1 are
    // handed out in the order pushed, then one false sets drains to 1 and makes those for drain 2
    // due. An event pushed for a drain already past is still delivered, in the current one.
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
    // Advanced after the reading, so the clock as constructed gives 1000000 s and 0 microseconds
    // first, then 1000 microseconds.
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
    // A cancelled requester takes its time as well; only an unavailable one leaves clock and
    // counter alone.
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
