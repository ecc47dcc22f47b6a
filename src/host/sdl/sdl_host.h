// The SDL backend: a real window (or the full screen) on any SDL2 host.
#pragma once
#include <signal.h>

#include <deque>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/screen_display.h"
#include "host/requester/modal.h"

namespace host {

class SdlDisplay;

class SdlHost final : public Host, private DisplayDriver {
public:
    SdlHost();
    ~SdlHost() override;
    SdlHost(const SdlHost&) = delete;
    SdlHost& operator=(const SdlHost&) = delete;

    bool open_library(Library library) override;
    void close_library(Library library) override;
    std::unique_ptr<Display> open_display(const DisplayMode& mode, DisplayOpening& opening) override;
    bool next_event(InputEvent& event) override;
    bool quit_pending() override;
    bool hold_pointer(bool hold) override;
    bool pointer_held() const override;
    TimeOfDay time_of_day() override;
    TimeOfDay statistics_time() override { return time_of_day(); }
    void wait_refresh() override;
    Answer choose_file(FileRequest& request) override;
    Answer choose_display_mode(DisplayMode& mode) override;
    void set_window_title(const std::string& title) override;
    void report_failure(const std::string& message, const std::string& detail) override;
    Status save_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                           std::string& where) override;

    // For the display: it tells the host when it goes.
    void display_closed(SdlDisplay* display);

private:
    // Starts SDL's video part on first use; a failure says why no display
    // can be reached.
    Status ensure_video();
    // The steps of opening a display: SDL's video, the window with its
    // renderer and texture, the window taking the input.
    Status reach_display() override { return ensure_video(); }
    Status open_screen(const DisplayMode& mode, std::unique_ptr<ScreenDisplay>& display) override;
    Status open_window(ScreenDisplay& display) override;
    template <class State>
    bool run_requester(const char* title, State& state);

    bool video_started_ = false;
    struct sigaction previous_int_ {};
    struct sigaction previous_term_ {};
    bool events_started_ = false;
    SdlDisplay* display_ = nullptr;  // the open display, if any
    std::string title_ = "Ombix";
    std::deque<InputEvent> pending_;
    requester::Requesters requesters_;
};

}  // namespace host
