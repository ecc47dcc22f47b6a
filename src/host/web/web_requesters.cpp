// Web backend: the file and screen-mode requesters, drawn into the page's
// canvas. Each runs the requester's logic modally: it waits for the page's
// next input event (which gives the browser its turn) until the requester
// closes. What a requester showed is kept for its next use within the run.
#include <optional>
#include <vector>

#include "host/requester/modal.h"
#include "host/web/web_bridge.h"
#include "host/web/web_display.h"
#include "host/web/web_host.h"

namespace host {

namespace {

// The page's canvas, given to one requester while it is up.
class WebRequesterWindow final : public requester::RequesterWindow {
public:
    WebRequesterWindow(int width, int height, bool& quit_pending) : quit_pending_(quit_pending) {
        ombix_web_begin_requester(width, height);
    }
    ~WebRequesterWindow() override { ombix_web_end_requester(); }
    WebRequesterWindow(const WebRequesterWindow&) = delete;
    WebRequesterWindow& operator=(const WebRequesterWindow&) = delete;

    bool usable() const override { return true; }
    void present(const Bitmap& bitmap, const uint32_t* colours) override {
        bitmap_to_rgba(bitmap, colours, rgba_);
        ombix_web_present(reinterpret_cast<const uint8_t*>(rgba_.data()), bitmap.width, bitmap.height);
    }
    // Waits for the page's next input event, which gives the browser its turn.
    Waited wait_input(std::vector<requester::Event>& events) override {
        DomEvent event;
        ombix_web_wait_input(&event);
        if (event.type == dom_quit) {
            quit_pending_ = true;
            return Waited::quit;
        }
        if (std::optional<requester::Event> mapped = requester_event(event)) events.push_back(*mapped);
        return Waited::input;
    }

private:
    bool& quit_pending_;
    std::vector<uint32_t> rgba_;
};

}  // namespace

template <class State>
bool WebHost::run_requester(State& state) {
    WebRequesterWindow window(State::width, State::height, quit_pending_);
    return requester::run_modal(state, window);
}

Answer WebHost::choose_file(FileRequest& request) {
    if (!interactive_ || !ombix_web_page_usable()) return Answer::unavailable;
    return requesters_.choose_file(request, [this](const char*, auto& state) { return run_requester(state); });
}

Answer WebHost::choose_display_mode(DisplayMode& mode) {
    if (!interactive_ || !ombix_web_page_usable()) return Answer::unavailable;
    return requesters_.choose_display_mode(mode, [this](const char*, auto& state) { return run_requester(state); });
}

}  // namespace host
