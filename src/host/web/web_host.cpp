// Web backend: the host's parts, the input queue, the clock and the display.
#include "host/web/web_host.h"

#include <cmath>
#include <vector>

#include "host/web/web_bridge.h"
#include "host/web/web_display.h"
#include "host/web/web_settings.h"

namespace host {

namespace {

// How long a batch run keeps the page to itself before it lets the browser in.
constexpr double batch_slice_ms = 50.0;

}  // namespace

// The settings are attached first, so the folders are in place before the viewer can use the host.
// Starting the yield clock at the present time gives a batch run a full slice before its first
// yield; from zero, the first call would yield at once.
WebHost::WebHost(WebPacing pacing, bool interactive) : pacing_(pacing), interactive_(interactive) {
    attach_web_settings();
    last_yield_ms_ = ombix_web_now_ms();
}

WebHost::~WebHost() = default;

bool WebHost::open_library(Library library) {
    switch (library) {
        case Library::graphics:
            // Drawing needs the page's canvas; without one, as without a
            // graphics library.
            return ombix_web_page_usable() != 0;
        case Library::intuition:
        case Library::lowlevel:
        case Library::asl:
            return true;
    }
    return false;
}

std::unique_ptr<Display> WebHost::open_display(const DisplayMode& mode, DisplayOpening& opening) {
    return open_in_stages(*this, display_, mode, opening);
}

Status WebHost::reach_display() {
    if (ombix_web_page_usable()) return Status{};
    return Status::failure("the page has no canvas to draw into");
}

// On failure the caller's pointer stays untouched and the half-made display dies here. Its
// destructor then skips closing the canvas, and display_closed ignores it because open_window
// never registered it.
Status WebHost::open_screen(const DisplayMode& mode, std::unique_ptr<ScreenDisplay>& display) {
    auto made = std::make_unique<WebDisplay>(*this, pacing_, mode.width, mode.height);
    Status opened = made->open_screen(mode);
    if (!opened.failed()) display = std::move(made);
    return opened;
}

Status WebHost::open_window(ScreenDisplay& display) {
    display_ = &static_cast<WebDisplay&>(display);
    return Status{};
}

void WebHost::display_closed(WebDisplay* display) {
    if (display_ == display) display_ = nullptr;
}

// Without a display nothing is consumed, so a pending quit and the queued input wait for the next
// one. The quit left by a requester goes out before any queued event.
bool WebHost::next_event(InputEvent& event) {
    if (!display_) return false;
    if (quit_pending_) {
        quit_pending_ = false;
        event = InputEvent{};
        event.kind = InputKind::quit;
        return true;
    }
    DomEvent dom;
    while (ombix_web_take_input(&dom)) {
        // Discarding still empties the queue, and it drops the page's quit event too.
        if (!interactive_) continue;  // a fixed run takes no input
        if (std::optional<InputEvent> mapped = viewer_event(dom)) {
            event = *mapped;
            return true;
        }
    }
    return false;
}

// Splits the milliseconds: 1500.25 gives 1 second and 500250 microseconds. The cap keeps rounding
// from yielding a full million.
TimeOfDay WebHost::time_of_day() {
    const double ms = ombix_web_now_ms();
    const double secs = std::floor(ms / 1000.0);
    const double micros = std::floor((ms - secs * 1000.0) * 1000.0);
    return TimeOfDay{static_cast<uint32_t>(secs), static_cast<uint32_t>(std::fmin(micros, 999999.0))};
}

void WebHost::wait_refresh() { ombix_web_wait_frame(); }

void WebHost::yield_when_due() {
    const double now = ombix_web_now_ms();
    if (now - last_yield_ms_ < batch_slice_ms) return;
    ombix_web_yield_timer();
    // Read again after the suspension, so the browser's own time does not count towards the next
    // slice: a yield at 1050 that resumes at 1070 makes the next one due at 1120.
    last_yield_ms_ = ombix_web_now_ms();
}

void WebHost::set_window_title(const std::string& title) { ombix_web_set_title(title.c_str()); }

Status WebHost::save_screenshot(const std::string& name, const Bitmap& frame, const Palette& palette,
                                std::string& where) {
    std::vector<uint32_t> rgba;
    bitmap_to_rgba(frame, palette.rgb, rgba);
    // The call returns no result, so success here means only that the download was offered.
    ombix_web_download_png(reinterpret_cast<const uint8_t*>(rgba.data()), frame.width, frame.height, name.c_str());
    where = name;
    return Status{};
}

}  // namespace host
