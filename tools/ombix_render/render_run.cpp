#include "render_run.h"

#include <signal.h>

#include <algorithm>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>

#include "app/release.h"
#include "app/startup.h"
#include "app/viewer.h"
#include "frame_output.h"
#include "host/headless/headless_host.h"
#include "progress.h"
#include "render_setup.h"

namespace {

// The number of the signal (SIGINT, SIGTERM or SIGHUP) that asked the run to
// end, 0 before one: the one flag the handler sets. The backend reports it as
// a pending quit, so that a long frame is abandoned, and the loop ends after
// the iteration it arrives in.
volatile std::sig_atomic_t stop_signal = 0;

extern "C" void on_stop_signal(int signal) { stop_signal = signal; }

constexpr int stop_signals[] = {SIGINT, SIGTERM, SIGHUP};

// Without SA_RESTART: an open or write that waits (a FIFO as the output with
// no reader, or one that reads no more) ends with EINTR, so a stop signal
// always ends the run.
void catch_stop_signals() {
    struct sigaction action {};
    action.sa_handler = on_stop_signal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = 0;
    for (int signal : stop_signals) sigaction(signal, &action, nullptr);
}

const char* signal_name(int signal) {
    switch (signal) {
    case SIGINT:
        return "SIGINT";
    case SIGTERM:
        return "SIGTERM";
    case SIGHUP:
        return "SIGHUP";
    default:
        return "a signal";
    }
}

// What the frame sink does with the changes it sees.
struct Capture {
    FrameOutput* output = nullptr;
    bool overlay = false;
    const RenderTarget* target = nullptr;
    // Set before an iteration whose change shows a frame to keep; the first
    // change of that iteration takes it, so the change close_display makes
    // when a display choice reopens the screen is not taken for a frame.
    bool expecting = false;
    uint32_t number = 0;
    uint32_t taken = 0;
    bool failed = false;
    std::string error;
};

// A failure of ombix-render's own (options, files, output): one line on
// standard error; the viewer's release prints nothing for it.
int tool_failure(const Viewer& viewer, const std::string& message, int code) {
    std::fflush(viewer.console.stream());
    std::fprintf(stderr, "ombix-render: %s\n", message.c_str());
    std::fflush(stderr);
    return code;
}

// The end of a run that a stop signal asked for before any frame.
int stopped_before_frames(Viewer& viewer, int signal) {
    viewer.console.print("ombix-render: %s before the first frame; the run ends\n", signal_name(signal));
    finish(viewer, Status{});
    return 128 + signal;
}

}  // namespace

