// What every backend does the same way with the requesters: the state each
// showed, kept for its next use within the process; the translation between
// the host's requests and the requesters' own fields; and the modal loop that
// draws a requester whenever it changed and hands it the input until it
// closes. A backend gives only its window (RequesterWindow) and says when no
// requester can be shown.
#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

#include "base/bitmap.h"
#include "host/host.h"
#include "host/requester/draw.h"
#include "host/requester/event.h"
#include "host/requester/file_requester.h"
#include "host/requester/screenmode_requester.h"

namespace requester {

// A backend's window for one requester, for as long as it is up.
class RequesterWindow {
public:
    virtual ~RequesterWindow() = default;
    // Whether the window could be made; without it the requester closes as
    // cancelled.
    virtual bool usable() const = 0;
    // Shows the requester's bitmap through its colours (0x00RRGGBB).
    virtual void present(const Bitmap& bitmap, const uint32_t* colours) = 0;
    // What a wait for input brought.
    enum class Waited : uint8_t {
        input,    // the events appended (none when nothing came in a while)
        exposed,  // as input, and the window needs drawing again
        quit,     // the program is asked to end: the requester closes as
                  // cancelled and the quit is left for the viewer
    };
    virtual Waited wait_input(std::vector<Event>& events) = 0;
};

// Runs a requester modally in window until it closes; true when it closed with
// OK.
template <class State>
bool run_modal(State& state, RequesterWindow& window) {
    if (!window.usable()) {
        if (state.outcome() == Outcome::open) state.handle(Event::key_press(Key::escape));
        return state.outcome() == Outcome::ok;
    }
    uint32_t colours[256] = {};
    for (int pen = 0; pen < pen_count; ++pen) colours[pen] = palette()[pen];
    std::vector<uint8_t> pixels(static_cast<std::size_t>(State::width) * static_cast<std::size_t>(State::height));
    Bitmap bitmap{State::width, State::height, pixels.data()};
    std::vector<Event> events;
    bool dirty = true;
    while (state.outcome() == Outcome::open) {
        if (dirty) {
            state.draw(bitmap);
            window.present(bitmap, colours);
            dirty = false;
        }
        events.clear();
        const RequesterWindow::Waited waited = window.wait_input(events);
        if (waited == RequesterWindow::Waited::quit) {
            state.handle(Event::key_press(Key::escape));
            break;
        }
        dirty |= waited == RequesterWindow::Waited::exposed;
        for (const Event& event : events) dirty |= state.handle(event);
    }
    return state.outcome() == Outcome::ok;
}

// The two requesters of a host and what each showed last.
class Requesters {
public:
    // Shows the file requester on request through run (run(title, state)
    // returns what run_modal does) and fills request as Host::choose_file
    // says.
    template <class Run>
    host::Answer choose_file(host::FileRequest& request, Run&& run) {
        if (!file_) file_.emplace(request.drawer, request.file);
        file_->set_fields(request.drawer, request.file);
        file_->set_title(request.title);
        file_->open();
        if (!run(request.title.c_str(), *file_)) return host::Answer::cancel;
        request.drawer = file_->drawer();
        request.file = file_->file();
        return host::Answer::ok;
    }

    // The same for the screen-mode requester, as Host::choose_display_mode.
    template <class Run>
    host::Answer choose_display_mode(host::DisplayMode& mode, Run&& run) {
        if (!mode_) mode_.emplace();
        mode_->set_choice(mode.mode_id, mode.width, mode.height);
        mode_->open();
        if (!run("Select screen mode", *mode_)) return host::Answer::cancel;
        mode = host::DisplayMode{mode_->mode_id(), mode_->frame_width(), mode_->frame_height()};
        return host::Answer::ok;
    }

private:
    std::optional<FileRequesterState> file_;
    std::optional<ScreenModeRequesterState> mode_;
};

}  // namespace requester
