// The headless backend: no display. Input comes from a script, accepted
// frames go to a sink, the requesters give scripted answers, time comes from a
// simulated clock, and each step the viewer reports on can be made to fail, so
// runs are reproducible and every failure is testable.
#pragma once
#include <csignal>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>

#include "host/host.h"
#include "host/screen_display.h"

namespace host {

class HeadlessHost final : public Host, private DisplayDriver {
public:
    // Called for every accepted change with the frame shown and its colours.
    using FrameSink = std::function<void(const Bitmap& frame, const Palette& palette)>;

    struct Counters {
        uint64_t changes_accepted = 0;
        uint64_t changes_refused = 0;
        uint64_t wait_refresh = 0;
        uint64_t displays_opened = 0;
        uint64_t file_requests = 0;
        uint64_t screenmode_requests = 0;
        uint32_t drains = 0;  // times the input queue was found empty
    };

    // Nothing fails, every change is accepted, no sink, empty queues, the
    // clock at 1000000 s stepping 1000 microseconds per reading.
    HeadlessHost() = default;

    void set_frame_sink(FrameSink sink) { sink_ = std::move(sink); }
    void fail_library(Library library) { failing_libraries_ |= 1u << static_cast<unsigned>(library); }
    void fail_screen() { fail_screen_ = true; }
    void fail_window() { fail_window_ = true; }
    // 0, 1 or 2: that screen buffer of every display fails to be made.
    void fail_screen_buffer(int index) { fail_screen_buffer_ = index; }
    // No requester can be shown (as without a display).
    void fail_requesters() { fail_requesters_ = true; }
    // Every change whose 1-based sequence number n has refuse(n) true is refused.
    void set_change_refusal(std::function<bool(uint64_t)> refuse) { refuse_ = std::move(refuse); }
    // Each reading of time_of_day returns the current value, then advances it.
    void set_clock(uint32_t start_secs, uint32_t step_micros);
    // Every requester keeps the simulated clock going this long while it is
    // open, as a user choosing in it would (0, the default, takes no time).
    void set_requester_time(uint32_t micros) { requester_micros_ = micros; }
    // Displays hold a pointer from their opening, as a desktop window does
    // (otherwise there is none to hold).
    void simulate_pointer() { has_pointer_ = true; }
    // The statistics measured with the real clock instead of the simulated
    // one (otherwise they see the readings of time_of_day).
    void use_real_statistics_clock() { real_statistics_ = true; }

    // An event that becomes available in the given drain of the input queue
    // (the n-th time the queue is read until empty, counting from 1; the frame
    // loop drains once per iteration, so drain n is iteration n).
    void push_event(uint32_t drain, const InputEvent& event) { events_.push_back({drain, event}); }
    // Answers for the next requesters, in order; an answer that is not OK
    // cancels, leaving what the requester showed. Without one a requester
    // closes with OK on what it showed.
    void push_screenmode_answer(const DisplayMode& mode, bool ok = true) { mode_answers_.push_back({mode, ok}); }
    void push_file_answer(const std::string& drawer, const std::string& file, bool ok = true) {
        file_answers_.push_back({drawer, file, ok});
    }

    // A flag that a signal handler sets when the run is to end; while it is
    // set, quit_pending says so. (Scripted input never ends a frame early:
    // it is handled after the frame, as in the viewer.)
    void watch_quit_flag(const volatile std::sig_atomic_t* flag) { quit_flag_ = flag; }

    const Counters& counters() const { return counters_; }

    bool open_library(Library library) override;
    void close_library(Library) override {}
    std::unique_ptr<Display> open_display(const DisplayMode& mode, DisplayOpening& opening) override;
    bool next_event(InputEvent& event) override;
    bool quit_pending() override { return quit_flag_ && *quit_flag_ != 0; }
    bool hold_pointer(bool hold) override {
        pointer_held_ = has_pointer_ && hold;
        return pointer_held_;
    }
    bool pointer_held() const override { return pointer_held_; }
    TimeOfDay time_of_day() override;
    TimeOfDay statistics_time() override;
    void wait_refresh() override { ++counters_.wait_refresh; }
    Answer choose_file(FileRequest& request) override;
    Answer choose_display_mode(DisplayMode& mode) override;
    // No window: the title is kept for whoever asks.
    void set_window_title(const std::string& title) override { window_title_ = title; }
    const std::string& window_title() const { return window_title_; }
    // A PNG file, as the native viewer keeps it.
    Status save_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                           std::string& where) override;

    // For the display: one change request.
    bool accept_change(const Bitmap& frame, const Palette& palette);

private:
    // The steps of opening a display, each failing on demand.
    static constexpr const char* told_to_fail = "the headless backend was told to fail";
    Status reach_display() override;
    Status open_screen(const DisplayMode& mode, std::unique_ptr<ScreenDisplay>& display) override;
    Status open_window(ScreenDisplay& display) override;
    bool make_buffer(ScreenDisplay& display, int index) override;

    std::string window_title_;
    struct PendingEvent {
        uint32_t drain;
        InputEvent event;
    };
    struct FileAnswer {
        std::string drawer;
        std::string file;
        bool ok;
    };
    struct ModeAnswer {
        DisplayMode mode;
        bool ok;
    };

    FrameSink sink_;
    unsigned failing_libraries_ = 0;
    bool fail_screen_ = false;
    bool fail_window_ = false;
    int fail_screen_buffer_ = -1;
    bool fail_requesters_ = false;
    std::function<bool(uint64_t)> refuse_;
    uint64_t change_sequence_ = 0;
    uint64_t clock_micros_ = 1000000ull * 1000000ull;
    uint32_t clock_step_ = 1000;
    uint32_t requester_micros_ = 0;
    bool has_pointer_ = false;
    bool pointer_held_ = false;
    bool real_statistics_ = false;
    const volatile std::sig_atomic_t* quit_flag_ = nullptr;
    TimeOfDay last_reading_{};
    std::deque<PendingEvent> events_;
    std::deque<FileAnswer> file_answers_;
    std::deque<ModeAnswer> mode_answers_;
    Counters counters_;
};

}  // namespace host
