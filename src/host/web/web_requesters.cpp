// Web backend: the file and screen-mode requesters, drawn into the page's
// canvas. Each runs the requester's logic modally: it waits for the page's
// next input event (which gives the browser its turn) until the requester
// closes. What a requester showed is kept for its next use within the run.
#include <vector>

#include "host/web/web_bridge.h"
#include "host/web/web_display.h"
#include "host/web/web_host.h"

namespace host {

template <class State>
bool WebHost::run_requester(State& state) {
    const int width = State::width;
    const int height = State::height;
    ombix_web_begin_requester(width, height);
    uint32_t colours[256] = {};
    for (int pen = 0; pen < requester::pen_count; ++pen) colours[pen] = requester::palette()[pen];
    std::vector<uint8_t> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    std::vector<uint32_t> rgba;
    Bitmap bitmap{width, height, pixels.data()};
    bool dirty = true;
    while (state.outcome() == requester::Outcome::open) {
        if (dirty) {
            state.draw(bitmap);
            bitmap_to_rgba(bitmap, colours, rgba);
            ombix_web_present(reinterpret_cast<const uint8_t*>(rgba.data()), width, height);
            dirty = false;
        }
        DomEvent event;
        ombix_web_wait_input(&event);
        if (event.type == dom_quit) {
            // The page asks the viewer to end: the requester closes as
            // cancelled and the viewer sees the quit next.
            state.handle(requester::Event::key_press(requester::Key::escape));
            quit_pending_ = true;
            break;
        }
        if (std::optional<requester::Event> mapped = requester_event(event)) dirty |= state.handle(*mapped);
    }
    ombix_web_end_requester();
    return state.outcome() == requester::Outcome::ok;
}

Answer WebHost::choose_file(FileRequest& request) {
    if (!interactive_ || !ombix_web_page_usable()) return Answer::unavailable;
    if (!file_state_) file_state_.emplace(request.drawer, request.file);
    file_state_->set_fields(request.drawer, request.file);
    file_state_->set_title(request.title);
    file_state_->open();
    if (!run_requester(*file_state_)) return Answer::cancel;
    request.drawer = file_state_->drawer();
    request.file = file_state_->file();
    return Answer::ok;
}

Answer WebHost::choose_display_mode(DisplayMode& mode) {
    if (!interactive_ || !ombix_web_page_usable()) return Answer::unavailable;
    if (!mode_state_) mode_state_.emplace();
    mode_state_->set_choice(mode.mode_id, mode.width, mode.height);
    mode_state_->open();
    if (!run_requester(*mode_state_)) return Answer::cancel;
    mode = DisplayMode{mode_state_->mode_id(), mode_state_->frame_width(), mode_state_->frame_height()};
    return Answer::ok;
}

}  // namespace host
