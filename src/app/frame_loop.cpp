#include "app/frame_loop.h"

#include <cstring>
#include <optional>
#include <utility>

#include "app/input.h"
#include "app/key_help.h"
#include "app/status.h"
#include "app/viewer.h"
#include "render/band_copy.h"

float seconds_since(ClockReading& previous, host::TimeOfDay now) {
    if (previous.secs == 0 && previous.micros == 0) {
        previous = ClockReading{now.secs, now.micros};
        return 0.0f;
    }
    uint32_t secs = now.secs - previous.secs;
    int64_t micros = static_cast<int64_t>(now.micros) - static_cast<int64_t>(previous.micros);
    if (micros < 0) {
        secs -= 1;
        micros += 1000000;
    }
    double seconds = static_cast<double>(secs) + static_cast<double>(static_cast<uint32_t>(micros)) / 1000000.0;
    previous = ClockReading{now.secs, now.micros};
    return static_cast<float>(seconds);
}

namespace {

// Ends a stage: its time on the frame clock (what the overlay shows) and on
// the statistics clock (what the end statistics add up).
void end_stage(host::Host& host, FrameStats& s, Stage ended) {
    const int stage = static_cast<int>(ended);
    double t = seconds_since(s.frame_clock, host.time_of_day());
    s.stage_time[stage] = t;
    s.stage_sum[stage] += t;
    s.measured_sum[stage] += seconds_since(s.statistics_clock, host.statistics_time());
}

// The copy of the frame composed in the previous iteration into the bitmap
// to be shown; none when the bitmap is not the frame's size.
std::optional<FrameCopy> frame_to_write(const RenderTarget& target, const Bitmap* bitmap) {
    if (!bitmap || bitmap->width != target.width || bitmap->height != target.height) return std::nullopt;
    return std::optional<FrameCopy>(std::in_place, bitmap->pixels, target.chunkybuf2,
                                    static_cast<std::size_t>(target.width) * static_cast<std::size_t>(target.height));
}

// Asked during a long frame: an input that ends the program is waiting.
bool quit_waiting(void* host) { return static_cast<host::Host*>(host)->quit_pending(); }

}  // namespace

void start_frame_clocks(host::Host& host, FrameStats& stats) {
    (void)seconds_since(stats.frame_clock, host.time_of_day());
    (void)seconds_since(stats.statistics_clock, host.statistics_time());
}

Status frame_iteration(Viewer& viewer, LoopFlags& flags) {
    FrameStats& s = viewer.statistics.stages;
    Settings& settings = viewer.settings;
    DisplayState& d = viewer.display;
    Renderer& renderer = viewer.renderer;
    RenderTarget& target = renderer.target;
    host::Host& host = viewer.host;

    s.frames += 1.0;
    s.last_frame = s.stage_time[0] + s.stage_time[1] + s.stage_time[2] + s.stage_time[3];
    start_frame_clocks(host, s);

    // A frame that takes long asks the host now and then whether the user
    // quits; if so it is abandoned half drawn, and the input that ends the
    // program is handled below like any other.
    // The frame composed in the previous iteration goes to the screen now:
    // the threads that draw this frame copy it as they run out of its bands
    // (it needs nothing of this frame), so the write stage's time is counted
    // in the render stage's.
    renderer.bands.set_poll(quit_waiting, &host);
    Bitmap* screen = d.drawing_bitmap();
    std::optional<FrameCopy> write = frame_to_write(target, screen);
    const bool abandoned = !renderer.render(write ? &*write : nullptr);
    end_stage(host, s, Stage::render);
    end_stage(host, s, Stage::write);

    if (settings.status.remaining > 0.0) {
        draw_status(settings.status, *screen);
        count_status(settings.status, s.last_frame);
    }
    settings.status.requester_wait = false;
    if (settings.vars.fps_counter != 0) draw_fps(viewer.statistics.fps, s, *screen);
    if (settings.help_shown) draw_key_help(*screen, settings.help_page);
    if (d.display->show(d.scrbuf[0], d.palette)) {
        d.last_shown = d.scrbuf[0];
        rotate_scrbuf(d);
    }
    end_stage(host, s, Stage::show);

    host::InputEvent event;
    while (host.next_event(event)) {
        Status handled = handle_event(viewer, event, flags);
        if (handled.failed()) return handled;
    }
    // The input that stopped the frame has been handled and ended the run;
    // should it not have reached the queue (a signal handled elsewhere), the
    // run ends all the same.
    if (abandoned) flags.quit = true;
    renderer.view.auto_angle += settings.vars.rotate_speed;
    std::swap(target.chunkybuf1, target.chunkybuf2);
    end_stage(host, s, Stage::input);

    if (flags.mode_request) {
        flags.mode_request = false;
        return choose_display(viewer);
    }
    return Status{};
}

Status frame_loop(Viewer& viewer) {
    LoopFlags flags;
    while (!flags.quit) {
        Status status = frame_iteration(viewer, flags);
        if (status.failed()) return status;
    }
    return Status{};
}

void print_statistics(const Console& console, const FrameStats& s) {
    double total = s.measured_sum[0] + s.measured_sum[1] + s.measured_sum[2] + s.measured_sum[3];
    console.print("number of frames: %.0f\n", s.frames);
    console.print("all time: %f  average frametime: %f\n", total, total / s.frames);
    console.print("average framerate: %f fps\n", 1.0 / (total / s.frames));
}
