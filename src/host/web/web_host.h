// The web backend: the viewer in a browser page, drawing into a canvas.
//
// The page drives nothing itself: the viewer's own start-up, frame loop and
// exit run as in a native program, and the backend gives the browser its turn
// where a native host would wait or hand over to the display: in the change
// request (once per frame), while a requester is up (it waits for the next
// input event) and when the display closes (the refresh waits). Those waits
// suspend the C++ stack (Asyncify) instead of blocking the page, so a
// requester's answer can arrive much later and still be returned by
// choose_file or choose_display_mode, as the viewer expects.
#pragma once
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "host/host.h"
#include "host/screen_display.h"
#include "host/requester/modal.h"

namespace host {

// How the frame loop shares the page with the browser.
enum class WebPacing : uint8_t {
    // Flat out: each change request gives the browser one turn of its task
    // loop and is accepted at most once per display refresh, as a window is.
    flat,
    // One iteration per animation frame: each change request waits for the
    // next display refresh, as a paced mode does.
    animation_frame,
    // For runs that render a fixed number of frames: the change request never
    // waits, and the browser gets a timer turn only every few tens of
    // milliseconds, so the page stays responsive while the loop runs.
    batch,
};

class WebDisplay;

class WebHost final : public Host, private DisplayDriver {
public:
    // An interactive host takes the page's input and shows the requesters; a
    // host for a fixed run (as ombix-render's) does neither, so the same
    // options always give the same frames.
    WebHost(WebPacing pacing, bool interactive);
    ~WebHost() override;
    WebHost(const WebHost&) = delete;
    WebHost& operator=(const WebHost&) = delete;

    bool open_library(Library library) override;
    void close_library(Library) override {}
    std::unique_ptr<Display> open_display(const DisplayMode& mode, DisplayOpening& opening) override;
    bool next_event(InputEvent& event) override;
    TimeOfDay time_of_day() override;
    TimeOfDay statistics_time() override { return time_of_day(); }
    void wait_refresh() override;
    Answer choose_file(FileRequest& request) override;
    Answer choose_display_mode(DisplayMode& mode) override;
    void set_window_title(const std::string& title) override;
    // A download of a PNG file called name: the browser keeps it where the
    // user keeps downloads.
    Status save_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                           std::string& where) override;

    WebPacing pacing() const { return pacing_; }
    // For batch runs: gives the browser a timer turn when the last one was
    // long enough ago.
    void yield_when_due();

    // For the display: it tells the host when it goes.
    void display_closed(WebDisplay* display);

private:
    // The steps of opening a display: the page's canvas, drawn into at the
    // mode's size; the page's input comes with it.
    Status reach_display() override;
    Status open_screen(const DisplayMode& mode, std::unique_ptr<ScreenDisplay>& display) override;
    Status open_window(ScreenDisplay& display) override;

    template <class State>
    bool run_requester(State& state);

    WebPacing pacing_;
    bool interactive_;
    WebDisplay* display_ = nullptr;
    // A quit the page asked for while a requester was up: the requester
    // closed as cancelled and leaves it for the viewer.
    bool quit_pending_ = false;
    double last_yield_ms_ = 0.0;
    requester::Requesters requesters_;
};

}  // namespace host
