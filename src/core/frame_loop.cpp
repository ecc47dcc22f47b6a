/*
 * Runs the viewer one frame at a time: an iteration draws a new frame, shows the one composed in
 * the iteration before, handles input and swaps the buffers. Timing rests on one shared time
 * stamp, so each elapsed_time call closes the interval that the previous call opened, and
 * end_stage books that interval under one of four stages. The loop ends once a handled message has
 * set quit.
 */
#include "core/frame_loop.h"

#include <utility>

#include "core/console.h"
#include "core/input.h"
#include "core/status.h"
#include "core/vars.h"
#include "display/display.h"
#include "render/compose.h"
#include "render/target.h"
#include "scene/rotate.h"

FrameStats frame_stats;

void frame_loop_subsystem_reset() { frame_stats = FrameStats{}; }

float elapsed_time() {
    os::TimeVal now;
    os::gettimeofday(&now);
    FrameStats& s = frame_stats;
    // Both parts zero mean that no time is stored yet, so the first call only stores it and
    // returns 0.
    if (s.previous_secs == 0 && s.previous_micros == 0) {
        s.previous_secs = now.tv_secs;
        s.previous_micros = now.tv_micro;
        return 0.0f;
    }
    uint32_t secs = now.tv_secs - s.previous_secs;
    int64_t micros = static_cast<int64_t>(now.tv_micro) - static_cast<int64_t>(s.previous_micros);
    // Borrows a second: from 10 s 900000 us to 12 s 100000 us the differences are 2 and -800000,
    // which become 1 and 200000, so 1.2 s.
    if (micros < 0) {
        secs -= 1;
        micros += 1000000;
    }
    double seconds = static_cast<double>(secs) + static_cast<double>(static_cast<uint32_t>(micros)) / 1000000.0;
    s.previous_secs = now.tv_secs;
    s.previous_micros = now.tv_micro;
    return static_cast<float>(seconds);
}

void render_frame() {
    uint32_t style = static_cast<uint32_t>(viewer_vars.obj_style);
    // The cast turns -1 into 4294967295, so this one comparison also keeps negative styles away
    // from the table.
    if (style <= 6) style_handlers[style]();
}

namespace {

void end_stage(int stage) {
    double t = elapsed_time();
    frame_stats.stage_time[stage] = t;
    frame_stats.stage_sum[stage] += t;
}

}  // namespace

bool frame_iteration(LoopFlags& flags) {
    FrameStats& s = frame_stats;
    DisplayState& d = display_state;
    RenderTarget& target = render_target;

    s.frames += 1.0;
    s.last_frame = s.stage_time[0] + s.stage_time[1] + s.stage_time[2] + s.stage_time[3];
    // The result is dropped on purpose: the call restarts the clock, so time spent in
    // choose_display after stage 3 is not charged to stage 0.
    elapsed_time();

    render_frame();
    end_stage(0);

    // The frame composed in the previous iteration goes to the screen now.
    os::WriteChunkyPixels(&d.rport, 0, 0, target.width - 1, target.height - 1, target.chunkybuf2,
                          target.width);
    end_stage(1);

    if (status_line.remaining > 0.0) {
        draw_status();
        status_line.remaining -= s.last_frame;
    }
    if (viewer_vars.fps_counter != 0) draw_fps();
    if (os::ChangeScreenBuffer(d.screen, d.scrbuf[0]) != 0) rotate_scrbuf();
    d.rport.BitMap = d.scrbuf[0]->sb_BitMap;
    end_stage(2);

    while (os::IntuiMessage* message = os::GetMsg(d.window->UserPort)) {
        handle_message(*message, flags);
        // The reply comes after handle_message has read the fields, because a replied message
        // belongs to its sender again.
        os::ReplyMsg(message);
    }
    view_angles.auto_angle += viewer_vars.rotate_speed;
    std::swap(target.chunkybuf1, target.chunkybuf2);
    std::swap(d.planarbuf1, d.planarbuf2);
    end_stage(3);

    if (flags.mode_request) {
        choose_display();
        flags.mode_request = false;
    }
    return flags.quit;
}

void frame_loop() {
    LoopFlags flags{false, false};
    while (!frame_iteration(flags)) {
    }
}

void print_statistics() {
    const FrameStats& s = frame_stats;
    double total = s.stage_sum[0] + s.stage_sum[1] + s.stage_sum[2] + s.stage_sum[3];
    console_printf("number of frames: %.0f\n", s.frames);
    console_printf("all time: %f  average frametime: %f\n", total, total / s.frames);
    console_printf("average framerate: %f fps\n", 1.0 / (total / s.frames));
}
