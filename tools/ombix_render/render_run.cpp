#include "render_run.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

#include "core/close_all.h"
#include "core/console.h"
#include "core/frame_loop.h"
#include "core/libraries.h"
#include "core/startup.h"
#include "core/status.h"
#include "core/vars.h"
#include "display/display.h"
#include "display/platform/headless.h"
#include "frame_output.h"
#include "progress.h"
#include "render/target.h"
#include "scene/rotate.h"
#include "scene/texture.h"

namespace {

// What the frame sink does with the screen-buffer changes it sees.
struct Capture {
    FrameOutput* output = nullptr;
    bool overlay = false;
    // Set before an iteration whose change shows a frame to keep; the first
    // change of that iteration takes it, so the change close_display makes
    // when a display choice reopens the screen is not taken for a frame.
    bool expecting = false;
    uint32_t number = 0;
    uint32_t taken = 0;
    bool failed = false;
    std::string error;
};

void apply_overrides(const RenderOptions& o) {
    ViewerVars& v = viewer_vars;
    if (o.style) v.obj_style = *o.style;
    if (o.background) v.clear_style = *o.background;
    if (o.dots) v.dots = 1;
    if (o.width) v.width = *o.width;
    if (o.height) v.height = *o.height;
    if (o.rotate) v.rotate_speed = *o.rotate;
    if (o.texture) {
        // The option parser keeps the name shorter than the buffer.
        std::memset(v.envmapname, 0, envmapname_size);
        std::memcpy(v.envmapname, o.texture->data(), o.texture->size());
    }
    if (o.gamma[0]) v.gamma_r = *o.gamma[0];
    if (o.gamma[1]) v.gamma_g = *o.gamma[1];
    if (o.gamma[2]) v.gamma_b = *o.gamma[2];
}

// Adds a mouse movement to the sums as the input commands do: the sums wrap
// like 32-bit registers.
void add_mouse(int32_t dx, int32_t dy) {
    ViewAngles& a = view_angles;
    a.mouse_x = static_cast<int32_t>(static_cast<uint32_t>(a.mouse_x) + static_cast<uint32_t>(dx));
    a.mouse_y = static_cast<int32_t>(static_cast<uint32_t>(a.mouse_y) + static_cast<uint32_t>(dy));
}

// Frames start from black with an empty depth buffer, so runs repeat exactly
// (a newly allocated buffer holds anything).
void zero_frame_buffers() {
    RenderTarget& t = render_target;
    std::size_t pixels = static_cast<std::size_t>(t.width) * static_cast<std::size_t>(t.height);
    std::memset(t.chunkybuf1, 0, pixels);
    std::memset(t.chunkybuf2, 0, pixels);
    std::memset(t.zbuf, 0, pixels * sizeof(uint16_t));
}

[[noreturn]] void fail(const std::string& message, int code) {
    std::fflush(console());
    std::fprintf(stderr, "ombix-render: %s\n", message.c_str());
    std::fflush(stderr);
    std::exit(code);
}

}  // namespace

void run_render(const RenderOptions& options, const std::optional<OutPath>& out,
                const std::vector<ScriptedMessage>& script) {
    set_console(stderr);
    headless::reset();
    // No requester ever opens: a texture that cannot be found ends the run.
    headless::fail_requesters();
    reset_all_subsystems();
    std::strcpy(viewer_vars.envmapname, default_envmap_name);
    open_libraries();
    if (options.vars && load_vars(options.vars->c_str()) == 0) {
        close_libraries();
        fail("cannot read vars file " + *options.vars, exit_usage);
    }
    apply_overrides(options);

    std::unique_ptr<FrameOutput> output;
    if (out) {
        output = std::make_unique<FrameOutput>(*out);
        std::string error;
        if (!output->begin(error)) {
            close_libraries();
            fail(error, exit_write_failed);
        }
    }

    load_scene(options.object.c_str());
    add_mouse(options.mouse_dx, options.mouse_dy);
    open_display();
    zero_frame_buffers();
    if (options.overlay) {
        set_status("Ombix");
    } else {
        // open_display announced the gammas; nothing is drawn over the frames.
        viewer_vars.fps_counter = 0;
        status_line.status_text[0] = '\0';
        status_line.remaining = 0.0;
    }
    // Messages are handed to the backend iteration by iteration, so that its
    // queue holds only what is due now, however long the script.
    std::vector<ScriptedMessage> due = script;
    std::stable_sort(due.begin(), due.end(), [](const ScriptedMessage& a, const ScriptedMessage& b) {
        return a.iteration < b.iteration;
    });
    std::size_t next_message = 0;

    Capture capture;
    capture.output = output.get();
    capture.overlay = options.overlay;
    headless::set_frame_sink([&capture](const os::BitMap& shown, const uint32_t* rgb) {
        if (!capture.expecting) return;
        capture.expecting = false;
        ++capture.taken;
        if (!capture.output || capture.failed) return;
        // Without the overlay the frame is the composed one; with it, what the
        // viewer would show.
        const RenderTarget& t = render_target;
        FrameView frame = capture.overlay ? FrameView{shown.width, shown.height, shown.pixels, rgb}
                                          : FrameView{t.width, t.height, t.chunkybuf2, rgb};
        if (!capture.output->add_frame(capture.number, frame, capture.error)) capture.failed = true;
    });

    ProgressBar progress(options.frames);
    elapsed_time();
    // Iteration k composes frame k and shows frame k - 1, so frames 1..N are
    // seen in iterations 2..N+1.
    LoopFlags flags{false, false};
    uint64_t screens = headless::counters().screens_opened;
    uint32_t quit_iteration = 0;
    for (uint32_t iteration = 1; iteration <= options.frames + 1; ++iteration) {
        for (; next_message < due.size() && due[next_message].iteration <= iteration; ++next_message)
            headless::push_message(due[next_message].iteration, due[next_message].message);
        capture.expecting = iteration >= 2;
        capture.number = iteration - 1;
        bool quit = frame_iteration(flags);
        capture.expecting = false;
        if (capture.failed) break;
        // A display choice from the script reopened the screen with new
        // buffers.
        if (uint64_t opened = headless::counters().screens_opened; opened != screens) {
            screens = opened;
            zero_frame_buffers();
        }
        progress.update(capture.taken);
        if (quit) {
            quit_iteration = iteration;
            break;
        }
    }
    headless::set_frame_sink(nullptr);
    progress.finish();
    if (capture.failed) {
        output->abandon();
        fail(capture.error, exit_write_failed);
    }
    if (quit_iteration != 0)
        console_printf("ombix-render: the input quit in iteration %u after %u of %u frames\n", quit_iteration,
                       capture.taken, options.frames);
    if (output) {
        std::string error;
        if (!output->finish(error)) fail(error, exit_write_failed);
    }
    print_statistics();
    close_all(nullptr);
}