int run_render(const RenderOptions& options, const std::optional<OutPath>& out,
               const std::vector<host::ScriptedEvent>& script) {
    host::HeadlessHost host;
    // From here on a signal ends the run in order: no temporary file stays.
    catch_stop_signals();
    host.watch_quit_flag(&stop_signal);
    // No requester ever opens: a texture that cannot be found ends the run.
    host.fail_requesters();
    // What is drawn into frames runs on the simulated clock, so output is
    // reproducible; the statistics printed are the real time.
    host.use_real_statistics_clock();
    Viewer viewer(host, Console(stderr), "ombix-render");

    std::strcpy(viewer.settings.vars.envmapname, default_envmap_name);
    Status status = open_libraries(host, viewer.libraries);
    if (status.failed()) return finish(viewer, status);
    if (options.vars && load_vars(options.vars->c_str(), viewer.settings.vars).failed())
        return tool_failure(viewer, "cannot read vars file " + *options.vars, exit_usage);
    apply_render_options(options, viewer);

    std::unique_ptr<FrameOutput> output;
    if (out) {
        output = std::make_unique<FrameOutput>(*out);
        std::string error;
        if (!output->begin(error)) {
            // A stop signal that ended the wait for a FIFO's reader ends the
            // run as it does anywhere else.
            if (const int signal = stop_signal) return stopped_before_frames(viewer, signal);
            return tool_failure(viewer, error, exit_write_failed);
        }
    }

    status = load_scene(viewer, options.object.c_str());
    if (const int signal = stop_signal; signal && status.failed() && status.message().empty()) {
        // The signal stopped a long import: the run ends before any frame.
        if (output) output->abandon();
        viewer.console.print("ombix-render: %s while reading %s; the run ends\n", signal_name(signal),
                             options.object.c_str());
        finish(viewer, Status{});
        return 128 + signal;
    }
    if (status.failed()) return finish(viewer, status);
    add_render_mouse(options, viewer);
    status = open_display(viewer);
    if (status.failed()) return finish(viewer, status);
    zero_frame_buffers(viewer.renderer.target);
    if (options.overlay) {
        set_status(viewer.settings.status, "Ombix");
    } else {
        // open_display announced the gammas; nothing is drawn over the frames.
        viewer.settings.vars.fps_counter = 0;
        viewer.settings.status.status_text[0] = '\0';
        viewer.settings.status.remaining = 0.0;
    }
    // Events are handed to the backend iteration by iteration, so that its
    // queue holds only what is due now, however long the script.
    std::vector<host::ScriptedEvent> due = script;
    std::stable_sort(due.begin(), due.end(), [](const host::ScriptedEvent& a, const host::ScriptedEvent& b) {
        return a.iteration < b.iteration;
    });
    std::size_t next_event = 0;

    Capture capture;
    capture.output = output.get();
    capture.overlay = options.overlay;
    capture.target = &viewer.renderer.target;
    host.set_frame_sink([&capture](const Bitmap& shown, const Palette& palette) {
        if (!capture.expecting) return;
        capture.expecting = false;
        ++capture.taken;
        if (!capture.output || capture.failed) return;
        // Without the overlay the frame is the composed one; with it, what the
        // viewer would show.
        const RenderTarget& t = *capture.target;
        FrameView frame = capture.overlay ? FrameView{shown.width, shown.height, shown.pixels, palette.rgb}
                                          : FrameView{t.width, t.height, t.chunkybuf2, palette.rgb};
        if (!capture.output->add_frame(capture.number, frame, capture.error)) capture.failed = true;
    });

    if (options.threads) {
        viewer.renderer.bands.start(*options.threads);
    } else {
        viewer.renderer.bands.start_measured(thread_ceiling(max_band_threads));
    }
    ProgressBar progress(options.frames);
    start_frame_clocks(viewer.host, viewer.statistics.stages);
    // Iteration k composes frame k and shows frame k - 1, so frames 1..N are
    // seen in iterations 2..N+1.
    LoopFlags flags;
    uint64_t displays = host.counters().displays_opened;
    uint32_t quit_iteration = 0;
    for (uint32_t iteration = 1; iteration <= options.frames + 1; ++iteration) {
        for (; next_event < due.size() && due[next_event].iteration <= iteration; ++next_event)
            host.push_event(due[next_event].iteration, due[next_event].event);
        capture.expecting = iteration >= 2;
        capture.number = iteration - 1;
        status = frame_iteration(viewer, flags);
        capture.expecting = false;
        if (status.failed()) break;
        if (capture.failed) break;
        // A display choice from the script reopened the display with new
        // buffers.
        if (uint64_t opened = host.counters().displays_opened; opened != displays) {
            displays = opened;
            zero_frame_buffers(viewer.renderer.target);
        }
        progress.update(capture.taken);
        if (stop_signal) {
            quit_iteration = iteration;
            break;
        }
        if (flags.quit) {
            quit_iteration = iteration;
            break;
        }
    }
    host.set_frame_sink(nullptr);
    progress.finish();
    if (status.failed()) return finish(viewer, status);
    if (const int signal = stop_signal) {
        // As a quit ends a run, without the output: a half-written file is
        // removed, frames already written to their own files stay.
        if (output) output->abandon();
        viewer.console.print("ombix-render: %s in iteration %u after %u of %u frames; the run ends\n",
                             signal_name(signal), quit_iteration, capture.taken, options.frames);
        print_statistics(viewer.console, viewer.statistics.stages);
        finish(viewer, Status{});
        return 128 + signal;
    }
    if (capture.failed) {
        output->abandon();
        return tool_failure(viewer, capture.error, exit_write_failed);
    }
    if (quit_iteration != 0)
        viewer.console.print("ombix-render: the input quit in iteration %u after %u of %u frames\n", quit_iteration,
                             capture.taken, options.frames);
    if (output) {
        std::string error;
        if (!output->finish(error)) {
            if (const int signal = stop_signal) {
                viewer.console.print("ombix-render: %s while the output was written; the run ends\n",
                                     signal_name(signal));
                finish(viewer, Status{});
                return 128 + signal;
            }
            return tool_failure(viewer, error, exit_write_failed);
        }
    }
    print_statistics(viewer.console, viewer.statistics.stages);
    return finish(viewer, Status{});
}
